/*
 * Moves a question's data between the TQuestion model and a TEditorValues record keyed by control
 * name, and decides what the editor may do with it, without touching a widget. LoadFixed fills the
 * pages that belong to the question as a whole and LoadSheet those of one text or item; StoreSheet
 * and StoreFixed take the values back, and the Check methods report the first missing entry.
 * LoadFixed has to come before LoadSheet and DecideReadOnly, which read check boxes and numbering
 * from the same record. StoreSheet has to run before StoreFixed where the title is to come from
 * the question's first line.
 */
#include "bankui/QuestionEditLogic.h"

#include "data/Defaults.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "document/rtf/RichDocument.h"
#include "document/rtf/THOSCETools.h"
#include "model/Bank.h"
#include "model/Category.h"
#include "model/EMQuestion.h"
#include "model/EssayQuestion.h"
#include "model/OSCEItem.h"
#include "model/OSCEStation.h"
#include "model/Question.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/SWAQuestion.h"
#include "util/StringUtils.h"
#include "util/SysUtils.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <cmath>

namespace
{

// Keys of the three shared rich text fields. Loading, storing and the search for damaged fields
// use the same keys, so a value loaded under one of them is found again under it. kPos holds
// feedback or a model answer, depending on the style.
const QString kQuestion = QStringLiteral("redQuestion");
const QString kPos = QStringLiteral("redPosFeedback");
const QString kNeg = QStringLiteral("redNegFeedback");

// Reads the stream into a temporary document, since the first line of rich text can't be taken
// from the raw bytes.
QString FirstLineOf(const QByteArray &stream)
{
    TRichDocument doc;
    doc.LoadFromStream(stream);
    return doc.Line(0);
}

// Index of the exact (case and blanks kept) text in a list, -1 when absent.
int ExactIndex(const TStringList &list, const QString &text)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] == text)
            return i;
    return -1;
}

// The edited text, or the value itself when they read the same: an empty edit gives back an unset (NULL) value
// as it was.
QString Kept(const QString &current, const QString &text)
{
    // QString's comparison takes a null string and an empty one as equal, which is why the old
    // value is returned here and not the text.
    return text == current ? current : text;
}

QStringList ToStrings(const TStringList &list)
{
    return list.ToQStringList();
}

// Replaces the list's whole content; no lines leave it empty.
void FromStrings(TStringList &list, const QStringList &lines)
{
    list.Clear();
    for (const QString &line : lines)
        list.Add(line);
}

} // namespace

