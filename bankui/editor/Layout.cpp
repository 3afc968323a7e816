/*
 * Holds the question editor's rules as tables and plain functions: its pages, the panels and help
 * keys of a style, the keys an edit takes, and the captions. Nothing here touches a widget;
 * callers get control names, flags and positions to apply. The table in StyleEditor is the centre:
 * the two layout functions copy one of its sheets through ApplySheet and then adjust the result by
 * the style's traits and the caller's switches. Controls are tied to these rules by object name,
 * so a name changed in a form has to change here too.
 */
#include "bankui/editor/Layout.h"

#include "model/QuestionStyleFactory.h"
#include "util/Exceptions.h"

#include <iterator>

// The fixed pages. The number is the page's tag: 0 for Question and negative for the others, which
// leaves the numbers from 1 to the item pages. A tag is not the row's position, so look pages up
// by name or tag.
const std::array<TEditorPage, 10> &EditorPages()
{
    static const std::array<TEditorPage, 10> pages = {{
        {"tbsProperties", "Properties", -1, pkProperties},
        {"tbsStyle", "Style", -2, pkStyle},
        {"tbsComment", "Comments", -3, pkComments},
        {"tbsLinks", "Links", -4, pkLinks},
        {"tbsReview", "Review", -7, pkReview},
        {"tbsFlags", "Flags", -9, pkFlags},
        {"tbsOSCE", "Materials", -8, pkOSCE},
        {"tbsHistory", "History", -5, pkHistory},
        {"tbsOptions", "Options", -6, pkOptions},
        {"tbsQuestion", "Question", 0, pkQuestion},
    }};
    return pages;
}

// Item 3 gives tbsItem3. PageKindOfName recognises item pages by this prefix, so no fixed page may
// start with it.
QString ItemPageName(int itemNo)
{
    return QStringLiteral("tbsItem") + QString::number(itemNo);
}

QString PageKindToString(TPageKind kind)
{
    // Indexed by the kind itself, so the names must stay in the order of TPageKind. A kind outside
    // the range gives an empty string.
    static const char *const names[] = {"Properties", "Style",   "Comments", "Links",    "Review", "Flags",
                                        "OSCE",       "History", "Options",  "Question", "Item"};
    return kind >= pkProperties && kind <= pkItem ? QString::fromLatin1(names[kind]) : QString();
}

// Item pages match by prefix in either case, so tbsitem12 is an item page. Fixed pages need the
// exact name, and any other name throws.
TPageKind PageKindOfName(const QString &pageName)
{
    if (pageName.startsWith(QStringLiteral("tbsItem"), Qt::CaseInsensitive))
        return pkItem;
    for (const TEditorPage &page : EditorPages())
        if (pageName == QLatin1String(page.Name))
            return page.Kind;
    throw Exception(QStringLiteral("Not a known page kind"));
}

// The row is part of a static table, so the reference stays valid. The two sheets of a style can
// be opposites: for multiple true/false the Question sheet shows pnlMTFColumns and hides
// pnlMTFCorrect and pnlMTFOmit, and the item sheet does the reverse.
const TStyleEditor &StyleEditor(TQuestionStyle style)
{
    // One row per style, in the order of the styles: help keys (Style, Question, Item page), the Style page's
    // own page, then the Question and item sheets (score shown, items page, panels shown, panels hidden), then the
    // item numbering's combo and the page of the answer.
    // clang-format off
    static const TStyleEditor rows[] = {
        // none
        {"ST_A", "QU_A", "IT_A", "tbsSCAQuestion", {}, {}},
        // single correct answer
        {"ST_A", "QU_A", "IT_A", "tbsSCAQuestion",
         {true, "tbsSCAItem", "pnlSCAColumns", ""},
         {false, "tbsSCAItem", "", ""},
         "cbxSCAItemNumbering", "tbsStyle"},
        // multiple correct answer (old rows)
        {"ST_E", "QU_F", "IT_F", "tbsSCAQuestion", {}, {}},
        // multiple true/false
        {"ST_A", "QU_A", "IT_A", "tbsMTFQuestion",
         {true, "tbsMTFItem", "pnlMTFColumns", "pnlMTFCorrect pnlMTFOmit"},
         {true, "tbsMTFItem", "pnlMTFCorrect pnlMTFOmit", "pnlMTFColumns"},
         "cbxMTFItemNumbering"},
        // single true/false
        {"ST_A", "QU_A", "IT_F", "tbsSTFQuestion",
         {true, "tbsSTFItem", "pnlSTFColumns", ""},
         {}, nullptr, "tbsStyle"},
        // extended matching
        {"ST_B", "QU_A", "IT_B", "tbsEMQuestion",
         {true, "tbsSCAItem", "pnlSCAColumns", ""},
         {true, "tbsEMItem", "", ""},
         nullptr, "tbsOptions"},
        // modified essay
        {"ST_C", "QU_B", "IT_C", "tbsEssayQuestion", {}, {true, "tbsEssayItem", "", ""}, "cbxEssayItemNumbering"},
        // short written answer
        {"ST_C", "QU_C", "IT_F", "tbsEssayQuestion", {}, {}, ""},
        // station
        {"ST_D", "QU_E", "IT_E", "tbsOSCEQuestion",
         {true, "tbsOSCEHeader", "", ""},
         {true, "tbsOSCEItem", "", ""},
         "cbxOSCEQnNumbering"},
        // patient management problem
        {"ST_C", "QU_D", "IT_D", "tbsEssayQuestion", {}, {true, "tbsEssayItem", "", ""}, "cbxEssayItemNumbering"},
    };
    // clang-format on
    static_assert(std::size(rows) == QuestionStyleCount, "the editor has a row for every style");
    // The style's number is turned into the index of its row. The assertion above notices a
    // missing row but not two rows in the wrong order.
    return rows[QuestionStyleOfNumber(style)];
}

