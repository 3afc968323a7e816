/*
 * Builds the widget a binding's kind calls for, puts it into a page's layout with its caption, and
 * moves values between such a widget and a QVariant. The Place overloads look the binding up by
 * control name, let Make build the box and differ in where the caption goes. ShowOptionValue and
 * OptionBoxValue are the two directions of one mapping and cast by kind alone, so the kind passed
 * to them must be the one the box was made with. A new kind needs a case in Make and in both of
 * these.
 */
#include "shell/OptionsBoxes.h"

#include "data/Defaults.h"
#include "shell/OptionsListPages.h"
#include "shell/OptionsStore.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace
{

using K = TOptionKind;

// A name without a binding is a programming error, so this throws rather than returning null, and
// the Place overloads can use the reference at once.
const TOptionBinding &BindingNamed(const char *control)
{
    if (const TOptionBinding *binding = BindingOf(QString::fromLatin1(control)))
        return *binding;
    throw std::logic_error(std::string("no binding places the box ") + control);
}

// The caption is worked out from the global Defaults when the box is built, so Defaults must exist
// by then. A binding without a caption function gives an empty text.
QString CaptionOf(const TOptionBinding &binding)
{
    return binding.Caption ? binding.Caption(*Defaults) : QString();
}

// A check box or a group carries its caption itself; every other box is captioned by a label beside it.
bool CaptionedItself(TOptionKind kind)
{
    return kind == K::Check || kind == K::RadioIndex || kind == K::OptionBits;
}

// The kinds that Make turns into a combo box.
bool IsList(TOptionKind kind)
{
    return kind == K::ComboText || kind == K::ComboIndex || kind == K::FieldChoice;
}

// Returns the widget with its own type, so that it can wrap a builder call inside an expression.
// Plain skips the scope lookup altogether.
template <class W> W *Marked(W *widget, const TOptionBinding &binding, TBoxMark mark)
{
    if (mark == TBoxMark::ByScope && SettingOf(binding).Scope == TSettingScope::Bank)
        TFormBuilder::MakeBold(widget);
    return widget;
}

// The position counts the group's radio buttons in the order findChildren gives them, the same
// order SetRadioIndex uses, so the two agree. With no button checked the result is -1.
int RadioIndex(const QWidget *group)
{
    const auto radios = group->findChildren<QRadioButton *>();
    for (int i = 0; i < radios.size(); ++i)
        if (radios[i]->isChecked())
            return i;
    return -1;
}

// A number outside the group checks its first button, which is what OK would store for it.
void SetRadioIndex(QWidget *group, int index)
{
    const auto radios = group->findChildren<QRadioButton *>();
    // In a group of three, 2 is kept, while 3 and -1 both become 0.
    if (index < 0 || index >= radios.size())
        index = 0;
    for (int i = 0; i < radios.size(); ++i)
        radios[i]->setChecked(i == index);
}

// The option boxes of a group, with their Tags.
std::vector<std::pair<int, QCheckBox *>> TaggedBoxes(const QWidget *group)
{
    std::vector<std::pair<int, QCheckBox *>> boxes;
    // A check box without the property would come back with tag 0, which matches no bit of a
    // value.
    for (QCheckBox *box : group->findChildren<QCheckBox *>())
        boxes.emplace_back(box->property("Tag").toInt(), box);
    return boxes;
}

} // namespace

// Placed ends here when the box made for a kind is not the widget class the page asked for, so it
// never hands back null.
void TOptionBoxes::WrongKind(const QWidget *box)
{
    throw std::logic_error("a bound box is not the widget its page expects: " + box->objectName().toStdString());
}

// Only check boxes and groups get their caption and bold mark here; for the other kinds Place adds
// a label and marks that. The items matter to lists, radio groups and option groups and are
// ignored for the rest.
QWidget *TOptionBoxes::Make(const TOptionBinding &binding, TBoxMark mark, std::initializer_list<TBoxItem> items) const
{
    const QString name = QString::fromLatin1(binding.Control), caption = CaptionOf(binding);
    QStringList captions;
    for (const TBoxItem &item : items)
        captions << QString::fromUtf8(item.Caption);
    switch (binding.Kind) {
    case K::Check:
        return Marked(fBuilder.Check(name, caption), binding, mark);
    case K::Text:
        return fBuilder.Edit(name);
    case K::FloatText: {
        // Backspace, the digits and the decimal separator.
        QLineEdit *edit = fBuilder.Edit(name);
        // "12.5", ".5" and an empty text match, "-1" and "1,5" do not. The edit owns its
        // validator.
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*[.]?[0-9]*")), edit));
        return edit;
    }
    case K::WholeNumber: {
        QLineEdit *edit = fBuilder.Edit(name);
        // An empty text and a lone minus match as well, so the pattern alone does not promise a
        // number.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), edit));
        return edit;
    }
    case K::ComboText:
    case K::ComboIndex:
    case K::FieldChoice: {
        QComboBox *combo = fBuilder.Combo(name);
        combo->addItems(captions);
        return combo;
    }
    case K::RadioIndex:
        return Marked(fBuilder.RadioGroup(name, caption, captions), binding, mark);
    case K::OptionBits: {
        QGroupBox *group = fBuilder.VGroup(name, caption);
        const TFormBuilder inside = fBuilder.In(group);
        // Tags run 1, 2, 4, 8 in the order of the items, so the third box stands for bit 4.
        // Reordering a page's items changes the meaning of a stored value.
        int tag = 1;
        for (const TBoxItem &item : items) {
            inside.AddCheck(group->layout(), QString::fromLatin1(item.Name), QString::fromUtf8(item.Caption))
                ->setProperty("Tag", tag);
            tag <<= 1;
        }
        return Marked(group, binding, mark);
    }
    }
    throw std::logic_error("a bound box of no known kind");
}