// Tells whether a rich text holds nothing a reader would see. An empty stream is settled without
// parsing; otherwise the text decides first, and a document without text still counts as filled
// when it holds a picture.
bool RichStreamIsEmpty(const QByteArray &stream)
{
    if (stream.isEmpty())
        return true;
    TRichDocument doc;
    doc.LoadFromStream(stream);
    if (!doc.Text().isEmpty())
        return false;
    // Pictures sit in the fragments of a block as character formats, so the walk goes through the
    // blocks and their fragments and stops at the first picture.
    for (QTextBlock block = doc.Document().begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                return false;
    return true;
}

// Keeps a reference to the question and a pointer to the bank, which may be null; the methods
// below then fall back to built-in defaults. The category lookup is held as a function that gives
// false for a number not found.
TQuestionEditLogic::TQuestionEditLogic(TQuestion &question, TBank *bank) : fQuestion(question), fBank(bank)
{
    // The lambda captures this and reads the bank name at the time of the call, so it follows the
    // question's present bank but must not outlive this object.
    fCategoryLookup = [this](int number, QString &description) {
        TCategory category;
        if (!category.LoadFromDatabase(MainConnection(), fQuestion.BankName(), number))
            return false;
        description = category.Description();
        return true;
    };
}

// The style the editor works with: a question without one takes the bank's default. With neither a
// style nor a bank the result stays qsNone, so callers need a default case.
TQuestionStyle TQuestionEditLogic::Style() const
{
    if (fQuestion.Style() == qsNone && fBank)
        return fBank->DefaultQnStyle();
    return fQuestion.Style();
}

// Styles with person sheets get one sheet per text, and still one when the question has no texts
// yet; the other styles have a single sheet.
int TQuestionEditLogic::SheetCount() const
{
    if (StyleHasPersonSheets(Style()))
        return std::max(1, int(fQuestion.Texts().size()));
    return 1;
}

// Turns a sheet's tab into an index into the question's texts. With person sheets the tab is the
// index, held in range: tab 5 of 3 texts gives 2.
int TQuestionEditLogic::SheetLanguage(int tab) const
{
    const int count = int(fQuestion.Texts().size());
    // The inner maximum keeps the upper bound from falling to -1 when there are no texts, as
    // std::clamp needs its bounds in order.
    if (StyleHasPersonSheets(Style()))
        return std::clamp(tab, 0, std::max(0, count - 1));
    // Other styles edit the settings' language; a question that lacks it is edited in its first text.
    const int language = Defaults->Language;
    // With two texts a settings language of 2 is out of range and gives 0, the first text.
    return language >= 0 && language < count ? language : 0;
}

int TQuestionEditLogic::SettingsLanguage() const
{
    return Defaults->Language;
}

TBaseQuestion *TQuestionEditLogic::Text(int language) const
{
    return fQuestion.Text(language);
}

// The text that the style page and the option texts belong to. Unlike SheetLanguage it does not
// fall back to the first text: a settings language the question lacks gives null. LoadFixed and
// StoreFixed then skip their style part, because a dynamic_cast of null is null and no branch
// matches.
TBaseQuestion *TQuestionEditLogic::SettingsText() const
{
    const int language = SettingsLanguage();
    if (language < 0 || language >= int(fQuestion.Texts().size()))
        return nullptr;
    return fQuestion.Text(language);
}

// A missing text counts as having no items, so AnswerFromText then accepts no answer for it.
int TQuestionEditLogic::ItemCount(int language) const
{
    const TBaseQuestion *text = Text(language);
    return text ? int(text->Items().size()) : 0;
}

// Options exist for extended-matching texts alone; another kind of text, or a missing one, fails
// the cast and gives 0.
int TQuestionEditLogic::OptionCount(int language) const
{
    const auto *em = dynamic_cast<const TEMQuestion *>(Text(language));
    return em ? int(em->Options().size()) : 0;
}

// Fills the question from the bank, or from default settings when there is no bank. A station then
// has its items' texts set to their numbers, which replaces whatever text the items were created
// with.
void TQuestionEditLogic::CreateNewQuestion()
{
    if (fBank)
        fQuestion.CreateQuestion(fBank);
    else {
        TQuestionBankDefaults defaults;
        fQuestion.CreateQuestion(&defaults);
    }
    if (fQuestion.Style() != qsOSCE)
        return;
    // A new station's checklist items start with their numbers, in the station's numbering.
    if (auto *station = dynamic_cast<TOSCEStation *>(Text(SheetLanguage(0)))) {
        // Items are counted from 0 but numbered from 1, so the item at index 0 gets the station's
        // first number.
        for (int i = 0; i < int(station->Items().size()); ++i) {
            TCustomItem *item = station->GetItem(i);
            QByteArray stream;
            BuildNumberRichText(stream, station->ItemNumbering(), station->ItemSeparator(), 0, i + 1, Defaults->Font);
            item->SetText(stream);
        }
    }
}

// Sets the three flags that govern editing. The exam and export marks are read from the editor's
// values and not from the question, so these must be loaded first, and a changed check box counts
// before it is stored.
void TQuestionEditLogic::DecideReadOnly(bool callerReadOnly, const TEditorValues &values)
{
    fLocked = values.Checked(QStringLiteral("chkExam")) || values.Checked(QStringLiteral("chkExport"));
    // Unlocking is offered for a question locked by its marks, to an administrator, and not when
    // the caller itself asked for read-only.
    fCanUnlock = fLocked && !callerReadOnly && fUser && fUser->UserLevel() == ulAdministrator;
    // A question whose load failed part-way is never edited: saving it would drop what was not read.
    fReadOnly = callerReadOnly || fLocked || fQuestion.ReadOnly();
}

// --- scores ---

QString TQuestionEditLogic::ScoreText(float value)
{
    // Two decimal places, so 0.3333 reads 0.33. The store methods compare an edit with this same
    // text to find out whether the user changed it, so the format must be the same on both ways.
    return Format(QStringLiteral("%3.2f"), {double(value)});
}

// An unset score shows, and from now on holds, the bank's value.
QString TQuestionEditLogic::LoadBankScore(float &score, float bankValue) const
{
    // The score is changed in place. Callers pass a local copy and have to write it back to the
    // question themselves, as LoadFixed and LoadItem do; StoreBankScore can then recognise the
    // unchanged text.
    InheritBankScore(score, bankValue);
    return ScoreText(score);
}

// The edit's value, or the bank's when it is empty or no number; a value equal to the bank's is stored unset. An
// edit still showing what it was loaded with keeps the value exactly (the text rounds to two places).
float TQuestionEditLogic::StoreBankScore(const QString &text, float current, float bankValue) const
{
    // Starts with the bank's value, which stays when the text is empty or no number. With a
    // current value of 0.3333 the text 0.33 keeps 0.3333, while 0.5 is parsed and taken.
    float value = bankValue;
    if (text == ScoreText(current))
        value = current;
    else if (double v = 0; !text.isEmpty() && TryStrToFloat(text, v))
        value = float(v);
    // This comes last so that it also covers an untouched edit: a score that took the bank's value
    // on loading goes back to unset and follows later changes of the bank.
    UnsetBankScore(value, bankValue);
    return value;
}

// For scores without a bank value to fall back on: text that is empty or no number leaves the
// current score in place, where StoreBankScore would take the bank's.
float TQuestionEditLogic::StorePlainScore(const QString &text, float current)
{
    if (text == ScoreText(current))
        return current;
    if (double v = 0; !text.isEmpty() && TryStrToFloat(text, v))
        return float(v);
    return current;
}

// Station scores show their getter's value (an unset maximum reads 0); an edit that still shows that value keeps
// the score as it was, so an unset maximum stays unset.
float TQuestionEditLogic::StoreStationScore(const QString &text, float current, float shown)
{
    // The comparison is with the shown value, but the stored one is returned. An unset maximum is
    // shown as 0.00; left alone it gives back the unset marker, and typing 5 gives 5.
    if (text == ScoreText(shown))
        return current;
    if (double v = 0; TryStrToFloat(text, v))
        return float(v);
    return current;
}

// --- damaged stored values ---

QString TQuestionEditLogic::DamagedControl(const TDamagedField &f, const TBaseQuestion &text, int tag,
                                           bool hotspots) const
{
    // Finds the control that shows a damaged value on one page, or gives an empty name when that
    // page does not show it. A tag below 0 stands for the options page, 0 for the question itself
    // and n for item n - 1. Values in another language and those of a response have no control
    // here.
    if (f.Language != text.Language() || f.Response >= 0)
        return QString();
    // Options and sheets exclude each other: the options page takes option fields alone, and a
    // sheet takes none of them. Option index 2 is shown in redOption3.
    if (tag < 0 || f.Option >= 0)
        return tag < 0 && f.Option >= 0 ? QStringLiteral("redOption") + QString::number(f.Option + 1) : QString();
    // The question's own sheet wants fields that belong to no item; tag 3 wants those of item 2.
    if (tag == 0 ? f.Item >= 0 : f.Item != tag - 1)
        return QString();
    const TQuestionStyle style = Style();
    // With hotspots an item's text is shown in the picture control, as LoadItem does, while the
    // question's text stays in the text field.
    if (f.Column == QLatin1String("text"))
        return tag > 0 && hotspots ? QStringLiteral("imgHotspot") : kQuestion;
    if (f.Column == QLatin1String("image"))
        return hotspots ? QStringLiteral("imgHotspot") : QString();
    if (f.Column == QLatin1String("answer"))
        return kPos;
    // The positive feedback field shows a model answer for some styles. Feedback is then not on
    // the page, so its damage must not mark that field. The question and its items have separate
    // tests, matching those in LoadSheet and LoadItem.
    if (f.Column == QLatin1String("feedback"))
        return (tag == 0 ? !StyleUsesModelAnswer(style) : StyleHasItemFeedback(style)) ? kPos : QString();
    if (f.Column == QLatin1String("negfeedback"))
        return kNeg;
    return QString();
}

// The names of the damaged fields on one sheet. A negative tag is treated as the question's sheet,
// since in DamagedControl it would mean the options page.
QStringList TQuestionEditLogic::DamagedControls(int language, int tag, const TEditorValues &v) const
{
    const TBaseQuestion *text = Text(language);
    if (!text)
        return {};
    const bool hotspots = Style() == qsSingleCA && v.Checked(QStringLiteral("chkSCAHotspots"));
    QStringList names;
    // Two damaged values can share a control, such as an item's text and image with hotspots on,
    // so a name already in the list is not added again.
    for (const TDamagedField &f : fQuestion.DamagedFields().Fields())
        if (const QString name = DamagedControl(f, *text, std::max(tag, 0), hotspots);
            !name.isEmpty() && !names.contains(name))
            names << name;
    return names;
}

// The options page shows the settings language, so damage to options in other languages is left
// out. The tag of -1 selects the option fields.
QStringList TQuestionEditLogic::DamagedOptionControls() const
{
    const TBaseQuestion *text = SettingsText();
    QStringList names;
    if (text)
        for (const TDamagedField &f : fQuestion.DamagedFields().Fields())
            if (const QString name = DamagedControl(f, *text, -1, false); !name.isEmpty())
                names << name;
    return names;
}

// Takes the damaged values behind one control off the question's list, for a control whose value
// is to be typed anew. A control may stand for several of them, and they go together. Here a
// negative tag does mean the options page, unlike in DamagedControls.
void TQuestionEditLogic::ReplaceDamaged(int language, int tag, const QString &name, const TEditorValues &v)
{
    const TBaseQuestion *text = tag < 0 ? SettingsText() : Text(language);
    if (!text)
        return;
    const bool hotspots = Style() == qsSingleCA && v.Checked(QStringLiteral("chkSCAHotspots"));
    // The matches are copied first and removed in a second loop, because removing them during the
    // first would change the list being walked.
    std::vector<TDamagedField> replaced;
    for (const TDamagedField &f : fQuestion.DamagedFields().Fields())
        if (DamagedControl(f, *text, tag, hotspots) == name)
            replaced.push_back(f);
    for (const TDamagedField &f : replaced)
        fQuestion.DamagedFields().Remove(f);
}

// Builds the message about damage found on loading; an empty result means there is nothing to
// tell. It needs the editor's values because items and options are named in the numbering chosen
// there.
QString TQuestionEditLogic::DamagedMessage(const TEditorValues &v) const
{
    const TDefaults &d = *Defaults;
    // A damaged style comes first: without it the texts can't be read, so a list of single values
    // would say little.
    if (fQuestion.StyleDamaged())
        return QStringLiteral("%1 %2 is damaged: its record names no valid %3 style, so its texts cannot be read.\n\n"
                              "It is shown read-only and cannot be saved, so nothing stored is lost.")
            .arg(d.QuestionLabel)
            .arg(fQuestion.Number())
            .arg(d.QuestionLabel.toLower());
    const TDamagedFields &damaged = fQuestion.DamagedFields();
    if (damaged.IsEmpty())
        return QString();
    const bool sheets = StyleHasPersonSheets(Style());
    QStringList lines;
    for (const TDamagedField &f : damaged.Fields()) {
        // The label of the field in the user's own wording where the settings give one. A column
        // not named here is reported as a text, and as the question's text when it belongs to
        // neither item nor option.
        QString what;
        if (f.Column == QLatin1String("feedback"))
            what = d.PosFeedbackLabel.isEmpty() ? QStringLiteral("feedback") : d.PosFeedbackLabel;
        else if (f.Column == QLatin1String("negfeedback"))
            what = d.NegFeedbacklabel.isEmpty() ? QStringLiteral("negative feedback") : d.NegFeedbacklabel;
        else if (f.Column == QLatin1String("answer"))
            what = QStringLiteral("model answer");
        else if (f.Column == QLatin1String("image"))
            what = QStringLiteral("picture");
        else
            what = f.Item < 0 && f.Option < 0 ? d.QuestionLabel + QStringLiteral(" text") : QStringLiteral("text");
        // The parts go from the inside out, as in "the feedback of Item 2 (language 1)". Stored
        // indexes start at 0 and are raised by one for the reader.
        QString line = QStringLiteral("the ") + what;
        if (f.Response >= 0)
            line += QStringLiteral(" of response %1").arg(f.Response + 1);
        if (f.Item >= 0)
            line += QStringLiteral(" of ") + d.ItemLabel + QLatin1Char(' ') + ItemNumberText(f.Item + 1, v);
        if (f.Option >= 0)
            line += QStringLiteral(" of ") + d.OptionLabel + QLatin1Char(' ') + OptionNumberText(f.Option + 1, v);
        // The language index of a person sheet selects the sheet's name; it is held between 0 and
        // 4 so that a stray number can't read past the names. For other styles the language is
        // named when there is more than one text to confuse.
        if (sheets)
            line += QStringLiteral(" (") + PersonTypeNames[TPersonType(std::clamp(f.Language, 0, 4))] +
                    QStringLiteral(" sheet)");
        else if (fQuestion.Texts().size() > 1)
            line += QStringLiteral(" (language %1)").arg(f.Language + 1);
        lines << QStringLiteral("    ") + line;
    }
    // The last call fills its six places in one pass, so a percent sign in a user's label within
    // the lines is not taken for a placeholder. One line gives "one stored value is damaged and
    // was left empty", three give "3 stored values are damaged and were left empty".
    return QStringLiteral(
               "%1 %2 could not be read completely: %3 damaged and %4 left empty.\n\n%5\n\nThe rest of "
               "the %6 was loaded and can be edited and saved. The damaged %7 read-only; saving keeps "
               "the stored %8 unchanged, so nothing more is lost. To type a new value instead, choose Edit in the "
               "field.")
        .arg(d.QuestionLabel)
        .arg(fQuestion.Number())
        .arg(lines.size() == 1 ? QStringLiteral("one stored value is")
                               : QStringLiteral("%1 stored values are").arg(lines.size()),
             lines.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"), lines.join(QLatin1Char('\n')),
             d.QuestionLabel.toLower(), lines.size() == 1 ? QStringLiteral("field is") : QStringLiteral("fields are"),
             lines.size() == 1 ? QStringLiteral("value") : QStringLiteral("values"));
}

// --- numbers ---

TNumberStyle TQuestionEditLogic::ItemNumberStyle(const TEditorValues &values) const
{
    // The position in the combo box is the number style's value, so the captions must stand in the
    // order of the enumeration. Nothing selected, -1, counts as the first style.
    auto combo = [&](const char *name) {
        return TNumberStyle(std::max(0, values.Index(QString::fromLatin1(name), 0)));
    };
    // Reads the numbering from the editor's values and not from the question, so a choice on the
    // style page takes effect before it is stored. Styles without a combo box for it follow the
    // bank.
    switch (Style()) {
    case qsSingleCA:
        return combo("cbxSCAItemNumbering");
    case qsMultipleTF:
        return combo("cbxMTFItemNumbering");
    case qsExtended:
        // The combo box of this style numbers the options, so its items take the bank's question
        // numbering.
        return fBank ? fBank->QnNumbering() : nsNumeric;
    case qsEssay:
    case qsPMP:
        return combo("cbxEssayItemNumbering");
    case qsShortEssay:
        return nsNone;
    case qsOSCE:
        return combo("cbxOSCEQnNumbering");
    default:
        return fBank ? fBank->ItemNumbering() : nsUpperCase;
    }
}

TNumberStyle TQuestionEditLogic::OptionNumberStyle(const TEditorValues &values) const
{
    // Despite its name this combo box holds the numbering of the options; LoadFixed and StoreFixed
    // pair it with the text's ItemNumbering.
    if (Style() == qsExtended)
        return TNumberStyle(std::max(0, values.Index(QStringLiteral("cbxEMItemNumbering"), 0)));
    return fBank ? fBank->ItemNumbering() : nsUpperCase;
}

TNumberStyle TQuestionEditLogic::AnswerNumberStyle(const TEditorValues &values) const
{
    // An extended-matching answer names an option, other answers name an item, so each is read in
    // the numbering the user sees beside it.
    return Style() == qsExtended ? OptionNumberStyle(values) : ItemNumberStyle(values);
}

QString TQuestionEditLogic::ItemNumberText(int number, const TEditorValues &values) const
{
    return NumberToText(number, ItemNumberStyle(values));
}

QString TQuestionEditLogic::OptionNumberText(int number, const TEditorValues &values) const
{
    return NumberToText(number, OptionNumberStyle(values));
}

// Turns a typed answer into its number from 1 up, with 0 for none. It is read in the numbering now
// chosen in the editor.
int TQuestionEditLogic::AnswerFromText(const QString &text, int language, const TEditorValues &values) const
{
    TNumberStyle style = AnswerNumberStyle(values);
    const int number = TextToNumber(text, style);
    const int limit = Style() == qsExtended ? OptionCount(language) : ItemCount(language);
    if (number < 0 || number > limit)
        return 0;
    return number;
}

// --- categories ---

void TQuestionEditLogic::LoadCategoryList(const QStringList &numbers, QStringList &names, QList<int> &data) const
{
    // Both lists are emptied and then filled together, so the name at a position belongs to the
    // number at the same position. An entry that is no number or has no known category is left out
    // of both.
    names.clear();
    data.clear();
    for (const QString &entry : numbers) {
        bool ok = false;
        const int number = entry.trimmed().toInt(&ok);
        QString description;
        if (ok && fCategoryLookup && fCategoryLookup(number, description)) {
            names << description;
            data << number;
        }
    }
}

// --- the fixed pages ---

void TQuestionEditLogic::LoadFixed(TEditorValues &v)
{
    // Besides filling the record this changes the question: unset scores take the bank's values.
    // The style part works on the settings language alone and depends on the class of its text.
    TQuestion &q = fQuestion;
    // Properties
    v.Texts[QStringLiteral("edtQnNumber")] = QString::number(q.Number());
    v.Texts[QStringLiteral("edtQnTitle")] = q.Title();
    v.Texts[QStringLiteral("memSynopsis")] = q.Synopsis();
    v.Texts[QStringLiteral("cbxCourse")] = q.Course();
    v.Texts[QStringLiteral("cbxSkill")] = q.Skill();
    v.Texts[QStringLiteral("cbxSubject")] = q.Subject();
    v.Texts[QStringLiteral("cbxObjective")] = q.Objective();
    // The choices are offered when the fields take single values and drop-down lists are switched
    // on; ExtendBankLists adds new entries under the same conditions.
    if (fBank && !Defaults->ObjectivesTable && Defaults->DropDownLists) {
        // The lists are built at first use, and an empty objective list is the sign that this has
        // not happened.
        if (fBank->ObjectiveList().Count() == 0)
            fBank->BuildObjectiveList(false);
        v.Lists[QStringLiteral("cbxCourse")] = ToStrings(fBank->CourseList());
        v.Lists[QStringLiteral("cbxSkill")] = ToStrings(fBank->SkillList());
        v.Lists[QStringLiteral("cbxSubject")] = ToStrings(fBank->SubjectList());
        v.Lists[QStringLiteral("cbxObjective")] = ToStrings(fBank->ObjectiveList());
    }
    v.Texts[QStringLiteral("memCrossRef")] = q.CrossRef();
    const QStringList statuses = Defaults->StatusNames();
    v.Lists[QStringLiteral("edtStatus")] = statuses;
    // Without configured statuses the number runs from 1, so status 3 is at index 2. With them the
    // number is matched against each entry's own number, since these need not follow the
    // positions.
    int statusIndex = -1;
    if (Defaults->StatusCount < 1)
        statusIndex = q.UserStatus() - 1;
    else
        for (int i = 0; i < Defaults->QuestionStatus.Count(); ++i)
            if (const TStatusType *s = Defaults->QuestionStatus.Items(i); s && s->sNumber == q.UserStatus())
                statusIndex = i;
    // An index outside the names becomes -1, nothing selected, which StoreFixed reads as leaving
    // the status alone.
    v.Indexes[QStringLiteral("edtStatus")] = statusIndex >= 0 && statusIndex < statuses.size() ? statusIndex : -1;
    v.Checks[QStringLiteral("chkQnOmit")] = q.Status() == qstOmit;
    v.Checks[QStringLiteral("chkExport")] = q.ExportStatus() == xstExported;
    v.Checks[QStringLiteral("chkExam")] = q.ExamStatus() == estSelected;

    // Style page
    v.Texts[QStringLiteral("edtTime")] = QString::number(q.QnTime());
    // The combo boxes of the other styles are filled too, so they have their choices whatever
    // style the question has.
    for (const char *name : {"cbxSCAItemNumbering", "cbxMTFItemNumbering", "cbxEMItemNumbering",
                             "cbxEssayItemNumbering", "cbxOSCEQnNumbering", "cbxOSCERespNumbering"})
        v.Lists[QString::fromLatin1(name)] = NumberStyleCaptions();
    v.Lists[QStringLiteral("cbxOSCEStationStyle")] = StationStyleCaptions();
    const TQuestionBankDefaults bank = fBank ? QuestionBankDefaults(*fBank) : TQuestionBankDefaults();
    // This may be null, and then none of the branches below applies. StoreFixed has the same chain
    // and has to keep the same controls and fall-back scores for each class.
    TBaseQuestion *text = SettingsText();
    if (auto *sca = dynamic_cast<TSCAQuestion *>(text)) {
        v.Indexes[QStringLiteral("cbxSCAItemNumbering")] = sca->ItemNumbering();
        v.Texts[QStringLiteral("edtAnswer")] = NumberToText(sca->Answer(), sca->ItemNumbering());
        v.Texts[QStringLiteral("edtSCAItemSeparator")] = sca->ItemSeparator();
        // Local copies take the bank's values where unset and are written back below. StoreFixed
        // compares the edits with the question's scores, so the question must hold what the edits
        // show.
        float c = sca->Correct(), i = sca->Incorrect(), d = sca->Void();
        v.Texts[QStringLiteral("edtCorrect")] = LoadBankScore(c, bank.CorrectScore);
        v.Texts[QStringLiteral("edtIncorrect")] = LoadBankScore(i, bank.IncorrectScore);
        v.Texts[QStringLiteral("edtVoid")] = LoadBankScore(d, bank.VoidScore);
        sca->SetCorrect(c);
        sca->SetIncorrect(i);
        sca->SetVoid(d);
        v.Texts[QStringLiteral("edtPassMark")] = ScoreText(sca->PassMark());
        v.Texts[QStringLiteral("edtSCAEbelScore")] = ScoreText(sca->EbelScore());
        v.Texts[QStringLiteral("edtSCACCTScore")] = ScoreText(sca->CCTScore());
        // The check box shows whether at least one item has a hotspot. LoadItem and the checks
        // rely on it to tell picture items from text items.
        bool hotspots = false;
        for (int n = 0; n < int(sca->Items().size()); ++n)
            if (auto *item = dynamic_cast<TSCAItem *>(sca->GetItem(n)); item && item->HasHotspot())
                hotspots = true;
        v.Checks[QStringLiteral("chkSCAHotspots")] = hotspots;
    } else if (auto *stf = dynamic_cast<TSTFQuestion *>(text)) {
        float c = stf->Correct(), i = stf->Incorrect(), d = stf->Void();
        v.Texts[QStringLiteral("edtSTFCorrect")] = LoadBankScore(c, bank.CorrectScore);
        v.Texts[QStringLiteral("edtSTFIncorrect")] = LoadBankScore(i, bank.IncorrectScore);
        v.Texts[QStringLiteral("edtSTFVoid")] = LoadBankScore(d, bank.VoidScore);
        stf->SetCorrect(c);
        stf->SetIncorrect(i);
        stf->SetVoid(d);
        v.Texts[QStringLiteral("edtSTFPassMark")] = ScoreText(stf->PassMark());
        v.Texts[QStringLiteral("edtSTFEbelScore")] = ScoreText(stf->EbelScore());
        v.Texts[QStringLiteral("edtSTFCCTScore")] = ScoreText(stf->CCTScore());
        v.Checks[QStringLiteral("rbSTFFalse")] = stf->Answer() == 0;
        v.Checks[QStringLiteral("rbSTFTrue")] = stf->Answer() == 1;
    } else if (auto *mtf = dynamic_cast<TMTFQuestion *>(text)) {
        v.Indexes[QStringLiteral("cbxMTFItemNumbering")] = mtf->ItemNumbering();
        v.Texts[QStringLiteral("edtMTFItemSeparator")] = mtf->ItemSeparator();
        float c = mtf->Correct(), i = mtf->Incorrect(), d = mtf->Void();
        v.Texts[QStringLiteral("edtMTFCorrect")] = LoadBankScore(c, bank.CorrectScore);
        v.Texts[QStringLiteral("edtMTFIncorrect")] = LoadBankScore(i, bank.IncorrectScore);
        v.Texts[QStringLiteral("edtMTFVoid")] = LoadBankScore(d, bank.VoidScore);
        mtf->SetCorrect(c);
        mtf->SetIncorrect(i);
        mtf->SetVoid(d);
        v.Texts[QStringLiteral("edtMTFPassMark")] = ScoreText(mtf->PassMark());
        v.Texts[QStringLiteral("edtMTFEbelScore")] = ScoreText(mtf->EbelScore());
        v.Texts[QStringLiteral("edtMTFCCTScore")] = ScoreText(mtf->CCTScore());
    } else if (auto *em = dynamic_cast<TEMQuestion *>(text)) {
        v.Indexes[QStringLiteral("cbxEMItemNumbering")] = em->ItemNumbering();
        v.Texts[QStringLiteral("edtEMItemSeparator")] = em->ItemSeparator();
        // The second bit of the layout places the options on a picture; the other bits are none of
        // this box's concern.
        v.Checks[QStringLiteral("chkOptionsOnPicture")] = (em->Layout() & 2) != 0;
        v.Indexes[QStringLiteral("seOptions")] = int(em->Options().size());
        // Controls are counted from 1, so the first option goes to redOption1.
        for (int n = 0; n < int(em->Options().size()); ++n)
            v.Rich[QStringLiteral("redOption") + QString::number(n + 1)] = em->Options()[std::size_t(n)]->Text();
    } else if (auto *essay = dynamic_cast<TEssayQuestion *>(text)) {
        v.Indexes[QStringLiteral("cbxEssayItemNumbering")] = essay->ItemNumbering();
        v.Texts[QStringLiteral("edtEssayItemSeparator")] = essay->ItemSeparator();
        // The fall-back values used here must be those in StoreFixed, otherwise an inherited score
        // would not be recognised there and would be stored as the question's own.
        float m = essay->GetMaxScore(), p = essay->PassMark();
        v.Texts[QStringLiteral("edtEssayMaxScore")] = LoadBankScore(m, essay->DefaultMaxScore(bank));
        v.Texts[QStringLiteral("edtEssayPassMark")] = LoadBankScore(p, bank.VoidScore);
        essay->SetMaxScore(m);
        essay->SetPassMark(p);
        v.Texts[QStringLiteral("edtEssayEbelScore")] = ScoreText(essay->EbelScore());
        v.Texts[QStringLiteral("edtEssayCCTScore")] = ScoreText(essay->CCTScore());
    } else if (auto *swa = dynamic_cast<TSWAQuestion *>(text)) {
        // Shares the essay's controls, but its maximum falls back to another bank value, the same
        // one as in StoreFixed.
        float m = swa->GetMaxScore(), p = swa->PassMark();
        v.Texts[QStringLiteral("edtEssayMaxScore")] = LoadBankScore(m, bank.IncorrectScore);
        v.Texts[QStringLiteral("edtEssayPassMark")] = LoadBankScore(p, bank.VoidScore);
        swa->SetMaxScore(m);
        swa->SetPassMark(p);
        v.Texts[QStringLiteral("edtEssayEbelScore")] = ScoreText(swa->EbelScore());
        v.Texts[QStringLiteral("edtEssayCCTScore")] = ScoreText(swa->CCTScore());
    } else if (auto *stn = dynamic_cast<TOSCEStation *>(text)) {
        v.Indexes[QStringLiteral("cbxOSCEStationStyle")] = stn->StnStyle();
        v.Indexes[QStringLiteral("cbxOSCEQnNumbering")] = stn->ItemNumbering();
        v.Texts[QStringLiteral("edtOSCEQnSeparator")] = stn->ItemSeparator();
        v.Indexes[QStringLiteral("cbxOSCERespNumbering")] = stn->ResponseNumbering();
        v.Texts[QStringLiteral("edtOSCERespSeparator")] = stn->ResponseSeparator();
        // Station scores do not take a bank value: the edits show what the getters give, and the
        // question is left as it is.
        v.Texts[QStringLiteral("edtOSCEMaxScore")] = ScoreText(stn->GetMaxScore());
        v.Texts[QStringLiteral("edtOSCEWeightedScore")] = ScoreText(stn->WeightedScore());
        v.Texts[QStringLiteral("edtOSCEPassMark")] = ScoreText(stn->PassMark());
        v.Texts[QStringLiteral("edtOSCEEbelScore")] = ScoreText(stn->EbelScore());
        v.Texts[QStringLiteral("edtOSCECCTScore")] = ScoreText(stn->CCTScore());
        v.Checks[QStringLiteral("chkOSCEUsesGrade")] = stn->PassMarkUsesGrade();
        v.Checks[QStringLiteral("chkOSCEDoubleStation")] = stn->DoubleStn();
    }

    // Comments, Links, Review, Materials, Flags
    v.Texts[QStringLiteral("memComments")] = q.Comments();
    // Line ends are made uniform before the split, on a copy since replace works in place. An
    // empty text gives no lines, where split would give one empty line.
    v.Lists[QStringLiteral("memDocuments")] =
        q.Documents().isEmpty()
            ? QStringList()
            : QString(q.Documents()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    LoadCategoryList(ToStrings(q.Categories()), v.Lists[QStringLiteral("lbxCategories")],
                     v.Data[QStringLiteral("lbxCategories")]);
    v.Lists[QStringLiteral("lbxKeywords")] = ToStrings(q.Keywords());
    v.Lists[QStringLiteral("lbxLinked")] = ToStrings(q.Linked());
    v.Lists[QStringLiteral("lbxRelated")] = ToStrings(q.Related());
    v.Texts[QStringLiteral("memWriterCode")] = q.WriterCode();
    v.Texts[QStringLiteral("memAccessNo")] = q.AccessNo();
    v.Texts[QStringLiteral("memStage2Ref")] = q.Stage2Ref();
    v.Texts[QStringLiteral("memProofReadingQA")] = q.ProofReadingQA();
    v.Texts[QStringLiteral("memSyllabusQA")] = q.SyllabusQA();
    v.Texts[QStringLiteral("memStructuralQA")] = q.StructuralQA();
    v.Texts[QStringLiteral("memPersonnel")] = q.Personnel();
    v.Texts[QStringLiteral("memEquipment")] = q.Equipment();
    // FlagBoxes wants a height to fill in, which is of no use here. What matters is that
    // StoreFixed asks for the same boxes, so that the names agree.
    int height = 0;
    for (const TFlagBox &box : FlagBoxes(Defaults->Flags, height))
        v.Checks[box.Name] = q.GetFlag(box.Flag);
}

void TQuestionEditLogic::StoreFixed(const TEditorValues &v)
{
    // The reverse of LoadFixed, with the same controls. It changes the question in memory; text
    // that reads as before keeps the old value, so unset fields stay unset.
    TQuestion &q = fQuestion;
    // Properties
    const QString title = v.Text(QStringLiteral("edtQnTitle"));
    // A title still reading "New" and the question label was not changed by the user, so the first
    // line of the text takes its place. StoreSheet remembers that line when it stores the
    // question's sheet; if it is blank the title stays.
    if (Defaults->QuestionTitle && title == QStringLiteral("New ") + Defaults->QuestionLabel &&
        !fFirstLine.trimmed().isEmpty())
        q.SetTitle(fFirstLine);
    else
        q.SetTitle(Kept(q.Title(), title));
    q.SetSynopsis(Kept(q.Synopsis(), v.Text(QStringLiteral("memSynopsis"))));
    // In list mode the single-value fields are hidden: they keep what they held.
    if (!Defaults->ObjectivesTable) {
        q.SetCourse(Kept(q.Course(), v.Text(QStringLiteral("cbxCourse"))));
        q.SetSkill(Kept(q.Skill(), v.Text(QStringLiteral("cbxSkill"))));
        q.SetSubject(Kept(q.Subject(), v.Text(QStringLiteral("cbxSubject"))));
        q.SetObjective(Kept(q.Objective(), v.Text(QStringLiteral("cbxObjective"))));
    }
    q.SetCrossRef(Kept(q.CrossRef(), v.Text(QStringLiteral("memCrossRef"))));
    const QStringList statuses = v.Lists.value(QStringLiteral("edtStatus"));
    const int statusIndex = v.Index(QStringLiteral("edtStatus"));
    // No status shown (none configured, or an unknown number) keeps the number the question has.
    if (statusIndex >= 0 && statusIndex < statuses.size())
        q.SetUserStatusString(statuses[statusIndex]);
    q.SetStatus(v.Checked(QStringLiteral("chkQnOmit")) ? qstOmit : qstActive);
    q.SetExportStatus(v.Checked(QStringLiteral("chkExport")) ? xstExported : xstNone);
    q.SetExamStatus(v.Checked(QStringLiteral("chkExam")) ? estSelected : estNone);

    // Style page
    bool ok = false;
    const int time = v.Text(QStringLiteral("edtTime")).toInt(&ok);
    // A time that is empty or no whole number is stored as 0.
    q.SetQnTime(ok ? time : 0);
    // Must be the same bank values as in LoadFixed, since a score equal to the bank's is turned
    // back into an unset one.
    const TQuestionBankDefaults bank = fBank ? QuestionBankDefaults(*fBank) : TQuestionBankDefaults();
    auto t = [&](const char *name) { return v.Text(QString::fromLatin1(name)); };
    TBaseQuestion *text = SettingsText();
    const int language = SettingsLanguage();
    if (auto *sca = dynamic_cast<TSCAQuestion *>(text)) {
        sca->SetItemNumbering(ItemNumberStyle(v));
        // The answer is read in the numbering of the combo box. With another numbering chosen, the
        // typed text has to match that one or the answer becomes 0.
        sca->SetAnswer(AnswerFromText(t("edtAnswer"), language, v));
        sca->SetItemSeparator(Kept(sca->ItemSeparator(), t("edtSCAItemSeparator")));
        sca->SetCorrect(StoreBankScore(t("edtCorrect"), sca->Correct(), bank.CorrectScore));
        sca->SetIncorrect(StoreBankScore(t("edtIncorrect"), sca->Incorrect(), bank.IncorrectScore));
        sca->SetVoid(StoreBankScore(t("edtVoid"), sca->Void(), bank.VoidScore));
        sca->SetPassMark(StorePlainScore(t("edtPassMark"), sca->PassMark()));
        sca->SetEbelScore(StorePlainScore(t("edtSCAEbelScore"), sca->EbelScore()));
        sca->SetCCTScore(StorePlainScore(t("edtSCACCTScore"), sca->CCTScore()));
        const bool hotspots = v.Checked(QStringLiteral("chkSCAHotspots"));
        sca->SetHotspots(hotspots);
        // The box is ticked on loading when an item has a hotspot, so unticking it has to reset
        // the rectangle of those items and not just the flag on the question.
        if (!hotspots)
            for (int n = 0; n < int(sca->Items().size()); ++n)
                if (auto *item = dynamic_cast<TSCAItem *>(sca->GetItem(n)); item && item->HasHotspot())
                    item->SetHotspot(QRect(QPoint(0, 0), QPoint(0, 0)));
    } else if (auto *stf = dynamic_cast<TSTFQuestion *>(text)) {
        stf->SetCorrect(StoreBankScore(t("edtSTFCorrect"), stf->Correct(), bank.CorrectScore));
        stf->SetIncorrect(StoreBankScore(t("edtSTFIncorrect"), stf->Incorrect(), bank.IncorrectScore));
        stf->SetVoid(StoreBankScore(t("edtSTFVoid"), stf->Void(), bank.VoidScore));
        stf->SetPassMark(StorePlainScore(t("edtSTFPassMark"), stf->PassMark()));
        stf->SetEbelScore(StorePlainScore(t("edtSTFEbelScore"), stf->EbelScore()));
        stf->SetCCTScore(StorePlainScore(t("edtSTFCCTScore"), stf->CCTScore()));
        // Neither button on is stored as -1, no answer, apart from 0 for false and 1 for true.
        stf->SetAnswer(v.Checked(QStringLiteral("rbSTFFalse")) ? 0 : v.Checked(QStringLiteral("rbSTFTrue")) ? 1 : -1);
    } else if (auto *mtf = dynamic_cast<TMTFQuestion *>(text)) {
        mtf->SetItemNumbering(ItemNumberStyle(v));
        mtf->SetItemSeparator(Kept(mtf->ItemSeparator(), t("edtMTFItemSeparator")));
        mtf->SetCorrect(StoreBankScore(t("edtMTFCorrect"), mtf->Correct(), bank.CorrectScore));
        mtf->SetIncorrect(StoreBankScore(t("edtMTFIncorrect"), mtf->Incorrect(), bank.IncorrectScore));
        mtf->SetVoid(StoreBankScore(t("edtMTFVoid"), mtf->Void(), bank.VoidScore));
        mtf->SetPassMark(StorePlainScore(t("edtMTFPassMark"), mtf->PassMark()));
        mtf->SetEbelScore(StorePlainScore(t("edtMTFEbelScore"), mtf->EbelScore()));
        mtf->SetCCTScore(StorePlainScore(t("edtMTFCCTScore"), mtf->CCTScore()));
    } else if (auto *em = dynamic_cast<TEMQuestion *>(text)) {
        // The text's item numbering holds the numbering of the options in this style, as in
        // LoadFixed.
        em->SetItemNumbering(OptionNumberStyle(v));
        em->SetItemSeparator(Kept(em->ItemSeparator(), t("edtEMItemSeparator")));
        // Setting the bit leaves the rest of the layout alone: 1 becomes 3, and clearing it gives
        // 1 again. With options on the picture their texts are not stored, so the old ones are
        // kept.
        if (v.Checked(QStringLiteral("chkOptionsOnPicture"))) {
            em->SetLayout(em->Layout() | 2);
        } else {
            em->SetLayout(em->Layout() & ~2);
            for (int n = 0; n < int(em->Options().size()); ++n) {
                const QString name = QStringLiteral("redOption") + QString::number(n + 1);
                // An option without a value in the record keeps its text; storing a missing value
                // would empty it.
                if (v.Rich.contains(name))
                    em->Options()[std::size_t(n)]->SetText(v.Rich.value(name));
            }
        }
    } else if (auto *essay = dynamic_cast<TEssayQuestion *>(text)) {
        essay->SetItemNumbering(ItemNumberStyle(v));
        essay->SetItemSeparator(Kept(essay->ItemSeparator(), t("edtEssayItemSeparator")));
        // The default is asked of the text itself, as on loading, since it is worked out from the
        // bank's settings and not simply one of them.
        essay->SetMaxScore(StoreBankScore(t("edtEssayMaxScore"), essay->GetMaxScore(), essay->DefaultMaxScore(bank)));
        essay->SetPassMark(StoreBankScore(t("edtEssayPassMark"), essay->PassMark(), bank.VoidScore));
        essay->SetEbelScore(StorePlainScore(t("edtEssayEbelScore"), essay->EbelScore()));
        essay->SetCCTScore(StorePlainScore(t("edtEssayCCTScore"), essay->CCTScore()));
    } else if (auto *swa = dynamic_cast<TSWAQuestion *>(text)) {
        swa->SetMaxScore(StoreBankScore(t("edtEssayMaxScore"), swa->GetMaxScore(), bank.IncorrectScore));
        swa->SetPassMark(StoreBankScore(t("edtEssayPassMark"), swa->PassMark(), bank.VoidScore));
        swa->SetEbelScore(StorePlainScore(t("edtEssayEbelScore"), swa->EbelScore()));
        swa->SetCCTScore(StorePlainScore(t("edtEssayCCTScore"), swa->CCTScore()));
    } else if (auto *stn = dynamic_cast<TOSCEStation *>(text)) {
        stn->SetStnStyle(TOSCEStnStyle(std::max(0, v.Index(QStringLiteral("cbxOSCEStationStyle"), 0))));
        stn->SetItemNumbering(ItemNumberStyle(v));
        stn->SetItemSeparator(Kept(stn->ItemSeparator(), t("edtOSCEQnSeparator")));
        stn->SetResponseNumbering(TNumberStyle(std::max(0, v.Index(QStringLiteral("cbxOSCERespNumbering"), 0))));
        stn->SetResponseSeparator(Kept(stn->ResponseSeparator(), t("edtOSCERespSeparator")));
        // The current value comes from the station's detail and may be unset, while the shown one
        // comes from the getter that reads an unset maximum as 0. For the scores below both are
        // the same.
        stn->SetMaxScore(StoreStationScore(t("edtOSCEMaxScore"), stn->StationDetail()->MaxScore(), stn->GetMaxScore()));
        stn->SetWeightedScore(StoreStationScore(t("edtOSCEWeightedScore"), stn->WeightedScore(), stn->WeightedScore()));
        stn->SetPassMark(StoreStationScore(t("edtOSCEPassMark"), stn->PassMark(), stn->PassMark()));
        stn->SetEbelScore(StoreStationScore(t("edtOSCEEbelScore"), stn->EbelScore(), stn->EbelScore()));
        stn->SetCCTScore(StoreStationScore(t("edtOSCECCTScore"), stn->CCTScore(), stn->CCTScore()));
        stn->SetPassMarkUsesGrade(v.Checked(QStringLiteral("chkOSCEUsesGrade")));
        stn->SetDoubleStn(v.Checked(QStringLiteral("chkOSCEDoubleStation")));
    }

    // Comments, Links, Review, Materials, Flags
    q.SetComments(Kept(q.Comments(), v.Text(QStringLiteral("memComments"))));
    // Puts the lines together again with the line ends that LoadFixed took out, so an untouched
    // text equals the stored one where it used these line ends throughout.
    q.SetDocuments(Kept(q.Documents(), v.Lists.value(QStringLiteral("memDocuments")).join(QStringLiteral("\r\n"))));
    // Rebuilt from the numbers that go with the list's rows, not from the descriptions shown.
    q.Categories().Clear();
    for (int number : v.Data.value(QStringLiteral("lbxCategories")))
        q.Categories().Add(QString::number(number));
    FromStrings(q.Keywords(), v.Lists.value(QStringLiteral("lbxKeywords")));
    FromStrings(q.Linked(), v.Lists.value(QStringLiteral("lbxLinked")));
    FromStrings(q.Related(), v.Lists.value(QStringLiteral("lbxRelated")));
    q.SetWriterCode(Kept(q.WriterCode(), v.Text(QStringLiteral("memWriterCode"))));
    q.SetAccessNo(Kept(q.AccessNo(), v.Text(QStringLiteral("memAccessNo"))));
    q.SetStage2Ref(Kept(q.Stage2Ref(), v.Text(QStringLiteral("memStage2Ref"))));
    q.SetProofReadingQA(Kept(q.ProofReadingQA(), v.Text(QStringLiteral("memProofReadingQA"))));
    q.SetSyllabusQA(Kept(q.SyllabusQA(), v.Text(QStringLiteral("memSyllabusQA"))));
    q.SetStructuralQA(Kept(q.StructuralQA(), v.Text(QStringLiteral("memStructuralQA"))));
    q.SetPersonnel(Kept(q.Personnel(), v.Text(QStringLiteral("memPersonnel"))));
    q.SetEquipment(Kept(q.Equipment(), v.Text(QStringLiteral("memEquipment"))));
    // Walks the same boxes as LoadFixed and stores their state flag by flag.
    int height = 0;
    for (const TFlagBox &box : FlagBoxes(Defaults->Flags, height))
        q.SetFlag(box.Flag, v.Checked(box.Name));
}

// --- the Question page and item pages ---

void TQuestionEditLogic::LoadSheet(int language, int tag, TEditorValues &v)
{
    // Fills the record for one sheet: a tag of 0 or less is the question's own text, tag n is item
    // n - 1. A text or item that does not exist leaves the record as it was.
    TBaseQuestion *text = Text(language);
    if (!text)
        return;
    const TQuestionStyle style = Style();
    if (tag <= 0) {
        v.Rich[kQuestion] = text->Text();
        if (auto *swa = dynamic_cast<TSWAQuestion *>(text))
            v.Rich[kPos] = swa->Answer();
        // Written after the model answer and into the same field, so the style test is what keeps
        // feedback from replacing that answer.
        if (Defaults->ShowFeedback && !StyleUsesModelAnswer(style)) {
            v.Rich[kPos] = text->Feedback();
            v.Rich[kNeg] = text->NegFeedback();
        }
        return;
    }
    TCustomItem *item = text->GetItem(tag - 1);
    if (!item)
        return;
    LoadItem(item, language, v);
}

void TQuestionEditLogic::LoadItem(TCustomItem *item, int language, TEditorValues &v)
{
    const TQuestionStyle style = Style();
    // Depends on the check box loaded by LoadFixed. With hotspots on, the item's text goes to the
    // picture control and the text field's entry is left untouched.
    const bool hotspots = style == qsSingleCA && v.Checked(QStringLiteral("chkSCAHotspots"));
    if (hotspots)
        v.Rich[QStringLiteral("imgHotspot")] = item->Text();
    else
        v.Rich[kQuestion] = item->Text();
    if (auto *mtf = dynamic_cast<TMTFItem *>(item)) {
        // As with a single true or false answer, a value other than 1 and 0 leaves both buttons
        // off, and CheckSheet then reports it.
        v.Checks[QStringLiteral("rbTrue")] = mtf->Answer() == 1;
        v.Checks[QStringLiteral("rbFalse")] = mtf->Answer() == 0;
        v.Checks[QStringLiteral("chkMTFOmit")] = mtf->Status() == isOmit;
    } else if (auto *em = dynamic_cast<TEMItem *>(item)) {
        v.Checks[QStringLiteral("rbEMMultipleCorrect")] = em->Multiple();
        v.Checks[QStringLiteral("rbEMSingleCorrect")] = !em->Multiple();
        // With several correct answers a single letter or number means nothing, so the edit is
        // empty and StoreItem does not read it.
        v.Texts[QStringLiteral("edtEMItemAnswer")] = em->Multiple() ? QString() : OptionNumberText(em->Answer(), v);
        v.Lists[QStringLiteral("lbxItemKeywords")] = ToStrings(em->Keywords());
        LoadCategoryList(ToStrings(em->Categories()), v.Lists[QStringLiteral("lbxItemCategories")],
                         v.Data[QStringLiteral("lbxItemCategories")]);
    } else if (auto *part = dynamic_cast<TEssayItem *>(item)) {
        v.Rich[kPos] = part->Answer();
        float score = part->Score();
        // A part without a score of its own takes the bank's score for a correct answer. The value
        // is written back below, as StoreItem compares the edit with it.
        const float bankCorrect = fBank ? fBank->CorrectScore() : TQuestionBankDefaults().CorrectScore;
        v.Texts[QStringLiteral("edtMarks")] = LoadBankScore(score, bankCorrect);
        part->SetScore(score);
    } else if (auto *osce = dynamic_cast<TCustomOSCEItem *>(item)) {
        v.Indexes[QStringLiteral("speResponses")] = int(osce->Responses().size());
        // Item, then station, then bank: the effective border shows on the buttons.
        const auto *station = dynamic_cast<const TOSCEStation *>(Text(language));
        // Border, width and line are resolved separately. With item and station on default and the
        // bank on rbsAll the border is rbsAll; a station set to rbsEach would stop the search
        // before the bank.
        TResponseBorderStyle border = osce->RespBorderStyle();
        TBorderLineWidth width = osce->RespBorderWidth();
        TBorderLine line = osce->RespBorderLine();
        if (border == rbsDefault && station)
            border = station->ResponseBorder();
        if (border == rbsDefault && fBank)
            border = fBank->ResponseBorder();
        if (width == blwDefault && station)
            width = station->ResponseBorderWidth();
        if (width == blwDefault && fBank)
            width = fBank->RespBorderWidth();
        if (line == blDefault && station)
            line = station->ResponseBorderLine();
        if (line == blDefault && fBank)
            line = fBank->RespBorderLine();
        // The item now holds the effective values instead of the default markers. StoreItem has to
        // run afterwards to bring back the markers where the value is an inherited one.
        osce->SetRespBorderStyle(border);
        osce->SetRespBorderWidth(width);
        osce->SetRespBorderLine(line);
        v.Checks[QStringLiteral("rbNone")] = border == rbsNone;
        v.Checks[QStringLiteral("rbAll")] = border == rbsAll;
        v.Checks[QStringLiteral("rbEach")] = border == rbsEach;
        v.Checks[QStringLiteral("rbUnderline")] = border == rbsBottom;
        v.Checks[QStringLiteral("btnHairline")] = width == blwHairline;
        v.Checks[QStringLiteral("btnThin")] = width == blwThin;
        v.Checks[QStringLiteral("btnMedium")] = width == blwMedium;
        v.Checks[QStringLiteral("btnThick")] = width == blwThick;
        v.Checks[QStringLiteral("btnContinuous")] = line == blContinuous;
        v.Checks[QStringLiteral("btnDash")] = line == blDash;
        v.Checks[QStringLiteral("btnDot")] = line == blDot;
    }
    // Feedback on items depends on a setting and on the style; StoreItem has the same condition,
    // so feedback that was not shown is not changed either.
    if (Defaults->ShowFeedback && StyleHasItemFeedback(style)) {
        v.Rich[kPos] = item->Feedback();
        v.Rich[kNeg] = item->NegFeedback();
    }
}

void TQuestionEditLogic::StoreSheet(int language, int tag, const TEditorValues &v)
{
    // The reverse of LoadSheet with the same meaning of the tag. A rich text is stored when the
    // record holds its key, so a field left out of the record keeps its stored value.
    TBaseQuestion *text = Text(language);
    if (!text)
        return;
    const TQuestionStyle style = Style();
    if (tag <= 0) {
        if (v.Rich.contains(kQuestion)) {
            text->SetText(v.Rich.value(kQuestion));
            // Kept for StoreFixed, which may use it as the title. With several sheets the one
            // stored last gives the line.
            fFirstLine = FirstLineOf(text->Text());
        }
        // The field for positive feedback is read as feedback here or as the model answer below,
        // depending on the style and class.
        if (Defaults->ShowFeedback && !StyleUsesModelAnswer(style)) {
            if (v.Rich.contains(kPos))
                text->SetFeedback(v.Rich.value(kPos));
            if (v.Rich.contains(kNeg))
                text->SetNegFeedback(v.Rich.value(kNeg));
        }
        if (auto *swa = dynamic_cast<TSWAQuestion *>(text); swa && v.Rich.contains(kPos))
            swa->SetAnswer(v.Rich.value(kPos));
        return;
    }
    if (TCustomItem *item = text->GetItem(tag - 1))
        StoreItem(item, language, v);
}

void TQuestionEditLogic::StoreItem(TCustomItem *item, int language, const TEditorValues &v)
{
    const TQuestionStyle style = Style();
    // Has to see the same state of the box as LoadItem did, or the text would be taken from the
    // other control.
    const bool hotspots = style == qsSingleCA && v.Checked(QStringLiteral("chkSCAHotspots"));
    if (hotspots) {
        if (v.Rich.contains(QStringLiteral("imgHotspot")))
            item->SetText(v.Rich.value(QStringLiteral("imgHotspot")));
    } else if (v.Rich.contains(kQuestion)) {
        item->SetText(v.Rich.value(kQuestion));
    }
    if (auto *mtf = dynamic_cast<TMTFItem *>(item)) {
        mtf->SetAnswer(v.Checked(QStringLiteral("rbTrue")) ? 1 : v.Checked(QStringLiteral("rbFalse")) ? 0 : -1);
        mtf->SetStatus(v.Checked(QStringLiteral("chkMTFOmit")) ? isOmit : isNone);
    } else if (auto *em = dynamic_cast<TEMItem *>(item)) {
        QList<int> numbers = v.Data.value(QStringLiteral("lbxItemCategories"));
        // Emptied and filled again from the numbers of the rows, so removed and reordered rows are
        // followed.
        em->Categories().Clear();
        for (int number : numbers)
            em->Categories().Add(QString::number(number));
        FromStrings(em->Keywords(), v.Lists.value(QStringLiteral("lbxItemKeywords")));
        // Set before the answer, which is stored for a single correct answer alone; with several,
        // the item's earlier answer stays.
        em->SetMultiple(v.Checked(QStringLiteral("rbEMMultipleCorrect")));
        if (!em->Multiple())
            em->SetAnswer(AnswerFromText(v.Text(QStringLiteral("edtEMItemAnswer")), language, v));
    } else if (auto *part = dynamic_cast<TEssayItem *>(item)) {
        if (v.Rich.contains(kPos))
            part->SetAnswer(v.Rich.value(kPos));
        // The same bank score as in LoadItem, so a mark equal to it goes back to unset.
        const float bankCorrect = fBank ? fBank->CorrectScore() : TQuestionBankDefaults().CorrectScore;
        part->SetScore(StoreBankScore(v.Text(QStringLiteral("edtMarks")), part->Score(), bankCorrect));
    } else if (auto *osce = dynamic_cast<TCustomOSCEItem *>(item)) {
        // With no border button on, the border goes back to inherited. Width and line start from
        // the item's present values instead and stay as they are when none of their buttons is on.
        TResponseBorderStyle border = rbsDefault;
        if (v.Checked(QStringLiteral("rbEach")))
            border = rbsEach;
        else if (v.Checked(QStringLiteral("rbAll")))
            border = rbsAll;
        else if (v.Checked(QStringLiteral("rbNone")))
            border = rbsNone;
        else if (v.Checked(QStringLiteral("rbUnderline")))
            border = rbsBottom;
        TBorderLineWidth width = osce->RespBorderWidth();
        if (v.Checked(QStringLiteral("btnHairline")))
            width = blwHairline;
        else if (v.Checked(QStringLiteral("btnThin")))
            width = blwThin;
        else if (v.Checked(QStringLiteral("btnMedium")))
            width = blwMedium;
        else if (v.Checked(QStringLiteral("btnThick")))
            width = blwThick;
        TBorderLine line = osce->RespBorderLine();
        if (v.Checked(QStringLiteral("btnContinuous")))
            line = blContinuous;
        else if (v.Checked(QStringLiteral("btnDot")))
            line = blDot;
        else if (v.Checked(QStringLiteral("btnDash")))
            line = blDash;
        // A value equal to what the item would inherit goes back to the marker, so later changes of the
        // station's (or the bank's) setting reach the item.
        const auto *station = dynamic_cast<const TOSCEStation *>(Text(language));
        // What the item would get without a setting of its own: the station's value, or the bank's
        // when the station has the marker. With the station on default and the bank on blwMedium
        // an item set to blwMedium goes back to blwDefault.
        auto inherited = [&](auto stationValue, auto bankValue, auto marker) {
            return stationValue == marker ? bankValue : stationValue;
        };
        // Without a station there is nothing to compare with, and the chosen values are stored as
        // the item's own.
        if (station) {
            if (border ==
                inherited(station->ResponseBorder(), fBank ? fBank->ResponseBorder() : rbsDefault, rbsDefault))
                border = rbsDefault;
            if (width ==
                inherited(station->ResponseBorderWidth(), fBank ? fBank->RespBorderWidth() : blwDefault, blwDefault))
                width = blwDefault;
            if (line ==
                inherited(station->ResponseBorderLine(), fBank ? fBank->RespBorderLine() : blDefault, blDefault))
                line = blDefault;
        }
        osce->SetRespBorderStyle(border);
        osce->SetRespBorderWidth(width);
        osce->SetRespBorderLine(line);
    }
    if (Defaults->ShowFeedback && StyleHasItemFeedback(style)) {
        if (v.Rich.contains(kPos))
            item->SetFeedback(v.Rich.value(kPos));
        if (v.Rich.contains(kNeg))
            item->SetNegFeedback(v.Rich.value(kNeg));
    }
}

// --- OK ---

std::optional<TValidationFailure> TQuestionEditLogic::CheckSheet(int tag, const QString &pageCaption, bool textEmpty,
                                                                 const TEditorValues &v) const
{
    // Checks one sheet before it is accepted and returns the first failure with the control or
    // page to show. The caller says whether the text is empty; nothing is changed here.
    const TQuestionStyle style = Style();
    const bool hotspots = style == qsSingleCA && v.Checked(QStringLiteral("chkSCAHotspots"));
    // An item shown as a picture need not have text, and a setting can switch this check off for
    // the others.
    if (textEmpty && !hotspots && !Defaults->IgnoreEmptyText)
        return TValidationFailure{pageCaption + QStringLiteral(" Text Missing."), kQuestion};
    // The answer belongs to items, so the question's own sheet, tag 0, is left out. One of the two
    // buttons has to be on.
    if (tag > 0 && style == qsMultipleTF && !v.Checked(QStringLiteral("rbTrue")) &&
        !v.Checked(QStringLiteral("rbFalse")))
        return TValidationFailure{pageCaption + QLatin1Char(' ') + Defaults->CorrectLabel + QStringLiteral(" Missing."),
                                  QStringLiteral("tbsMTFItem")};
    // An item with several correct answers has no single answer to ask for. This test looks for an
    // empty edit, not for an answer within the options.
    if (tag > 0 && style == qsExtended && v.Checked(QStringLiteral("rbEMSingleCorrect")) &&
        v.Text(QStringLiteral("edtEMItemAnswer")).isEmpty())
        return TValidationFailure{pageCaption + QLatin1Char(' ') + Defaults->CorrectLabel + QStringLiteral(" Missing."),
                                  QStringLiteral("edtEMItemAnswer")};
    return std::nullopt;
}

std::optional<TValidationFailure> TQuestionEditLogic::CheckStyle(const TEditorValues &v, int language) const
{
    // Checks what the style page has to supply. Styles that keep their answers on the items, or
    // have none to check, pass.
    switch (Style()) {
    case qsSingleCA:
        // A result of 0 covers an answer beyond the last item as well as a missing one. The
        // language given decides how many items there are.
        if (AnswerFromText(v.Text(QStringLiteral("edtAnswer")), language, v) == 0)
            return TValidationFailure{Defaults->CorrectLabel + QStringLiteral(" Missing."),
                                      QStringLiteral("edtAnswer")};
        break;
    case qsSingleTF:
        if (!v.Checked(QStringLiteral("rbSTFTrue")) && !v.Checked(QStringLiteral("rbSTFFalse")))
            return TValidationFailure{Defaults->CorrectLabel + QStringLiteral(" Missing."),
                                      QStringLiteral("rbSTFTrue")};
        break;
    case qsExtended:
        // An extended-matching question needs at least one option; a missing count is taken as 0
        // and fails.
        if (v.Index(QStringLiteral("seOptions"), 0) <= 0)
            return TValidationFailure{Defaults->OptionLabel + QStringLiteral("s Missing."),
                                      QStringLiteral("tbsOptions")};
        break;
    default:
        break;
    }
    return std::nullopt;
}

std::optional<TValidationFailure> TQuestionEditLogic::CheckOptionText(int option, bool textEmpty,
                                                                      const TEditorValues &v) const
{
    // Options count from 1 here, so option 3 is reported with its number in the chosen style and
    // leads to redOption3. Options placed on the picture need no text.
    if (Style() != qsExtended || v.Checked(QStringLiteral("chkOptionsOnPicture")) || !textEmpty)
        return std::nullopt;
    return TValidationFailure{Defaults->OptionLabel + QLatin1Char(' ') + OptionNumberText(option, v) +
                                  QStringLiteral(" Text Missing."),
                              QStringLiteral("redOption") + QString::number(option)};
}

// Adds the question's course, skill, subject and objective to the bank's choices for later
// questions. It reads them from the question, so StoreFixed has to come first.
void TQuestionEditLogic::ExtendBankLists()
{
    if (!fBank || Defaults->ObjectivesTable || !Defaults->DropDownLists)
        return;
    auto extend = [](TStringList &list, const QString &value) {
        // Blank values are left out. The comparison is exact, so "Heart" and "heart" become two
        // entries, and a value is added with the blanks around it.
        if (!value.trimmed().isEmpty() && ExactIndex(list, value) < 0)
            list.Add(value);
    };
    extend(fBank->CourseList(), fQuestion.Course());
    extend(fBank->SkillList(), fQuestion.Skill());
    extend(fBank->SubjectList(), fQuestion.Subject());
    extend(fBank->ObjectiveList(), fQuestion.Objective());
}
