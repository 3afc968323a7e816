#pragma once
// Stored rich texts and pictures that could not be read (a compressed value whose data is damaged). A question
// loads without them instead of not loading at all: each damaged value reads as empty and is listed with its
// place, so the user is told which field of which question it is and can repair the rest.
//
// The rule on saving: a listed field that is still empty when it is written gets back the value exactly as it
// was stored, so saving the question loses nothing that other tools could still recover. A field the user (or a
// command) filled with something new is written as usual and so replaces the damaged value.
#include <QString>
#include <QVariant>
#include <vector>

class TField;
class TRecordset;

// Where a damaged value is stored: its table and column and the keys of its row (-1 where the row has none).
struct TDamagedField {
    QString Table;
    QString Column;
    QString Bank;
    int Number = 0;
    int Version = 0;
    int Language = -1;
    int Item = -1;     // itemnumber: an item, stem or part
    int Option = -1;   // optnumber: an option of an extended-matching question
    int Response = -1; // responseno: a response of a station item
    // The value as it was read, given back on save while the field stays empty.
    QVariant Stored;

    // Same table, column and row within the question (the bank, number and version are the question's own).
    bool SamePlace(const TDamagedField &other) const;
};

class TDamagedFields
{
public:
    const std::vector<TDamagedField> &Fields() const { return fFields; }
    bool IsEmpty() const { return fFields.empty(); }
    int Count() const { return int(fFields.size()); }
    void Clear() { fFields.clear(); }
    // A place listed already (the languages of a question may read one shared row) is listed once.
    void Add(const TDamagedField &field);
    const TDamagedField *Find(const TDamagedField &place) const;
    // The user replaces the value: from then on it is saved like any other.
    void Remove(const TDamagedField &place);

    // Kept in step when the editor removes or exchanges items or options of one text, so that a damaged value
    // stays with the entry it belongs to: a removed entry takes its damaged values with it and later ones move
    // down by one.
    void ItemRemoved(int language, int item);
    void ItemsExchanged(int language, int a, int b);
    void OptionRemoved(int language, int option);
    void OptionsExchanged(int language, int a, int b);

private:
    void Removed(int language, int TDamagedField::*key, int index);
    void Exchanged(int language, int TDamagedField::*key, int a, int b);

    std::vector<TDamagedField> fFields;
};

// While a recorder lives (on this thread), a damaged value read through ReadDamageableBlob is added to its list
// and reads as empty. Without one the read raises EReadError, as a bare ReadBlobField does, so that code which
// would not keep the stored value never sees a damaged field as an empty one.
class TDamagedFieldRecorder
{
public:
    explicit TDamagedFieldRecorder(TDamagedFields &into);
    ~TDamagedFieldRecorder();
    TDamagedFieldRecorder(const TDamagedFieldRecorder &) = delete;
    TDamagedFieldRecorder &operator=(const TDamagedFieldRecorder &) = delete;

private:
    TDamagedFields *fPrevious;
};

// While a keeper lives (on this thread), WriteKeepingDamaged writes the stored value back into a listed place
// whose new value is empty.
class TDamagedFieldKeeper
{
public:
    explicit TDamagedFieldKeeper(const TDamagedFields &fields);
    ~TDamagedFieldKeeper();
    TDamagedFieldKeeper(const TDamagedFieldKeeper &) = delete;
    TDamagedFieldKeeper &operator=(const TDamagedFieldKeeper &) = delete;

private:
    const TDamagedFields *fPrevious;
};

// The value of a rich-text or picture column of the current row, as ReadBlobField gives it; a damaged value
// under a recorder reads as empty and is recorded with the row's keys.
QByteArray ReadDamageableBlob(const TRecordset &row, const TField &field);
// WriteBlobField, except that under a keeper an empty value for a place listed as damaged writes the stored
// value back. The row's key columns are written before its rich texts.
void WriteKeepingDamaged(const TRecordset &row, TField &field, const QByteArray &value);
