/*
 * Carries a question's contents between the model and a set of values keyed by editor control
 * name, and decides what may be edited and what still has to be filled in. Loading fills the fixed
 * pages first and then the question and item sheets, because the sheets read the hotspot box that
 * belongs to the style values. Storing runs the other way: the question sheet goes before the
 * fixed pages, since its first line may become the title. What depends on the question style is
 * handed to the text or item, which calls back through a small context object bound to one
 * language. The damaged-value methods map stored fields that could not be read to the controls
 * that would show them.
 */
#include "bankui/editor/Logic.h"

#include "bankui/editor/Layout.h"
#include "data/Defaults.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "model/Bank.h"
#include "model/Category.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"
#include "model/StyleVisitor.h"
#include "richtext/RichDocument.h"
#include "util/StringUtils.h"
#include "util/SysUtils.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <cmath>

namespace
{

// The options are hotspots on the question's picture: the style has them and its box is checked.
bool HotspotsChecked(TQuestionStyle style, const TEditorValues &v)
{
    // The box alone does not decide: a tick left in the values is ignored when the current style
    // has no hotspots.
    return QuestionStyleTraits(style).Hotspots && v.Checked(QStringLiteral("chkSCAHotspots"));
}

// Loading, storing and the damaged-field mapping share these keys. A key that differed between
// them would make a store find nothing to write.
const QString kQuestion = QStringLiteral("redQuestion");
const QString kPos = QStringLiteral("redPosFeedback");
const QString kNeg = QStringLiteral("redNegFeedback");

QString FirstLineOf(const QByteArray &stream)
{
    // The stream holds formatted text, so it has to be parsed into a temporary document before its
    // first line can be read.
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

} // namespace

// Tests in rising order of cost: no bytes at all, then no text after parsing, then no picture. The
// text is not trimmed, so a single blank already counts as content.
bool RichStreamIsEmpty(const QByteArray &stream)
{
    if (stream.isEmpty())
        return true;
    TRichDocument doc;
    doc.LoadFromStream(stream);
    if (!doc.Text().isEmpty())
        return false;
    // A document without text can still consist of a picture, which sits in a fragment with an
    // image format. Without this walk over the blocks a picture-only text would be reported as
    // missing.
    for (QTextBlock block = doc.Document().begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                return false;
    return true;
}

// Gives a text or item the answers it needs while loading or storing its own controls, with the
// language fixed at construction. It holds a reference to the logic and is created as a temporary
// for a single call, so the callee must not keep it.
class TQuestionEditLogic::TContext final : public TEditorContext
{
public:
    TContext(const TQuestionEditLogic &logic, int language) : fLogic(logic), fLanguage(language) {}
    TQuestionBankDefaults BankDefaults() const override
    {
        // Without a bank the defaults are those of a freshly constructed object, so callers need
        // no null check here, unlike with Bank().
        return fLogic.fBank ? QuestionBankDefaults(*fLogic.fBank) : TQuestionBankDefaults();
    }
    const TCustomBank *Bank() const override { return fLogic.fBank; }
    const TBaseQuestion *Text() const override { return fLogic.Text(fLanguage); }
    TNumberStyle ItemNumberStyle(const TEditorValues &v) const override { return fLogic.ItemNumberStyle(v); }
    TNumberStyle OptionNumberStyle(const TEditorValues &v) const override { return fLogic.OptionNumberStyle(v); }
    QString OptionNumberText(int number, const TEditorValues &v) const override
    {
        return fLogic.OptionNumberText(number, v);
    }
    int AnswerFromText(const QString &text, const TEditorValues &v) const override
    {
        // The language matters because a typed answer is limited by the number of items or options
        // in that very text.
        return fLogic.AnswerFromText(text, fLanguage, v);
    }
    void LoadCategoryList(const QStringList &numbers, QStringList &names, QList<int> &data) const override
    {
        fLogic.LoadCategoryList(numbers, names, data);
    }

private:
    const TQuestionEditLogic &fLogic;
    int fLanguage = 0;
};

TQuestionEditLogic::TQuestionEditLogic(TQuestion &question, TBank *bank) : fQuestion(question), fBank(bank)
{
    // The lookup runs when a category list is loaded, not here, and takes the bank name from the
    // question at that moment. It captures this, so it must not be called after the logic object
    // is gone.
    fCategoryLookup = [this](int number, QString &description) {
        TCategory category;
        // A category that cannot be loaded leaves the description alone and returns false, which
        // makes LoadCategoryList skip the entry.
        if (!category.LoadFromDatabase(MainConnection(), fQuestion.BankName(), number))
            return false;
        description = category.Description();
        return true;
    };
}

// The bank's default stands in just for a question without a style of its own. With neither, the
// result stays qsNone, so callers must cope with that value.
TQuestionStyle TQuestionEditLogic::Style() const
{
    if (fQuestion.Style() == qsNone && fBank)
        return fBank->DefaultQnStyle();
    return fQuestion.Style();
}

int TQuestionEditLogic::SheetCount() const
{
    // Styles with person sheets get one sheet per text, but at least one even when the question
    // has no texts yet.
    if (StyleHasPersonSheets(Style()))
        return std::max(1, int(fQuestion.Texts().size()));
    return 1;
}

// Turns a tab into an index into the question's texts. With three person sheets, tab 5 gives 2 and
// tab -1 gives 0. The inner max keeps the upper bound at 0 when there are no texts, as clamp needs
// a range that is not reversed. Other styles ignore the tab. The result can be 0 for a question
// without texts, so the text still has to be checked for null.
int TQuestionEditLogic::SheetLanguage(int tab) const
{
    const int count = int(fQuestion.Texts().size());
    if (StyleHasPersonSheets(Style()))
        return std::clamp(tab, 0, std::max(0, count - 1));
    // Other styles edit the settings' language; a question that lacks it is edited in its first text.
    const int language = Defaults->Language;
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

// Unlike SheetLanguage this does not fall back on the first text: a question lacking the settings'
// language gives nullptr, and the Style page values are then neither loaded nor stored.
TBaseQuestion *TQuestionEditLogic::SettingsText() const
{
    const int language = SettingsLanguage();
    if (language < 0 || language >= int(fQuestion.Texts().size()))
        return nullptr;
    return fQuestion.Text(language);
}

int TQuestionEditLogic::ItemCount(int language) const
{
    const TBaseQuestion *text = Text(language);
    return text ? int(text->Items().size()) : 0;
}

int TQuestionEditLogic::OptionCount(int language) const
{
    // Counts by loading the options into a scratch set of values, so the result is right as long
    // as the Options part puts exactly one Rich entry per option.
    return int(OptionTexts(language).Rich.size());
}

TEditorValues TQuestionEditLogic::OptionTexts(int language) const
{
    TEditorValues values;
    if (TBaseQuestion *text = Text(language))
        text->LoadEditorValues(TEditorPart::Options, values, TContext(*this, language));
    return values;
}

// The style's starting text is put into the items of one text, the one the first tab edits. Items
// are numbered from 1 for EditorNewItemText but indexed from 0 for GetItem. Where the style offers
// no starting text, the item stays as CreateQuestion left it.
void TQuestionEditLogic::CreateNewQuestion()
{
    if (fBank)
        fQuestion.CreateQuestion(fBank);
    else {
        TQuestionBankDefaults defaults;
        fQuestion.CreateQuestion(&defaults);
    }
    // A new question's items start as the editor starts any new item of the style.
    if (TBaseQuestion *text = Text(SheetLanguage(0)))
        for (int i = 0; i < int(text->Items().size()); ++i)
            if (const std::optional<QByteArray> stream = text->EditorNewItemText(i + 1))
                text->GetItem(i)->SetText(*stream);
}

// The lock is read from the two boxes in the values, not from the question, so LoadFixed must have
// filled them first. Unlocking is offered when one of those boxes is the cause, the caller did not
// ask for read-only and the user is an administrator.
void TQuestionEditLogic::DecideReadOnly(bool callerReadOnly, const TEditorValues &values)
{
    fLocked = values.Checked(QStringLiteral("chkExam")) || values.Checked(QStringLiteral("chkExport"));
    fCanUnlock = fLocked && !callerReadOnly && fUser && fUser->UserLevel() == ulAdministrator;
    // A question whose load failed part-way is never edited: saving it would drop what was not read.
    fReadOnly = callerReadOnly || fLocked || fQuestion.ReadOnly();
}

// --- damaged stored values ---

QString TQuestionEditLogic::DamagedControl(const TDamagedField &f, const TBaseQuestion &text, int tag,
                                           bool hotspots) const
{
    // A tag below 0 stands for the options, 0 for the question page and n for item n. An empty
    // result means that the field has no control there, which holds for a field of another
    // language and for a damaged response.
    if (f.Language != text.Language() || f.Response >= 0)
        return QString();
    // Option fields belong to the options page alone and the other fields never do. Fields count
    // from 0 and controls from 1, so Option 2 is shown in redOption3.
    if (tag < 0 || f.Option >= 0)
        return tag < 0 && f.Option >= 0 ? QStringLiteral("redOption") + QString::number(f.Option + 1) : QString();
    // The question page takes fields without an item; an item page takes those of its own item, so
    // tag 3 matches Item 2.
    if (tag == 0 ? f.Item >= 0 : f.Item != tag - 1)
        return QString();
    const TQuestionStyle style = Style();
    // With hotspots on, LoadItem shows the item's text in imgHotspot instead of redQuestion, so a
    // damaged text has to be marked there too.
    if (f.Column == QLatin1String("text"))
        return tag > 0 && hotspots ? QStringLiteral("imgHotspot") : kQuestion;
    if (f.Column == QLatin1String("image"))
        return hotspots ? QStringLiteral("imgHotspot") : QString();
    if (f.Column == QLatin1String("answer"))
        return kPos;
    // Feedback has no control on the question page of a style with a model answer, because
    // redPosFeedback holds that answer there. It has none on an item page either when the style
    // has no item feedback.
    if (f.Column == QLatin1String("feedback"))
        return (tag == 0 ? !StyleUsesModelAnswer(style) : StyleHasItemFeedback(style)) ? kPos : QString();
    if (f.Column == QLatin1String("negfeedback"))
        return kNeg;
    return QString();
}

QStringList TQuestionEditLogic::DamagedControls(int language, int tag, const TEditorValues &v) const
{
    const TBaseQuestion *text = Text(language);
    if (!text)
        return {};
    // A negative tag is raised to 0 below, so here it means the question page and not the options,
    // which have their own method.
    const bool hotspots = HotspotsChecked(Style(), v);
    QStringList names;
    // Two damaged fields can share a control, for example the text and the image of a hotspot
    // item, both shown in imgHotspot. The name is listed once.
    for (const TDamagedField &f : fQuestion.DamagedFields().Fields())
        if (const QString name = DamagedControl(f, *text, std::max(tag, 0), hotspots);
            !name.isEmpty() && !names.contains(name))
            names << name;
    return names;
}

QStringList TQuestionEditLogic::DamagedOptionControls() const
{
    // Options are edited in the text of the settings' language. The hotspot flag is passed as
    // false because DamagedControl settles option fields before it looks at the flag.
    const TBaseQuestion *text = SettingsText();
    QStringList names;
    if (text)
        for (const TDamagedField &f : fQuestion.DamagedFields().Fields())
            if (const QString name = DamagedControl(f, *text, -1, false); !name.isEmpty())
                names << name;
    return names;
}

// Drops the damage records behind a control, so that it no longer counts as damaged. Here a
// negative tag does select the options. The name must not be empty: DamagedControl gives an empty
// string for fields shown elsewhere, and those would all match.
void TQuestionEditLogic::ReplaceDamaged(int language, int tag, const QString &name, const TEditorValues &v)
{
    const TBaseQuestion *text = tag < 0 ? SettingsText() : Text(language);
    if (!text)
        return;
    const bool hotspots = HotspotsChecked(Style(), v);
    // The matches are copied first and removed afterwards, because removing inside the loop could
    // change the list being walked.
    std::vector<TDamagedField> replaced;
    for (const TDamagedField &f : fQuestion.DamagedFields().Fields())
        if (DamagedControl(f, *text, tag, hotspots) == name)
            replaced.push_back(f);
    for (const TDamagedField &f : replaced)
        fQuestion.DamagedFields().Remove(f);
}

QString TQuestionEditLogic::DamagedMessage(const TEditorValues &v) const
{
    const TDefaults &d = *Defaults;
    // A damaged style comes first: without a valid style the texts cannot be read, so a list of
    // single fields would say nothing useful. An empty result means there is nothing to report.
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
    // Builds one line per damaged field from the inside out: the column, then the response, item
    // and option it belongs to, then the sheet or language. Indexes are stored from 0 and shown
    // from 1, so Item 2 is numbered as 3 in the style chosen on the page. Fields without a control
    // of their own are listed here as well.
    for (const TDamagedField &f : damaged.Fields()) {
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
        QString line = QStringLiteral("the ") + what;
        if (f.Response >= 0)
            line += QStringLiteral(" of response %1").arg(f.Response + 1);
        if (f.Item >= 0)
            line += QStringLiteral(" of ") + d.ItemLabel + QLatin1Char(' ') + ItemNumberText(f.Item + 1, v);
        if (f.Option >= 0)
            line += QStringLiteral(" of ") + d.OptionLabel + QLatin1Char(' ') + OptionNumberText(f.Option + 1, v);
        // The clamp keeps a language number outside 0 to 4 from reading past the person type
        // names.
        if (sheets)
            line += QStringLiteral(" (") + PersonTypeNames[TPersonType(std::clamp(f.Language, 0, 4))] +
                    QStringLiteral(" sheet)");
        else if (fQuestion.Texts().size() > 1)
            line += QStringLiteral(" (language %1)").arg(f.Language + 1);
        lines << QStringLiteral("    ") + line;
    }
    // The last arg call fills %3 to %8 in one pass, so a percent sign with a digit inside the
    // listed lines, which hold configurable labels, is not taken for a later placeholder.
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
    // ItemNumbering has three cases: a null pointer leaves the choice to the bank, an empty name
    // means items without numbers, and any other name is the combo to read. The combo's index is
    // cast straight to TNumberStyle, so the captions must stay in the order of the enumeration. No
    // selection (-1) counts as the first style.
    if (const char *combo = StyleEditor(Style()).ItemNumbering)
        return *combo ? TNumberStyle(std::max(0, values.Index(QString::fromLatin1(combo), 0))) : nsNone;
    if (QuestionStyleTraits(Style()).ItemsAreExamQuestions)
        return fBank ? fBank->QnNumbering() : nsNumeric;
    return fBank ? fBank->ItemNumbering() : nsUpperCase;
}

TNumberStyle TQuestionEditLogic::OptionNumberStyle(const TEditorValues &values) const
{
    // Styles with options take the numbering from the page, so a change there shows before it is
    // stored. Other styles use the bank's item numbering, or capital letters without a bank.
    if (QuestionStyleTraits(Style()).HasOptions)
        return TNumberStyle(std::max(0, values.Index(QStringLiteral("cbxEMItemNumbering"), 0)));
    return fBank ? fBank->ItemNumbering() : nsUpperCase;
}

// An answer names an option where the style has options and an item elsewhere, so it has to be
// read in the numbering of whichever it names.
TNumberStyle TQuestionEditLogic::AnswerNumberStyle(const TEditorValues &values) const
{
    return QuestionStyleTraits(Style()).HasOptions ? OptionNumberStyle(values) : ItemNumberStyle(values);
}

QString TQuestionEditLogic::ItemNumberText(int number, const TEditorValues &values) const
{
    return NumberToText(number, ItemNumberStyle(values));
}

QString TQuestionEditLogic::OptionNumberText(int number, const TEditorValues &values) const
{
    return NumberToText(number, OptionNumberStyle(values));
}

int TQuestionEditLogic::AnswerFromText(const QString &text, int language, const TEditorValues &values) const
{
    TNumberStyle style = AnswerNumberStyle(values);
    const int number = TextToNumber(text, style);
    const int limit = QuestionStyleTraits(Style()).HasOptions ? OptionCount(language) : ItemCount(language);
    if (number < 0 || number > limit)
        return 0;
    return number;
}

// --- categories ---

void TQuestionEditLogic::LoadCategoryList(const QStringList &numbers, QStringList &names, QList<int> &data) const
{
    // The two lists run in parallel: names[i] describes the category numbered data[i]. An entry
    // that is no number or has no description is left out of both, so the indexes keep matching.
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
    TQuestion &q = fQuestion;
    // Properties
    v.Texts[QStringLiteral("edtQnNumber")] = QString::number(q.Number());
    v.Texts[QStringLiteral("edtQnTitle")] = q.Title();
    v.Texts[QStringLiteral("memSynopsis")] = q.Synopsis();
    v.Texts[QStringLiteral("cbxCourse")] = q.Course();
    v.Texts[QStringLiteral("cbxSkill")] = q.Skill();
    v.Texts[QStringLiteral("cbxSubject")] = q.Subject();
    v.Texts[QStringLiteral("cbxObjective")] = q.Objective();
    // The choices are offered when the fields hold single values and drop-down lists are switched
    // on. An empty objective list is taken as a sign that the bank's lists have not been built
    // yet.
    if (fBank && !Defaults->ObjectivesTable && Defaults->DropDownLists) {
        if (fBank->ObjectiveList().Count() == 0)
            fBank->BuildObjectiveList(false);
        v.Lists[QStringLiteral("cbxCourse")] = fBank->CourseList().ToQStringList();
        v.Lists[QStringLiteral("cbxSkill")] = fBank->SkillList().ToQStringList();
        v.Lists[QStringLiteral("cbxSubject")] = fBank->SubjectList().ToQStringList();
        v.Lists[QStringLiteral("cbxObjective")] = fBank->ObjectiveList().ToQStringList();
    }
    v.Texts[QStringLiteral("memCrossRef")] = q.CrossRef();
    const QStringList statuses = Defaults->StatusNames();
    v.Lists[QStringLiteral("edtStatus")] = statuses;
    // Without configured statuses the number counts from 1 into the standard names, so status 3
    // selects index 2 and status 0 gives -1. With configured ones the entry is found by its
    // number, which need not match its position. Whatever falls outside the list becomes -1, which
    // StoreFixed takes as leaving the status alone.
    int statusIndex = -1;
    if (Defaults->StatusCount < 1)
        statusIndex = q.UserStatus() - 1;
    else
        for (int i = 0; i < Defaults->QuestionStatus.Count(); ++i)
            if (const TStatusType *s = Defaults->QuestionStatus.Items(i); s && s->sNumber == q.UserStatus())
                statusIndex = i;
    v.Indexes[QStringLiteral("edtStatus")] = statusIndex >= 0 && statusIndex < statuses.size() ? statusIndex : -1;
    v.Checks[QStringLiteral("chkQnOmit")] = q.Status() == qstOmit;
    v.Checks[QStringLiteral("chkExport")] = q.ExportStatus() == xstExported;
    v.Checks[QStringLiteral("chkExam")] = q.ExamStatus() == estSelected;

    // Style page
    v.Texts[QStringLiteral("edtTime")] = QString::number(q.QnTime());
    // All numbering combos get their captions whatever the style is, before the text adds its own
    // values for the Style page.
    for (const char *name : {"cbxSCAItemNumbering", "cbxMTFItemNumbering", "cbxEMItemNumbering",
                             "cbxEssayItemNumbering", "cbxOSCEQnNumbering", "cbxOSCERespNumbering"})
        v.Lists[QString::fromLatin1(name)] = NumberStyleCaptions();
    v.Lists[QStringLiteral("cbxOSCEStationStyle")] = StationStyleCaptions();
    if (TBaseQuestion *text = SettingsText())
        text->LoadEditorValues(TEditorPart::Style, v, TContext(*this, SettingsLanguage()));

    // Comments, Links, Review, Materials, Flags
    v.Texts[QStringLiteral("memComments")] = q.Comments();
    // Documents are stored as one string with a line per document. Both kinds of line end are
    // accepted, so "a\r\nb" and "a\nb" each give two entries. The empty string is tested
    // separately because splitting it would give one blank entry.
    v.Lists[QStringLiteral("memDocuments")] =
        q.Documents().isEmpty()
            ? QStringList()
            : QString(q.Documents()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    LoadCategoryList(q.Categories().ToQStringList(), v.Lists[QStringLiteral("lbxCategories")],
                     v.Data[QStringLiteral("lbxCategories")]);
    v.Lists[QStringLiteral("lbxKeywords")] = q.Keywords().ToQStringList();
    v.Lists[QStringLiteral("lbxLinked")] = q.Linked().ToQStringList();
    v.Lists[QStringLiteral("lbxRelated")] = q.Related().ToQStringList();
    v.Texts[QStringLiteral("memWriterCode")] = q.WriterCode();
    v.Texts[QStringLiteral("memAccessNo")] = q.AccessNo();
    v.Texts[QStringLiteral("memStage2Ref")] = q.Stage2Ref();
    v.Texts[QStringLiteral("memProofReadingQA")] = q.ProofReadingQA();
    v.Texts[QStringLiteral("memSyllabusQA")] = q.SyllabusQA();
    v.Texts[QStringLiteral("memStructuralQA")] = q.StructuralQA();
    v.Texts[QStringLiteral("memPersonnel")] = q.Personnel();
    v.Texts[QStringLiteral("memEquipment")] = q.Equipment();
    int height = 0;
    // The box names are worked out from the configured flags. StoreFixed does the same with the
    // same setting, which is what makes its names match these. The height is an output of
    // FlagBoxes that is not needed here.
    for (const TFlagBox &box : FlagBoxes(Defaults->Flags, height))
        v.Checks[box.Name] = q.GetFlag(box.Flag);
}

void TQuestionEditLogic::StoreFixed(const TEditorValues &v)
{
    TQuestion &q = fQuestion;
    // Properties
    const QString title = v.Text(QStringLiteral("edtQnTitle"));
    // A title still reading "New " plus the question label is replaced by the first line of the
    // text, if the setting is on and that line is not blank. StoreSheet records the line when it
    // stores the question page, so it has to run before this method.
    if (Defaults->QuestionTitle && title == QStringLiteral("New ") + Defaults->QuestionLabel &&
        !fFirstLine.trimmed().isEmpty())
        q.SetTitle(fFirstLine);
    else
        q.SetTitle(EditorKept(q.Title(), title));
    q.SetSynopsis(EditorKept(q.Synopsis(), v.Text(QStringLiteral("memSynopsis"))));
    // In list mode the single-value fields are hidden: they keep what they held.
    if (!Defaults->ObjectivesTable) {
        q.SetCourse(EditorKept(q.Course(), v.Text(QStringLiteral("cbxCourse"))));
        q.SetSkill(EditorKept(q.Skill(), v.Text(QStringLiteral("cbxSkill"))));
        q.SetSubject(EditorKept(q.Subject(), v.Text(QStringLiteral("cbxSubject"))));
        q.SetObjective(EditorKept(q.Objective(), v.Text(QStringLiteral("cbxObjective"))));
    }
    q.SetCrossRef(EditorKept(q.CrossRef(), v.Text(QStringLiteral("memCrossRef"))));
    // The index is looked up in the list the page was showing, not in the settings, so it names
    // the status the user saw.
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
    // A time that is not a whole number is stored as 0.
    const int time = v.Text(QStringLiteral("edtTime")).toInt(&ok);
    q.SetQnTime(ok ? time : 0);
    if (TBaseQuestion *text = SettingsText())
        text->StoreEditorValues(TEditorPart::Style, v, TContext(*this, SettingsLanguage()));

    // Comments, Links, Review, Materials, Flags
    q.SetComments(EditorKept(q.Comments(), v.Text(QStringLiteral("memComments"))));
    q.SetDocuments(
        EditorKept(q.Documents(), v.Lists.value(QStringLiteral("memDocuments")).join(QStringLiteral("\r\n"))));
    // Categories are rebuilt from the numbers kept beside the list, since the visible entries are
    // descriptions and cannot be stored.
    q.Categories().Clear();
    for (int number : v.Data.value(QStringLiteral("lbxCategories")))
        q.Categories().Add(QString::number(number));
    EditorSetList(q.Keywords(), v.Lists.value(QStringLiteral("lbxKeywords")));
    EditorSetList(q.Linked(), v.Lists.value(QStringLiteral("lbxLinked")));
    EditorSetList(q.Related(), v.Lists.value(QStringLiteral("lbxRelated")));
    q.SetWriterCode(EditorKept(q.WriterCode(), v.Text(QStringLiteral("memWriterCode"))));
    q.SetAccessNo(EditorKept(q.AccessNo(), v.Text(QStringLiteral("memAccessNo"))));
    q.SetStage2Ref(EditorKept(q.Stage2Ref(), v.Text(QStringLiteral("memStage2Ref"))));
    q.SetProofReadingQA(EditorKept(q.ProofReadingQA(), v.Text(QStringLiteral("memProofReadingQA"))));
    q.SetSyllabusQA(EditorKept(q.SyllabusQA(), v.Text(QStringLiteral("memSyllabusQA"))));
    q.SetStructuralQA(EditorKept(q.StructuralQA(), v.Text(QStringLiteral("memStructuralQA"))));
    q.SetPersonnel(EditorKept(q.Personnel(), v.Text(QStringLiteral("memPersonnel"))));
    q.SetEquipment(EditorKept(q.Equipment(), v.Text(QStringLiteral("memEquipment"))));
    int height = 0;
    for (const TFlagBox &box : FlagBoxes(Defaults->Flags, height))
        q.SetFlag(box.Flag, v.Checked(box.Name));
}

// --- the Question page and item pages ---

void TQuestionEditLogic::LoadSheet(int language, int tag, TEditorValues &v)
{
    // Tag 0 is the question page and tag n is item n, found at index n - 1. A missing text or item
    // leaves the values untouched.
    TBaseQuestion *text = Text(language);
    if (!text)
        return;
    const TQuestionStyle style = Style();
    if (tag <= 0) {
        v.Rich[kQuestion] = text->Text();
        text->LoadEditorValues(TEditorPart::Question, v, TContext(*this, language));
        // In a style with a model answer redPosFeedback belongs to that answer, so the feedback
        // must not be written over it.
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
    // The hotspot box is read from the values being filled, so LoadFixed must have put the style
    // values there before an item is loaded. The item's text then goes under one key or the other,
    // never both.
    const bool hotspots = HotspotsChecked(style, v);
    if (hotspots)
        v.Rich[QStringLiteral("imgHotspot")] = item->Text();
    else
        v.Rich[kQuestion] = item->Text();
    item->LoadEditorValues(v, TContext(*this, language));
    if (Defaults->ShowFeedback && StyleHasItemFeedback(style)) {
        v.Rich[kPos] = item->Feedback();
        v.Rich[kNeg] = item->NegFeedback();
    }
}

void TQuestionEditLogic::StoreSheet(int language, int tag, const TEditorValues &v)
{
    TBaseQuestion *text = Text(language);
    if (!text)
        return;
    const TQuestionStyle style = Style();
    if (tag <= 0) {
        // A control missing from the values keeps what the question holds. Without the test,
        // value() would return an empty array and erase the stored text. The feedback fields below
        // follow the same rule.
        if (v.Rich.contains(kQuestion)) {
            text->SetText(v.Rich.value(kQuestion));
            // Kept for StoreFixed, which may use it as the title. With several sheets the one
            // stored last decides.
            fFirstLine = FirstLineOf(text->Text());
        }
        if (Defaults->ShowFeedback && !StyleUsesModelAnswer(style)) {
            if (v.Rich.contains(kPos))
                text->SetFeedback(v.Rich.value(kPos));
            if (v.Rich.contains(kNeg))
                text->SetNegFeedback(v.Rich.value(kNeg));
        }
        text->StoreEditorValues(TEditorPart::Question, v, TContext(*this, language));
        return;
    }
    if (TCustomItem *item = text->GetItem(tag - 1))
        StoreItem(item, language, v);
}

void TQuestionEditLogic::StoreItem(TCustomItem *item, int language, const TEditorValues &v)
{
    const TQuestionStyle style = Style();
    // The hotspot box must be in the same state as when the item was loaded. Otherwise the text is
    // looked for under a key that was not filled and the edit is not stored.
    const bool hotspots = HotspotsChecked(style, v);
    if (hotspots) {
        if (v.Rich.contains(QStringLiteral("imgHotspot")))
            item->SetText(v.Rich.value(QStringLiteral("imgHotspot")));
    } else if (v.Rich.contains(kQuestion)) {
        item->SetText(v.Rich.value(kQuestion));
    }
    item->StoreEditorValues(v, TContext(*this, language));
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
    const TQuestionStyle style = Style();
    const bool hotspots = HotspotsChecked(style, v);
    // Reports the first problem found, with the control to show for it. The caller decides whether
    // the text is empty. An item marked on the picture needs no text, and a setting can switch
    // this test off altogether.
    if (textEmpty && !hotspots && !Defaults->IgnoreEmptyText)
        return TValidationFailure{pageCaption + QStringLiteral(" Text Missing."), kQuestion};
    // Neither button ticked means that the item has not been answered, which is different from an
    // answer of false.
    if (tag > 0 && QuestionStyleTraits(style).MultipleResponse && !v.Checked(QStringLiteral("rbTrue")) &&
        !v.Checked(QStringLiteral("rbFalse")))
        return TValidationFailure{pageCaption + QLatin1Char(' ') + Defaults->CorrectLabel + QStringLiteral(" Missing."),
                                  QStringLiteral("tbsMTFItem")};
    // A typed answer is required just for items with a single correct option; multi-answer items
    // pass without one.
    if (tag > 0 && QuestionStyleTraits(style).HasOptions && v.Checked(QStringLiteral("rbEMSingleCorrect")) &&
        v.Text(QStringLiteral("edtEMItemAnswer")).isEmpty())
        return TValidationFailure{pageCaption + QLatin1Char(' ') + Defaults->CorrectLabel + QStringLiteral(" Missing."),
                                  QStringLiteral("edtEMItemAnswer")};
    return std::nullopt;
}

// Checks the answer that belongs to the question as a whole, with one branch per style class. The
// language is needed because the answer is measured against the items of that text.
std::optional<TValidationFailure> TQuestionEditLogic::CheckStyle(const TEditorValues &v, int language) const
{
    std::optional<TValidationFailure> failure;
    // Multiple true/false answers are checked per item; written answers and stations are marked, not keyed.
    VisitEveryStyleClass(
        Style(),
        [&](TStyleClass<TSCAQuestion>) {
            // A result of 0 also covers an answer beyond the last item, such as the sixth of five,
            // so that is reported as missing too.
            if (AnswerFromText(v.Text(QStringLiteral("edtAnswer")), language, v) == 0)
                failure = TValidationFailure{Defaults->CorrectLabel + QStringLiteral(" Missing."),
                                             QStringLiteral("edtAnswer")};
        },
        [&](TStyleClass<TSTFQuestion>) {
            if (!v.Checked(QStringLiteral("rbSTFTrue")) && !v.Checked(QStringLiteral("rbSTFFalse")))
                failure = TValidationFailure{Defaults->CorrectLabel + QStringLiteral(" Missing."),
                                             QStringLiteral("rbSTFTrue")};
        },
        [&](TStyleClass<TEMQuestion>) {
            // This asks merely whether there are options; their texts are checked one by one in
            // CheckOptionText.
            if (v.Index(QStringLiteral("seOptions"), 0) <= 0)
                failure = TValidationFailure{Defaults->OptionLabel + QStringLiteral("s Missing."),
                                             QStringLiteral("tbsOptions")};
        },
        TNothingFor<TStyleClass<TMTFQuestion>, TStyleClass<TEssayQuestion>, TStyleClass<TSWAQuestion>,
                    TStyleClass<TOSCEStation>>{});
    return failure;
}

std::optional<TValidationFailure> TQuestionEditLogic::CheckOptionText(int option, bool textEmpty,
                                                                      const TEditorValues &v) const
{
    // Options drawn on the picture need no text. The option counts from 1, as the control names
    // do, so option 3 points to redOption3.
    if (!QuestionStyleTraits(Style()).HasOptions || v.Checked(QStringLiteral("chkOptionsOnPicture")) || !textEmpty)
        return std::nullopt;
    return TValidationFailure{Defaults->OptionLabel + QLatin1Char(' ') + OptionNumberText(option, v) +
                                  QStringLiteral(" Text Missing."),
                              QStringLiteral("redOption") + QString::number(option)};
}

void TQuestionEditLogic::ExtendBankLists()
{
    // The same conditions as in LoadFixed: the bank's lists are extended just when the page offers
    // them as choices. The values come from the question, so StoreFixed has to run first.
    if (!fBank || Defaults->ObjectivesTable || !Defaults->DropDownLists)
        return;
    // The comparison is exact, so "Anatomy" and "anatomy" become two entries. Blank values are
    // skipped and others are added as typed, without trimming.
    auto extend = [](TStringList &list, const QString &value) {
        if (!value.trimmed().isEmpty() && ExactIndex(list, value) < 0)
            list.Add(value);
    };
    extend(fBank->CourseList(), fQuestion.Course());
    extend(fBank->SkillList(), fQuestion.Skill());
    extend(fBank->SubjectList(), fQuestion.Subject());
    extend(fBank->ObjectiveList(), fQuestion.Objective());
}
