#pragma once

// Forms are built in code. The builder makes each control with its parent and its object name (the name tests,
// the settings store and the form's own look-ups find it by), and lays out the usual shapes: label + control
// rows, group boxes, check boxes and rows of buttons.
#include <QString>

#include <initializer_list>
#include <utility>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

class TFormBuilder
{
public:
    // Every control made is a child of `parent`.
    explicit TFormBuilder(QWidget *parent) : fParent(parent) {}

    QWidget *Parent() const { return fParent; }
    // The same builder for the controls of another parent (a group box or panel of the form).
    TFormBuilder In(QWidget *parent) const { return TFormBuilder(parent); }

    template <class W> static W *Named(W *widget, const QString &name)
    {
        widget->setObjectName(name);
        return widget;
    }
    // Any control without a caption: a list, grid, spin box or panel of the form. Arguments given go before the
    // parent, as the control's constructor takes them (a splitter's orientation, a grid's size).
    template <class W, class... A> W *Make(const QString &name, A &&...args) const
    {
        return Named(new W(std::forward<A>(args)..., fParent), name);
    }

    QLabel *Label(const QString &name, const QString &caption = QString()) const;
    // A text box; a maxLength of 0 leaves the length free.
    QLineEdit *Edit(const QString &name, int maxLength = 0) const;
    QPlainTextEdit *Memo(const QString &name) const;
    QComboBox *Combo(const QString &name) const;
    QCheckBox *Check(const QString &name, const QString &caption) const;
    QRadioButton *Radio(const QString &name, const QString &caption) const;
    // A push button. By default it never becomes the default by taking the focus, so Enter keeps going to the
    // form's OK; adOnFocus keeps Qt's dialog behaviour of a focused button taking Enter.
    enum TAutoDefault { adNever, adOnFocus };
    QPushButton *Button(const QString &name, const QString &caption, TAutoDefault autoDefault = adNever) const;
    QGroupBox *Group(const QString &name, const QString &caption) const;
    // A group box with a vertical layout of its own, ready for check boxes or rows.
    QGroupBox *VGroup(const QString &name, const QString &caption) const;
    // A group box of radio buttons named name_0, name_1, ... one under the other.
    QGroupBox *RadioGroup(const QString &name, const QString &caption, const QStringList &items) const;

    // The control added to the layout, returned for chaining.
    template <class W> static W *Add(QLayout *layout, W *widget)
    {
        AddWidget(layout, widget);
        return widget;
    }
    QCheckBox *AddCheck(QLayout *layout, const QString &name, const QString &caption) const;
    QPushButton *AddButton(QLayout *layout, const QString &name, const QString &caption,
                           TAutoDefault autoDefault = adNever) const;

    // A label + control row. The label is named labelName when one is given; with buddy the label's mnemonic
    // ("&Name") moves the focus to the control, without it an "&" in the caption is shown as it is.
    enum TBuddy { bdNone, bdControl };
    QLabel *AddRow(QFormLayout *form, const QString &caption, QWidget *control, const QString &labelName = QString(),
                   TBuddy buddy = bdNone) const;
    // The same row in a grid: the label in `column`, the control in the column after it.
    QLabel *AddRow(QGridLayout *grid, int row, const QString &caption, QWidget *control,
                   const QString &labelName = QString(), TBuddy buddy = bdNone, int column = 0) const;

    // A row of buttons appended to `layout`, pushed to the right by a stretch before them.
    static QHBoxLayout *AddButtonRow(QBoxLayout *layout, std::initializer_list<QWidget *> buttons);
    // The OK/Cancel row of a dialog whose OK runs checks of its own: "btnOK" is the default button, "btnCancel"
    // the one Escape presses.
    QHBoxLayout *AddOkCancelRow(QBoxLayout *layout, const QString &okCaption, const QString &cancelCaption,
                                QPushButton *&btnOK, QPushButton *&btnCancel) const;

    static void MakeBold(QWidget *widget);

private:
    static void AddWidget(QLayout *layout, QWidget *widget);
    QWidget *fParent;
};