QString HelpSubContext(TQuestionStyle style, TPageKind kind)
{
    // These kinds have one key whatever the style, so they are answered before the style is looked
    // at, even if it is not a valid one.
    switch (kind) {
    case pkProperties:
        return QStringLiteral("PR_A");
    case pkComments:
        return QStringLiteral("CO_A");
    case pkLinks:
        return QStringLiteral("LI_A");
    case pkReview:
        return QStringLiteral("RE_A");
    case pkFlags:
        return QStringLiteral("FL_A");
    case pkOSCE:
        return QStringLiteral("OS_A");
    case pkHistory:
        return QStringLiteral("HI_A");
    case pkOptions:
        return QStringLiteral("OP_A");
    default:
        break;
    }
    // The remaining kinds depend on the style's row, so an unknown number must stop here, before
    // the table is indexed. For extended matching an item page gives IT_B; a kind without a key
    // gives an empty string.
    if (!IsQuestionStyleNumber(style))
        return QString();
    const TStyleEditor &editor = StyleEditor(style);
    switch (kind) {
    case pkStyle:
        return QString::fromLatin1(editor.HelpStyle);
    case pkQuestion:
        return QString::fromLatin1(editor.HelpQuestion);
    case pkItem:
        return QString::fromLatin1(editor.HelpItem);
    default:
        return QString();
    }
}

bool StyleHasItems(TQuestionStyle style)
{
    return QuestionStyleTraits(style).HasItems;
}

bool StyleUsesModelAnswer(TQuestionStyle style)
{
    return QuestionStyleTraits(style).ModelAnswer;
}

bool StyleHasPersonSheets(TQuestionStyle style)
{
    return QuestionStyleTraits(style).PersonSheets;
}

bool StyleHasItemFeedback(TQuestionStyle style)
{
    // The style passes through OldRowsStyleOf first, which the three tests above do not do.
    return QuestionStyleTraits(OldRowsStyleOf(style)).PrintsFeedback;
}

