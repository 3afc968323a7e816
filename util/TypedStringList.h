#pragma once
// The typed string list: a TStringList whose object slots hold objects of one model class. Whether the list
// frees its objects is chosen once, by whoever creates it; an owning list takes its objects as std::unique_ptr
// and frees them when their entries go, a borrowing list only points at objects that live elsewhere.
#include "util/Exceptions.h"
#include "util/ScopeGuard.h"
#include "util/StringList.h"

#include <memory>
#include <type_traits>

template <typename T> class TStringListOf : public TStringList
{
public:
    explicit TStringListOf(bool ownsObjects = true) : fOwnsObjects(ownsObjects) {}
    TStringListOf(const TStringListOf &) = delete;
    TStringListOf &operator=(const TStringListOf &) = delete;
    ~TStringListOf() override { Clear(); }

    bool OwnsObjects() const { return fOwnsObjects; }

    virtual T *Items(int index) const { return static_cast<T *>(Objects(index)); }

    // Replaces the object of an entry; an owning list frees the one it held.
    virtual void SetItems(int index, std::unique_ptr<T> object)
    {
        RequireOwnership(true);
        T *old = Items(index);
        SetObject(index, object.release());
        if (old)
            DisposeObject(old);
    }
    virtual void SetItems(int index, T *object)
    {
        RequireOwnership(false);
        SetObject(index, object);
    }

    virtual int AddObject(const QString &s, std::unique_ptr<T> object)
    {
        RequireOwnership(true);
        // A sorted list that ignores duplicates may not add the entry: the object then goes with the unique_ptr.
        const int before = Count();
        const int index = TStringList::AddObject(s, object.get());
        if (Count() > before)
            object.release();
        return index;
    }
    virtual int AddObject(const QString &s, T *object)
    {
        RequireOwnership(false);
        return TStringList::AddObject(s, object);
    }

    // Copies the strings and settings. A borrowing list shares the source's objects; an owning list cannot share
    // them, so its entries come without objects (TPersistentStringListOf copies them instead).
    void Assign(const TStringList &source) override
    {
        Clear();
        fAssigning = true;
        {
            const TScopeFail detach([this] { DetachAll(); });
            TStringList::Assign(source);
            if (fOwnsObjects)
                for (int i = 0; i < Count(); ++i)
                    SetObject(i, nullptr);
        }
        fAssigning = false;
    }

protected:
    void DisposeObject(void *object) override
    {
        if (fOwnsObjects && !fAssigning)
            delete static_cast<T *>(object);
    }

    // Used while an assignment fails half-way: the slots may point at the source's objects.
    void DetachAll()
    {
        for (int i = 0; i < Count(); ++i)
            SetObject(i, nullptr);
        TStringList::Clear();
        fAssigning = false;
    }

    bool fAssigning = false;

private:
    void RequireOwnership(bool owning) const
    {
        if (owning != fOwnsObjects)
            throw EListError(owning ? QStringLiteral("This list does not own its objects")
                                    : QStringLiteral("This list owns its objects and takes them only with ownership"));
    }

    const bool fOwnsObjects;
};

// A typed list whose Assign gives the copy objects of its own: every entry of the source that has an object
// gets a new T that takes the source object's values through T::Assign.
template <typename T> class TPersistentStringListOf : public TStringListOf<T>
{
public:
    using TStringListOf<T>::TStringListOf;

    void Assign(const TStringList &source) override
    {
        const auto *typed = dynamic_cast<const TStringListOf<T> *>(&source);
        if (!typed)
            for (int i = 0; i < source.Count(); ++i)
                if (source.Objects(i))
                    throw EListError(QStringLiteral("Cannot copy objects of an untyped list"));
        TStringListOf<T>::Assign(source);
        if (!this->OwnsObjects())
            return;
        for (int i = 0; i < source.Count() && i < this->Count(); ++i) {
            if (const T *from = typed ? typed->Items(i) : nullptr) {
                auto copy = std::make_unique<T>();
                copy->Assign(*from);
                this->SetItems(i, std::move(copy));
            }
        }
    }
};
