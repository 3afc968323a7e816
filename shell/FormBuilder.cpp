/*
 * Creates a form's widgets and puts them into layouts. Control creation ends in Named or Make, so
 * a widget has the builder's parent and its object name before a caller sees it. The Add methods
 * build on those makers and then place the result in the layout passed in. Qt's parent-child
 * ownership deletes the widgets, so the returned pointers are for wiring and look-up, not for the
 * caller to free.
 */
#include "shell/FormBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

QLabel *TFormBuilder::Label(const QString &name, const QString &caption) const
{
    return Named(new QLabel(caption, fParent), name);
}

QLineEdit *TFormBuilder::Edit(const QString &name, int maxLength) const
{
    auto *edit = Make<QLineEdit>(name);
    // Zero and negative lengths skip the call, because setMaxLength(0) would give an edit that
    // accepts no text at all.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QPlainTextEdit *TFormBuilder::Memo(const QString &name) const
{
    return Make<QPlainTextEdit>(name);
}

QComboBox *TFormBuilder::Combo(const QString &name) const
{
    return Make<QComboBox>(name);
}

QCheckBox *TFormBuilder::Check(const QString &name, const QString &caption) const
{
    return Named(new QCheckBox(caption, fParent), name);
}

QRadioButton *TFormBuilder::Radio(const QString &name, const QString &caption) const
{
    return Named(new QRadioButton(caption, fParent), name);
}

QPushButton *TFormBuilder::Button(const QString &name, const QString &caption, TAutoDefault autoDefault) const
{
    auto *button = Named(new QPushButton(caption, fParent), name);
    // Inside a QDialog a push button is auto-default from the start, so adOnFocus needs no call
    // and only adNever has to change something.
    if (autoDefault == adNever)
        button->setAutoDefault(false);
    return button;
}

QGroupBox *TFormBuilder::Group(const QString &name, const QString &caption) const
{
    return Named(new QGroupBox(caption, fParent), name);
}

QGroupBox *TFormBuilder::VGroup(const QString &name, const QString &caption) const
{
    QGroupBox *group = Group(name, caption);
    // Giving the group to the constructor installs the layout on it, so group->layout() is not
    // null afterwards; RadioGroup depends on that.
    new QVBoxLayout(group);
    return group;
}

QGroupBox *TFormBuilder::RadioGroup(const QString &name, const QString &caption, const QStringList &items) const
{
    QGroupBox *group = VGroup(name, caption);
    // The buttons must be children of the group box, not of the form: Qt makes radio buttons
    // exclusive among siblings, so two groups sharing one parent would uncheck each other.
    const TFormBuilder inside = In(group);
    // The name "rgSize" with three items gives rgSize_0, rgSize_1 and rgSize_2. An empty list
    // leaves an empty box, and no button starts checked.
    for (int i = 0; i < items.size(); ++i)
        AddWidget(group->layout(), inside.Radio(QStringLiteral("%1_%2").arg(name).arg(i), items[i]));
    return group;
}

// Kept out of the header so that the Add template there compiles with QLayout only forward
// declared.
void TFormBuilder::AddWidget(QLayout *layout, QWidget *widget)
{
    layout->addWidget(widget);
}

QCheckBox *TFormBuilder::AddCheck(QLayout *layout, const QString &name, const QString &caption) const
{
    return Add(layout, Check(name, caption));
}

QPushButton *TFormBuilder::AddButton(QLayout *layout, const QString &name, const QString &caption,
                                     TAutoDefault autoDefault) const
{
    return Add(layout, Button(name, caption, autoDefault));
}

QLabel *TFormBuilder::AddRow(QFormLayout *form, const QString &caption, QWidget *control, const QString &labelName,
                             TBuddy buddy) const
{
    QLabel *label = Label(labelName, caption);
    if (buddy == bdControl)
        label->setBuddy(control);
    // The label is passed ready-made because the text overload of addRow creates its own label and
    // sets the buddy itself, which would defeat bdNone and labelName.
    form->addRow(label, control);
    return label;
}

QLabel *TFormBuilder::AddRow(QGridLayout *grid, int row, const QString &caption, QWidget *control,
                             const QString &labelName, TBuddy buddy, int column) const
{
    QLabel *label = Label(labelName, caption);
    if (buddy == bdControl)
        label->setBuddy(control);
    grid->addWidget(label, row, column);
    // With column 2 the label sits in 2 and the control in 3, so a second pair can share a row
    // with one started at 0.
    grid->addWidget(control, row, column + 1);
    return label;
}

QHBoxLayout *TFormBuilder::AddButtonRow(QBoxLayout *layout, std::initializer_list<QWidget *> buttons)
{
    // Made without a parent; addLayout hands it to the outer layout, which then owns it.
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QWidget *button : buttons)
        row->addWidget(button);
    layout->addLayout(row);
    return row;
}

QHBoxLayout *TFormBuilder::AddOkCancelRow(QBoxLayout *layout, const QString &okCaption, const QString &cancelCaption,
                                          QPushButton *&btnOK, QPushButton *&btnCancel) const
{
    // adOnFocus lets a focused Cancel take Enter; with adNever the key would go on to the default
    // OK.
    btnOK = Button(QStringLiteral("btnOK"), okCaption, adOnFocus);
    btnOK->setDefault(true);
    btnCancel = Button(QStringLiteral("btnCancel"), cancelCaption, adOnFocus);
    // Only a mark on the widget: no signal is connected here, so the caller wires both buttons.
    btnCancel->setProperty("cancelButton", true);
    return AddButtonRow(layout, {btnOK, btnCancel});
}

void TFormBuilder::MakeBold(QWidget *widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}