QWidget *TOptionBoxes::Place(QBoxLayout *layout, const char *control, TBoxMark mark,
                             std::initializer_list<TBoxItem> items) const
{
    const TOptionBinding &binding = BindingNamed(control);
    // Without a label name the box goes in with no caption at all.
    if (!CaptionedItself(binding.Kind) && binding.Label)
        TFormBuilder::Add(
            layout, Marked(fBuilder.Label(QString::fromLatin1(binding.Label), CaptionOf(binding)), binding, mark));
    return TFormBuilder::Add(layout, Make(binding, mark, items));
}

QWidget *TOptionBoxes::Place(QFormLayout *form, const char *control, TBoxMark mark,
                             std::initializer_list<TBoxItem> items) const
{
    const TOptionBinding &binding = BindingNamed(control);
    QWidget *box = Make(binding, mark, items);
    // The empty label keeps a check box in the field column, in line with the edits; a group spans
    // both columns.
    if (binding.Kind == K::Check) {
        form->addRow(QString(), box);
    } else if (CaptionedItself(binding.Kind)) {
        form->addRow(box);
    } else {
        // A list's label takes the focus to it.
        const TFormBuilder::TBuddy buddy = IsList(binding.Kind) ? TFormBuilder::bdControl : TFormBuilder::bdNone;
        Marked(fBuilder.AddRow(form, CaptionOf(binding), box, QString::fromLatin1(binding.Label), buddy), binding,
               mark);
    }
    return box;
}

QWidget *TOptionBoxes::Place(QGridLayout *grid, int row, int column, const char *control, TBoxMark mark) const
{
    const TOptionBinding &binding = BindingNamed(control);
    // No items can be given here, so a list placed in a grid starts empty.
    QWidget *box = Make(binding, mark, {});
    if (CaptionedItself(binding.Kind) || !binding.Caption)
        grid->addWidget(box, row, column);
    else
        Marked(fBuilder.AddRow(grid, row, CaptionOf(binding), box, QString::fromLatin1(binding.Label),
                               TFormBuilder::bdNone, column),
               binding, mark);
    return box;
}

void TOptionBoxes::PlaceAll(QBoxLayout *layout, std::initializer_list<const char *> controls, TBoxMark mark) const
{
    // No items are passed on, so lists placed this way start empty too.
    for (const char *control : controls)
        Place(layout, control, mark);
}

void TOptionBoxes::PlaceAll(QFormLayout *form, std::initializer_list<const char *> controls, TBoxMark mark) const
{
    for (const char *control : controls)
        Place(form, control, mark);
}

void ShowOptionValue(QWidget *control, TOptionKind kind, const QVariant &value)
{
    switch (kind) {
    case K::Check:
        static_cast<QCheckBox *>(control)->setChecked(value.toBool());
        break;
    case K::Text:
    case K::FloatText:
    case K::WholeNumber:
        static_cast<QLineEdit *>(control)->setText(value.toString());
        break;
    case K::ComboText:
        // A text that is not among the entries leaves the list with nothing selected.
        SelectExactText(static_cast<QComboBox *>(control), value.toString());
        break;
    case K::ComboIndex:
    case K::FieldChoice:
        static_cast<QComboBox *>(control)->setCurrentIndex(value.toInt());
        break;
    case K::RadioIndex:
        SetRadioIndex(control, value.toInt());
        break;
    case K::OptionBits:
        // A value of 5 checks the boxes with tags 1 and 4 and clears the one with tag 2.
        for (const auto &[tag, box] : TaggedBoxes(control))
            box->setChecked((value.toInt() & tag) != 0);
        break;
    }
}

QVariant OptionBoxValue(const QWidget *control, TOptionKind kind)
{
    switch (kind) {
    case K::Check:
        return static_cast<const QCheckBox *>(control)->isChecked();
    case K::Text:
    case K::FloatText:
    case K::WholeNumber:
        return static_cast<const QLineEdit *>(control)->text();
    case K::ComboText:
        return static_cast<const QComboBox *>(control)->currentText();
    case K::ComboIndex:
    case K::FieldChoice:
        return static_cast<const QComboBox *>(control)->currentIndex();
    case K::RadioIndex:
        return RadioIndex(control);
    case K::OptionBits: {
        std::vector<std::pair<int, bool>> tags;
        // OptionSetFromTags takes the largest tag along with the pairs: 4 for three boxes, 0 for a
        // group without any.
        int highest = 0;
        for (const auto &[tag, box] : TaggedBoxes(control)) {
            tags.emplace_back(tag, box->isChecked());
            highest = std::max(highest, tag);
        }
        return OptionSetFromTags(tags, highest);
    }
    }
    return {};
}
