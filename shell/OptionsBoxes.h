#pragma once
// The box of a bound setting. Its binding makes it (the widget its kind shows, named and captioned as the binding
// says, in bold when it holds the open bank's own setting) and places it in a page's layout in one call; the
// dialog shows the setting in it and reads it back through the same kind. So a page lists bindings, and a new
// setting is its declaration and the binding line that places it.
#include "shell/FormBuilder.h"
#include "shell/OptionsRules.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <initializer_list>

class QBoxLayout;
class QFormLayout;
class QGridLayout;

// Bold marks the boxes of the bank's own settings; a few pages show some of them plain.
enum class TBoxMark { ByScope, Plain };

// An entry a box offers: a radio group's button, a fixed list's entry, or an option group's check box (named,
// its Tag the next bit).
struct TBoxItem {
    const char *Caption;
    const char *Name = nullptr;
};

class TOptionBoxes
{
public:
    explicit TOptionBoxes(const TFormBuilder &builder) : fBuilder(builder) {}
    TOptionBoxes In(QWidget *parent) const { return TOptionBoxes(fBuilder.In(parent)); }

    // The binding's box added to a box layout: a check box or group as it is, any other box under its named
    // label when the binding has one.
    QWidget *Place(QBoxLayout *layout, const char *control, TBoxMark mark = TBoxMark::ByScope,
                   std::initializer_list<TBoxItem> items = {}) const;
    // As a form row: an edit or list beside its caption, a check box or group on a row of its own.
    QWidget *Place(QFormLayout *form, const char *control, TBoxMark mark = TBoxMark::ByScope,
                   std::initializer_list<TBoxItem> items = {}) const;
    // Into a grid cell: the caption in `column` and the box after it, or a box without a caption label in it.
    QWidget *Place(QGridLayout *grid, int row, int column, const char *control,
                   TBoxMark mark = TBoxMark::ByScope) const;
    // Several bindings, one after the other.
    void PlaceAll(QBoxLayout *layout, std::initializer_list<const char *> controls,
                  TBoxMark mark = TBoxMark::ByScope) const;
    void PlaceAll(QFormLayout *form, std::initializer_list<const char *> controls,
                  TBoxMark mark = TBoxMark::ByScope) const;

    // The placed box as the widget its kind makes.
    template <class W, class... A> W *Placed(A &&...args) const { return Typed<W>(Place(std::forward<A>(args)...)); }

private:
    template <class W> static W *Typed(QWidget *box)
    {
        if (auto *typed = qobject_cast<W *>(box))
            return typed;
        WrongKind(box);
    }
    [[noreturn]] static void WrongKind(const QWidget *box);
    QWidget *Make(const TOptionBinding &binding, TBoxMark mark, std::initializer_list<TBoxItem> items) const;

    TFormBuilder fBuilder;
};

// The value a bound box shows, in the form OptionShown gives it, and the box's value in the same form.
void ShowOptionValue(QWidget *box, TOptionKind kind, const QVariant &value);
QVariant OptionBoxValue(const QWidget *box, TOptionKind kind);