namespace
{

// Panel names are appended, so those the caller put in before stay. "pnlMTFCorrect pnlMTFOmit"
// becomes two names, and skipping empty parts keeps an empty list from adding a panel with no
// name.
void ApplySheet(TSheetLayout &l, const TStyleEditor::TSheet &sheet)
{
    l.ScoreVisible = sheet.Score;
    l.ItemsPage = QString::fromLatin1(sheet.ItemsPage);
    l.ShownPanels << QString::fromLatin1(sheet.Shown).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    l.HiddenPanels << QString::fromLatin1(sheet.Hidden).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

TSheetLayout QuestionPageLayout(TQuestionStyle style, bool showFeedback, bool readOnly)
{
    TSheetLayout l;
    // The picture panel is hidden on the Question page in both branches below, so it is listed
    // before they part.
    l.HiddenPanels << QStringLiteral("pnlImage");
    l.QuestionEnabled = !readOnly;
    const TQuestionStyleTraits &traits = QuestionStyleTraits(style);
    if (traits.ModelAnswer && !traits.HasItems) {
        // The model answer sits in the feedback panel whatever the feedback switch says.
        l.FeedbackVisible = true;
        l.NegFeedbackVisible = false;
        l.ModelAnswer = true;
        // Returns before the style's sheet is applied, so the score and the items page keep the
        // defaults of TSheetLayout.
        return l;
    }
    ApplySheet(l, StyleEditor(style).Question);
    // A model-answer style that gets here has items, and its answers belong to the item pages. The
    // Question page therefore shows no feedback for it, even with the switch on.
    l.FeedbackVisible = showFeedback && !traits.ModelAnswer;
    return l;
}

TSheetLayout ItemPageLayout(TQuestionStyle style, bool showFeedback, bool readOnly, bool hotspots,
                            bool showItemKeywords)
{
    TSheetLayout l;
    l.QuestionEnabled = !readOnly;
    const TQuestionStyleTraits &traits = QuestionStyleTraits(style);
    ApplySheet(l, StyleEditor(style).Item);
    // The style must allow hotspots and the question must use them. The picture then appears and
    // the text is disabled, even when the form is not read-only.
    if (traits.Hotspots && hotspots) {
        l.ImageVisible = true;
        l.QuestionEnabled = false;
    }
    // Stems answered as questions of their own carry their own categories and keywords.
    if (traits.ItemsAreExamQuestions)
        l.KeywordsVisible = showItemKeywords;
    // Here the model answer does depend on the feedback switch, unlike on the Question page of a
    // style without items.
    if (showFeedback) {
        l.FeedbackVisible = true;
        if (traits.ModelAnswer) {
            l.NegFeedbackVisible = false;
            l.ModelAnswer = true;
        }
    }
    return l;
}

// Gives the characters an answer edit takes for a number style, the case they are turned to and,
// for letters, the length.
TAnswerKeys AnswerKeysFor(TNumberStyle style, const TAnswerKeys &previous)
{
    TAnswerKeys keys;
    switch (style) {
    case nsNumeric:
        keys.Valid = QStringLiteral("0123456789");
        break;
    case nsRoman:
        // Both cases may be typed; Case then turns them to lower, so "IV" is entered as "iv".
        keys.Valid = QStringLiteral("CDILMVXcdilmvx");
        keys.Case = TAnswerKeys::ckLower;
        break;
    case nsLowerCase:
    case nsUpperCase:
        keys.Valid = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        keys.Case = style == nsLowerCase ? TAnswerKeys::ckLower : TAnswerKeys::ckUpper;
        // An answer in letters is a single letter.
        keys.MaxLength = 1;
        break;
    default:
        // A style without a case above keeps the keys that were in force. They come back
        // unchanged, so no second backspace is added to them.
        return previous;
    }
    // Backspace arrives as a character too; without it in the list the filter would refuse it and
    // the user could not correct an answer.
    keys.Valid += QLatin1Char('\b');
    return keys;
}

// A null QChar means the key is refused. With the upper-case letter keys 'b' comes back as 'B' and
// '7' is refused. Backspace has no case and passes unchanged.
QChar FilterAnswerKey(const TAnswerKeys &keys, QChar key)
{
    if (key.unicode() >= 256 || !keys.Valid.contains(key))
        return QChar();
    if (keys.Case == TAnswerKeys::ckLower)
        return key.toLower();
    if (keys.Case == TAnswerKeys::ckUpper)
        return key.toUpper();
    return key;
}

// Digits and backspace only, so a separator such as a colon is refused.
bool AcceptTimeKey(QChar key)
{
    return key == QLatin1Char('\b') || (key >= QLatin1Char('0') && key <= QLatin1Char('9'));
}

// Lays out one check box for each visible flag in two columns, filled row by row. panelHeight is
// both input and result: it grows to fit the boxes but never shrinks, so the caller sets the
// smallest height wanted.
std::vector<TFlagBox> FlagBoxes(const TStringListOf<TFlagType> &flags, int &panelHeight)
{
    std::vector<TFlagBox> boxes;
    int k = 0;
    for (int j = 0; j < flags.Count(); ++j) {
        const TFlagType *flag = flags.Items(j);
        // A skipped flag takes no place on the panel, because k counts the boxes made and j the
        // flags.
        if (!flag || !flag->Visible())
            continue;
        TFlagBox box;
        // The box keeps the index in the full list, not its place. If flag 1 is hidden, flag 2 is
        // the second box: named chkFlag2 with tag 3, at left 300 and top 20.
        box.Flag = j;
        box.Name = QStringLiteral("chkFlag") + QString::number(j);
        box.Tag = j + 1;
        box.Left = k % 2 == 0 ? 50 : 300;
        // The third box has k = 2, so it starts the second row at left 50 and top 60, and the
        // panel becomes at least 100 high.
        box.Top = (k / 2) * 40 + 20;
        box.Caption = flag->Description();
        panelHeight = std::max(panelHeight, box.Top + 40);
        boxes.push_back(box);
        ++k;
    }
    return boxes;
}

QStringList NumberStyleCaptions()
{
    QStringList list;
    // In the order of the enumeration without gaps, so a row of the list can be turned back into a
    // style by counting from nsNone.
    for (int i = nsNone; i <= nsRomanUpper; ++i)
        list << NumberStyleNames[TNumberStyle(i)];
    return list;
}

QStringList StationStyleCaptions()
{
    QStringList list;
    for (int i = ossNone; i <= ossRest; ++i)
        list << StationStyleNames[TOSCEStnStyle(i)];
    return list;
}

QString PersonSheetCaption(int sheet)
{
    // The number is cast without a check, so it has to be a value of TPersonType.
    return PersonTypeCaptions[TPersonType(sheet)] + QStringLiteral("  ");
}

QString StylePageName(TQuestionStyle style)
{
    return QString::fromLatin1(StyleEditor(style).StylePage);
}

// The names of the controls that may take the focus on a fixed page, in order. The review page
// lists several, and ReviewFields carries a show setting for each of those. A page not in the
// table gives an empty list.
QStringList FixedPageFocus(const QString &pageName)
{
    static const std::pair<const char *, QStringList> table[] = {
        {"tbsOSCE", {QStringLiteral("memPersonnel")}},
        {"tbsComment", {QStringLiteral("memComments")}},
        {"tbsLinks", {QStringLiteral("lbxCategories")}},
        {"tbsStyle", {QStringLiteral("edtTime")}},
        {"tbsProperties", {QStringLiteral("edtQnTitle")}},
        {"tbsReview",
         {QStringLiteral("memWriterCode"), QStringLiteral("memAccessNo"), QStringLiteral("memStage2Ref"),
          QStringLiteral("memProofReadingQA"), QStringLiteral("memSyllabusQA"), QStringLiteral("memStructuralQA")}}};
    for (const auto &[page, controls] : table)
        if (pageName == QLatin1String(page))
            return controls;
    return {};
}

// Chooses the key filter from the control's name alone. Exact names come first, then anything not
// starting with "edt" is ruled out, so lblPassMark gets no filter while edtPassMark takes score
// keys.
TKeyFilter KeyFilterOf(const QString &name)
{
    if (name == QLatin1String("edtTime"))
        return kfTime;
    if (name == QLatin1String("edtAnswer") || name == QLatin1String("edtEMItemAnswer"))
        return kfAnswer;
    if (!name.startsWith(QLatin1String("edt")))
        return kfNone;
    // The comparison minds case, so "Correct" does not match inside "Incorrect" and both are
    // listed.
    for (const char *part : {"Score", "Correct", "Incorrect", "Void", "PassMark"})
        if (name.contains(QLatin1String(part)))
            return kfScore;
    return name == QLatin1String("edtMarks") ? kfScore : kfNone;
}

// The names carry no prefix: "mem" before one gives the edit that FixedPageFocus lists, and "lbl"
// gives the label that EditorVocabulary captions.
std::vector<TReviewField> ReviewFields(const TDefaults &d)
{
    return {{QStringLiteral("WriterCode"), d.ShowWriterCode, d.WriterCodeLabel},
            {QStringLiteral("AccessNo"), d.ShowAccessNo, d.AccessNoLabel},
            {QStringLiteral("Stage2Ref"), d.ShowStage2Ref, d.Stage2RefLabel},
            {QStringLiteral("ProofReadingQA"), d.ShowProofReadingQA, d.ProofReadingQALabel},
            {QStringLiteral("SyllabusQA"), d.ShowSyllabusQA, d.SyllabusQALabel},
            {QStringLiteral("StructuralQA"), d.ShowStructuralQA, d.StructuralQALabel}};
}

// Pairs of control name and caption, made from the user's own words for things. One caption may go
// to several controls, since the styles' pages have labels of their own for the same thing.
std::vector<std::pair<QString, QString>> EditorVocabulary(const TDefaults &d)
{
    std::vector<std::pair<QString, QString>> v;
    auto set = [&v](std::initializer_list<const char *> names, const QString &caption) {
        for (const char *name : names)
            v.emplace_back(QString::fromLatin1(name), caption);
    };
    // The plural adds an "s" unless the label already ends in one: "Option" becomes "Options", and
    // "Choices" stays.
    const QString options = d.OptionLabel.endsWith(QLatin1Char('s')) ? d.OptionLabel : d.OptionLabel + QLatin1Char('s');
    set({"lblResponse"}, d.ItemLabel + QLatin1Char('s'));
    set({"lblPassMark", "lblMTFPassMark", "lblSTFPassMark", "lblEssayPassMark", "lblOSCEPassMark"}, d.PassMarkLabel);
    set({"lblSCACCTScore", "lblMTFCCTScore", "lblSTFCCTScore", "lblEssayCCTScore", "lblOSCECCTScore"}, d.CCTScoreLabel);
    set({"lblOptions"}, options);
    set({"chkOptionsOnPicture"}, options + QStringLiteral(" are on Picture"));
    set({"lblNoOfOptions"}, QStringLiteral("Number of ") + options);
    set({"chkExport"}, d.QuestionLabel + QStringLiteral(" is locked for Export"));
    set({"chkExam"}, d.QuestionLabel + QStringLiteral(" is locked for ") + d.ExamLabel);
    set({"lblQnSynopsis"}, d.SynopsisLabel);
    set({"lblCourse"}, d.CourseLabel);
    set({"lblSkill"}, d.SkillLabel);
    set({"lblSubject"}, d.SubjectLabel);
    set({"lblObjective"}, d.ObjectiveLabel);
    set({"lblCrossRef"}, d.CrossRefLabel);
    set({"chkQnOmit", "chkMTFOmit"}, d.OmitLabel);
    set({"lblAnswer", "lblMTFCorrectResponse", "lblSTFAnswer", "lblEMItemCorrect"}, d.CorrectLabel);
    set({"lblExamHistory"}, d.ExamLabel + QStringLiteral(" History"));
    set({"lblCategories", "lblItemCategories"}, d.CategoryLabel);
    set({"lblLinked"}, QStringLiteral("Linked ") + d.QuestionLabel + QLatin1Char('s'));
    set({"lblRelated"}, QStringLiteral("Related ") + d.QuestionLabel + QLatin1Char('s'));
    set({"lblSCAItemNumbering", "lblMTFItemNumbering", "lblEssayItemNumbering", "lblOSCERespNumbering"},
        d.ItemLabel + QStringLiteral(" Number Style"));
    set({"lblEMItemNumbering"}, d.OptionLabel + QStringLiteral(" Number Style"));
    set({"lblOSCEStationStyle"}, d.StationLabel + QStringLiteral(" Style"));
    set({"lblOSCEQnNumbering"}, d.QuestLabel + QStringLiteral(" Number Style"));
    set({"lblOSCEQnSeparator"}, d.QuestLabel + QStringLiteral(" Separator"));
    set({"lblOSCERespSeparator"}, d.ItemLabel + QStringLiteral(" Separator"));
    // Labels of review fields that are switched off are included as well.
    for (const TReviewField &field : ReviewFields(d))
        v.emplace_back(QStringLiteral("lbl") + field.Name, field.Label);
    set({"lblPersonnel"}, d.PersonnelLabel);
    set({"lblEquipment"}, d.EquipmentLabel);
    set({"rbEMMultipleCorrect"}, QStringLiteral("Multiple ") + d.CorrectLabel + QLatin1Char('s'));
    set({"rbEMSingleCorrect"}, QStringLiteral("Single ") + d.CorrectLabel);
    return v;
}

// Builds a line such as "Changed by A, B on" and the date. An empty name or a zero time leaves out
// its part, so with neither the start comes back alone.
QString ChangeLine(const QString &start, const QString &who, TDateTime when)
{
    QString text = start;
    if (!who.isEmpty())
        text += QStringLiteral(" by ") + QString(who)
                                             .replace(QStringLiteral("\r\n"), QStringLiteral(", "))
                                             .replace(QLatin1Char('\n'), QStringLiteral(", "));
    if (when != 0)
        text += QStringLiteral(" on ") + FormatDateTime(QStringLiteral("d mmm yyyy"), when);
    return text;
}
