// Each style's values in and out of the question editor's controls, by control name. The editor asks the text or
// item it edits; what the names mean on the pages is the editor's (bankui/editor/).
#include "model/EditorValues.h"

#include "data/Defaults.h"
#include "model/Bank.h"
#include "model/EMQuestion.h"
#include "model/EssayQuestion.h"
#include "model/MTFQuestion.h"
#include "model/OSCEItem.h"
#include "model/OSCEStation.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/SWAQuestion.h"
#include "model/StyleVisitor.h"
#include "richtext/THOSCETools.h"
#include "util/SysUtils.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace
{

// The rich edit that holds a model answer, for an essay part as well as for a short written
// answer. Load and store have to use the same name, because the stores skip the answer when this
// key is absent.
const QString kPos = QStringLiteral("redPosFeedback");

QString Name(const char *name)
{
    return QString::fromLatin1(name);
}

// The three scores of every single-answer style, loaded with the bank's value where they are unset.
template <typename Text>
void LoadAnswerScores(Text &text, TEditorValues &v, const TQuestionBankDefaults &bank, const char *correct,
                      const char *incorrect, const char *voidScore)
{
    // LoadBank may change the score it is given, so it works on copies that are written back
    // below. The write-back matters for the later store: with an unset score and a bank value of
    // 1, the box shows 1.00 and the text now holds 1, so an untouched box is recognised as
    // unchanged.
    float c = text.Correct(), i = text.Incorrect(), d = text.Void();
    v.Texts[Name(correct)] = EditorScores::LoadBank(c, bank.CorrectScore);
    v.Texts[Name(incorrect)] = EditorScores::LoadBank(i, bank.IncorrectScore);
    v.Texts[Name(voidScore)] = EditorScores::LoadBank(d, bank.VoidScore);
    text.SetCorrect(c);
    text.SetIncorrect(i);
    text.SetVoid(d);
}

template <typename Text>
void StoreAnswerScores(Text &text, const TEditorValues &v, const TQuestionBankDefaults &bank, const char *correct,
                       const char *incorrect, const char *voidScore)
{
    // The current scores have to be the ones the boxes were loaded from, since StoreBank compares
    // each box with them to tell an edit from an untouched value.
    text.SetCorrect(EditorScores::StoreBank(v.Text(Name(correct)), text.Correct(), bank.CorrectScore));
    text.SetIncorrect(EditorScores::StoreBank(v.Text(Name(incorrect)), text.Incorrect(), bank.IncorrectScore));
    text.SetVoid(EditorScores::StoreBank(v.Text(Name(voidScore)), text.Void(), bank.VoidScore));
}

// Pass mark, Ebel and CCT scores as plain values.
template <typename Text>
void LoadPlainScores(const Text &text, TEditorValues &v, const char *pass, const char *ebel, const char *cct)
{
    // The essay and the short written answer pass nullptr here, because their pass mark inherits
    // from the bank and is loaded by their own code.
    if (pass)
        v.Texts[Name(pass)] = EditorScores::Text(text.PassMark());
    v.Texts[Name(ebel)] = EditorScores::Text(text.EbelScore());
    v.Texts[Name(cct)] = EditorScores::Text(text.CCTScore());
}

template <typename Text>
void StorePlainScores(Text &text, const TEditorValues &v, const char *pass, const char *ebel, const char *cct)
{
    // A null name leaves the pass mark alone, so the value that the caller stored through
    // StoreBank is not overwritten.
    if (pass)
        text.SetPassMark(EditorScores::StorePlain(v.Text(Name(pass)), text.PassMark()));
    // An emptied box keeps the old score here, unlike the bank scores, where an empty box means
    // the bank's value.
    text.SetEbelScore(EditorScores::StorePlain(v.Text(Name(ebel)), text.EbelScore()));
    text.SetCCTScore(EditorScores::StorePlain(v.Text(Name(cct)), text.CCTScore()));
}

} // namespace

// --- scores ---

namespace
{
// The score boxes show and read numbers as the mark sheet prints them, in the user's locale; a number typed with the
// program's own point is taken as well.
TFormatSettings ScoreSettings()
{
    // Built anew on each call, so a changed default locale takes effect with the next box that is
    // shown or read.
    return FormatSettingsFromLocale(QLocale());
}

bool ReadScore(const QString &text, double &value)
{
    // The locale's reading comes first and wins when both would accept the text. With a decimal
    // comma, 1,5 is read by the first call and 1.5 can still be read by the second. When both
    // fail, the value must not be used.
    return TryStrToFloat(text, value, ScoreSettings()) || TryStrToFloat(text, value);
}
} // namespace

QString EditorScores::Text(float value)
{
    // An unset score is an empty box: the formatter's "NAN" reads to a teacher as a value someone typed.
    if (std::isnan(value))
        return QString();
    // The width of 3 never pads, because even the shortest result, 0.00, has four characters. The
    // store functions compare this text with the box exactly, so any change of format has to be
    // made here, for showing and comparing alike.
    return Format(QStringLiteral("%3.2f"), {double(value)}, ScoreSettings());
}

QString EditorScores::LoadBank(float &score, float bankValue)
{
    // The caller's score itself is filled in when it is unset. Callers pass a local copy and must
    // hand it back to the question or item afterwards.
    InheritBankScore(score, bankValue);
    return Text(score);
}

float EditorScores::StoreBank(const QString &text, float current, float bankValue)
{
    // Starting from the bank's value covers both an empty box and one that holds no number, since
    // neither branch below then replaces it.
    float value = bankValue;
    // Compared as text before any parsing, because the box has lost digits: a score of 1.234 shows
    // as 1.23, and parsing that would change the score although nobody edited it.
    if (text == Text(current))
        value = current;
    else if (double v = 0; !text.isEmpty() && ReadScore(text, v))
        value = float(v);
    // Runs for all the cases above. With a bank value of 1, a typed 1, an emptied box and an
    // untouched 1.00 that was inherited at load all end as unset, so the score goes on following
    // the bank.
    UnsetBankScore(value, bankValue);
    return value;
}

float EditorScores::StorePlain(const QString &text, float current)
{
    // Returning the stored number keeps digits that the two-place text dropped. It also keeps an
    // unset score unset, since that one shows as an empty box.
    if (text == Text(current))
        return current;
    if (double v = 0; !text.isEmpty() && ReadScore(text, v))
        return float(v);
    // Reached by an emptied box over a set score and by text that is no number; neither erases the
    // score.
    return current;
}

float EditorScores::StoreStation(const QString &text, float current, float shown)
{
    // The value shown and the value stored can differ. A station maximum that is unset but shown
    // as 0 has the text 0.00; while the box still says so, the unset value is returned and not a
    // real 0.
    if (text == Text(shown))
        return current;
    if (double v = 0; ReadScore(text, v))
        return float(v);
    return current;
}

QString EditorKept(const QString &current, const QString &text)
{
    // QString treats a null and an empty string as equal, so the choice between the two operands
    // matters: returning the current value is what keeps a null string null.
    return text == current ? current : text;
}

void EditorSetList(TStringList &list, const QStringList &lines)
{
    // AddStrings appends, so without clearing first the old entries would stay and each store
    // would repeat the list.
    list.Clear();
    list.AddStrings(lines);
}

// --- single correct answer ---

void TSCAQuestion::LoadEditorValues(TEditorPart part, TEditorValues &v, const TEditorContext &editor)
{
    if (part != TEditorPart::Style)
        return;
    v.Indexes[QStringLiteral("cbxSCAItemNumbering")] = ItemNumbering();
    // The answer is a number in the question but is shown in the question's numbering, so the text
    // only makes sense together with the numbering chosen in the combo box.
    v.Texts[QStringLiteral("edtAnswer")] = NumberToText(Answer(), ItemNumbering());
    v.Texts[QStringLiteral("edtSCAItemSeparator")] = ItemSeparator();
    LoadAnswerScores(*this, v, editor.BankDefaults(), "edtCorrect", "edtIncorrect", "edtVoid");
    LoadPlainScores(*this, v, "edtPassMark", "edtSCAEbelScore", "edtSCACCTScore");
    // The check box is worked out from the items: one item with a hotspot is enough to tick it.
    bool hotspots = false;
    for (int n = 0; n < int(Items().size()); ++n)
        if (TSCAItem *item = SCAItem(n); item && item->HasHotspot())
            hotspots = true;
    v.Checks[QStringLiteral("chkSCAHotspots")] = hotspots;
}

void TSCAQuestion::StoreEditorValues(TEditorPart part, const TEditorValues &v, const TEditorContext &editor)
{
    if (part != TEditorPart::Style)
        return;
    SetItemNumbering(editor.ItemNumberStyle(v));
    // The text is resolved with the control values, so it is read in the numbering the editor
    // shows. A text that names no item gives 0.
    SetAnswer(editor.AnswerFromText(v.Text(QStringLiteral("edtAnswer")), v));
    SetItemSeparator(EditorKept(ItemSeparator(), v.Text(QStringLiteral("edtSCAItemSeparator"))));
    StoreAnswerScores(*this, v, editor.BankDefaults(), "edtCorrect", "edtIncorrect", "edtVoid");
    StorePlainScores(*this, v, "edtPassMark", "edtSCAEbelScore", "edtSCACCTScore");
    // Ticking the box leaves the items' areas as they are. Unticking it resets the area of each
    // item that has one, because the next load derives the tick from the items again.
    const bool hotspots = v.Checked(QStringLiteral("chkSCAHotspots"));
    SetHotspots(hotspots);
    if (!hotspots)
        for (int n = 0; n < int(Items().size()); ++n)
            if (TSCAItem *item = SCAItem(n); item && item->HasHotspot())
                item->SetHotspot(QRect(QPoint(0, 0), QPoint(0, 0)));
}

// --- single true/false ---

void TSTFQuestion::LoadEditorValues(TEditorPart part, TEditorValues &v, const TEditorContext &editor)
{
    if (part != TEditorPart::Style)
        return;
    LoadAnswerScores(*this, v, editor.BankDefaults(), "edtSTFCorrect", "edtSTFIncorrect", "edtSTFVoid");
    LoadPlainScores(*this, v, "edtSTFPassMark", "edtSTFEbelScore", "edtSTFCCTScore");
    // An answer that is neither 0 nor 1 leaves both buttons off, which the store turns into -1.
    v.Checks[QStringLiteral("rbSTFFalse")] = Answer() == 0;
    v.Checks[QStringLiteral("rbSTFTrue")] = Answer() == 1;
}

void TSTFQuestion::StoreEditorValues(TEditorPart part, const TEditorValues &v, const TEditorContext &editor)
{
    if (part != TEditorPart::Style)
        return;
    StoreAnswerScores(*this, v, editor.BankDefaults(), "edtSTFCorrect", "edtSTFIncorrect", "edtSTFVoid");
    StorePlainScores(*this, v, "edtSTFPassMark", "edtSTFEbelScore", "edtSTFCCTScore");
    // False is 0 and true is 1. With neither button on, the answer becomes -1, so an unanswered
    // question is not stored as false.
    SetAnswer(v.Checked(QStringLiteral("rbSTFFalse")) ? 0 : v.Checked(QStringLiteral("rbSTFTrue")) ? 1 : -1);
}

// --- multiple true/false ---

void TMTFQuestion::LoadEditorValues(TEditorPart part, TEditorValues &v, const TEditorContext &editor)
{
    if (part != TEditorPart::Style)
        return;
    // The question level has no answer to load here: each item carries its own true or false,
    // moved by the item's own pair of methods.
    v.Indexes[QStringLiteral("cbxMTFItemNumbering")] = ItemNumbering();
    v.Texts[QStringLiteral("edtMTFItemSeparator")] = ItemSeparator();
    LoadAnswerScores(*this, v, editor.BankDefaults(), "edtMTFCorrect", "edtMTFIncorrect", "edtMTFVoid");
    LoadPlainScores(*this, v, "edtMTFPassMark", "edtMTFEbelScore", "edtMTFCCTScore");
}

void TMTFQuestion::StoreEditorValues(TEditorPart part, const TEditorValues &v, const TEditorContext &editor)
{
    if (part != TEditorPart::Style)
        return;
    SetItemNumbering(editor.ItemNumberStyle(v));
    SetItemSeparator(EditorKept(ItemSeparator(), v.Text(QStringLiteral("edtMTFItemSeparator"))));
    StoreAnswerScores(*this, v, editor.BankDefaults(), "edtMTFCorrect", "edtMTFIncorrect", "edtMTFVoid");
    StorePlainScores(*this, v, "edtMTFPassMark", "edtMTFEbelScore", "edtMTFCCTScore");
}

void TMTFItem::LoadEditorValues(TEditorValues &v, const TEditorContext &)
{
    v.Checks[QStringLiteral("rbTrue")] = Answer() == 1;
    v.Checks[QStringLiteral("rbFalse")] = Answer() == 0;
    v.Checks[QStringLiteral("chkMTFOmit")] = Status() == isOmit;
}

void TMTFItem::StoreEditorValues(const TEditorValues &v, const TEditorContext &)
{
    // The same coding as for a single true/false question: 1 for true, 0 for false and -1 when
    // neither button is on.
    SetAnswer(v.Checked(QStringLiteral("rbTrue")) ? 1 : v.Checked(QStringLiteral("rbFalse")) ? 0 : -1);
    // The status is set either way, so unticking the box takes an earlier omission back.
    SetStatus(v.Checked(QStringLiteral("chkMTFOmit")) ? isOmit : isNone);
}

// --- extended matching ---

void TEMQuestion::LoadEditorValues(TEditorPart part, TEditorValues &v, const TEditorContext &)
{
    // The Options part skips the settings below and loads just the option texts; the Style part
    // loads both.
    if (part == TEditorPart::Question)
        return;
    if (part == TEditorPart::Style) {
        v.Indexes[QStringLiteral("cbxEMItemNumbering")] = ItemNumbering();
        v.Texts[QStringLiteral("edtEMItemSeparator")] = ItemSeparator();
        // Bit value 2 of the layout says that the options stand on the picture. The other bits
        // belong to other settings and are masked out of the test.
        v.Checks[QStringLiteral("chkOptionsOnPicture")] = (Layout() & 2) != 0;
        v.Indexes[QStringLiteral("seOptions")] = int(Options().size());
    }
    // Control names count from 1 and the vector from 0, so the first option, index 0, goes to
    // redOption1. The store builds the names in the same way.
    for (int n = 0; n < int(Options().size()); ++n)
        v.Rich[QStringLiteral("redOption") + QString::number(n + 1)] = Options()[std::size_t(n)]->Text();
}

void TEMQuestion::StoreEditorValues(TEditorPart part, const TEditorValues &v, const TEditorContext &editor)
{
    if (part != TEditorPart::Style)
        return;
    // The numbering chosen here is that of the options, so it comes from OptionNumberStyle and not
    // from the item numbering the other styles ask for.
    SetItemNumbering(editor.OptionNumberStyle(v));
    SetItemSeparator(EditorKept(ItemSeparator(), v.Text(QStringLiteral("edtEMItemSeparator"))));
    if (v.Checked(QStringLiteral("chkOptionsOnPicture"))) {
        // Sets the one bit and leaves the rest: a layout of 1 becomes 3. The early return keeps
        // the option texts as they were while the options are on the picture.
        SetLayout(Layout() | 2);
        return;
    }
    // Clears just that bit, so a layout of 3 becomes 1.
    SetLayout(Layout() & ~2);
    for (int n = 0; n < int(Options().size()); ++n) {
        const QString name = QStringLiteral("redOption") + QString::number(n + 1);
        // An option without an edit among the values keeps its text. Without this test a missing
        // entry would read as an empty stream and wipe it.
        if (v.Rich.contains(name))
            Options()[std::size_t(n)]->SetText(v.Rich.value(name));
    }
}

void TEMItem::LoadEditorValues(TEditorValues &v, const TEditorContext &editor)
{
    v.Checks[QStringLiteral("rbEMMultipleCorrect")] = Multiple();
    v.Checks[QStringLiteral("rbEMSingleCorrect")] = !Multiple();
    // A stem with several correct options shows no single answer; the stored number stays
    // untouched behind the empty box.
    v.Texts[QStringLiteral("edtEMItemAnswer")] = Multiple() ? QString() : editor.OptionNumberText(Answer(), v);
    v.Lists[QStringLiteral("lbxItemKeywords")] = Keywords().ToQStringList();
    // Descriptions go to the list and numbers to the data under the same control name. The store
    // reads the numbers alone.
    editor.LoadCategoryList(Categories().ToQStringList(), v.Lists[QStringLiteral("lbxItemCategories")],
                            v.Data[QStringLiteral("lbxItemCategories")]);
}

void TEMItem::StoreEditorValues(const TEditorValues &v, const TEditorContext &editor)
{
    // Rebuilt from the numbers behind the list box, because the stem keeps category numbers as
    // text while the visible entries are descriptions. Clearing first prevents duplicates.
    Categories().Clear();
    for (int number : v.Data.value(QStringLiteral("lbxItemCategories")))
        Categories().Add(QString::number(number));
    EditorSetList(Keywords(), v.Lists.value(QStringLiteral("lbxItemKeywords")));
    // Has to come before the test below, which must see the newly chosen mode. In multiple mode
    // the answer box is ignored and the old answer number stays.
    SetMultiple(v.Checked(QStringLiteral("rbEMMultipleCorrect")));
    if (!Multiple())
        SetAnswer(editor.AnswerFromText(v.Text(QStringLiteral("edtEMItemAnswer")), v));
}

// --- modified essay and patient management problem ---

void TEssayQuestion::LoadEditorValues(TEditorPart part, TEditorValues &v, const TEditorContext &editor)
{
    if (part != TEditorPart::Style)
        return;
    const TQuestionBankDefaults bank = editor.BankDefaults();
    v.Indexes[QStringLiteral("cbxEssayItemNumbering")] = ItemNumbering();
    v.Texts[QStringLiteral("edtEssayItemSeparator")] = ItemSeparator();
    // Copies again, since LoadBank may fill them in. For this style the maximum falls back to
    // DefaultMaxScore, which can be the sum of the parts, and the pass mark to the bank's
    // VoidScore.
    float m = GetMaxScore(), p = PassMark();
    v.Texts[QStringLiteral("edtEssayMaxScore")] = EditorScores::LoadBank(m, DefaultMaxScore(bank));
    v.Texts[QStringLiteral("edtEssayPassMark")] = EditorScores::LoadBank(p, bank.VoidScore);
    SetMaxScore(m);
    SetPassMark(p);
    LoadPlainScores(*this, v, nullptr, "edtEssayEbelScore", "edtEssayCCTScore");
}

void TEssayQuestion::StoreEditorValues(TEditorPart part, const TEditorValues &v, const TEditorContext &editor)
{
    if (part != TEditorPart::Style)
        return;
    const TQuestionBankDefaults bank = editor.BankDefaults();
    SetItemNumbering(editor.ItemNumberStyle(v));
    SetItemSeparator(EditorKept(ItemSeparator(), v.Text(QStringLiteral("edtEssayItemSeparator"))));
    // The default is worked out again from the parts as they are now. If it comes to 5 and the box
    // gives 5, the maximum is stored unset and keeps following the parts.
    SetMaxScore(
        EditorScores::StoreBank(v.Text(QStringLiteral("edtEssayMaxScore")), GetMaxScore(), DefaultMaxScore(bank)));
    SetPassMark(EditorScores::StoreBank(v.Text(QStringLiteral("edtEssayPassMark")), PassMark(), bank.VoidScore));
    StorePlainScores(*this, v, nullptr, "edtEssayEbelScore", "edtEssayCCTScore");
}

void TEssayItem::LoadEditorValues(TEditorValues &v, const TEditorContext &editor)
{
    v.Rich[kPos] = Answer();
    float score = Score();
    // A part without marks of its own shows and takes the bank's CorrectScore.
    v.Texts[QStringLiteral("edtMarks")] = EditorScores::LoadBank(score, editor.BankDefaults().CorrectScore);
    SetScore(score);
}

void TEssayItem::StoreEditorValues(const TEditorValues &v, const TEditorContext &editor)
{
    // The answer changes only when its edit is among the values, so a store without that page does
    // not empty it.
    if (v.Rich.contains(kPos))
        SetAnswer(v.Rich.value(kPos));
    SetScore(EditorScores::StoreBank(v.Text(QStringLiteral("edtMarks")), Score(), editor.BankDefaults().CorrectScore));
}

// --- short written answer: its model answer is on the Question page ---

void TSWAQuestion::LoadEditorValues(TEditorPart part, TEditorValues &v, const TEditorContext &editor)
{
    if (part == TEditorPart::Question) {
        v.Rich[kPos] = Answer();
        return;
    }
    if (part != TEditorPart::Style)
        return;
    const TQuestionBankDefaults bank = editor.BankDefaults();
    float m = GetMaxScore(), p = PassMark();
    // The same two boxes as the essay's, but the maximum falls back straight to the bank's
    // IncorrectScore: no parts are summed here.
    v.Texts[QStringLiteral("edtEssayMaxScore")] = EditorScores::LoadBank(m, bank.IncorrectScore);
    v.Texts[QStringLiteral("edtEssayPassMark")] = EditorScores::LoadBank(p, bank.VoidScore);
    SetMaxScore(m);
    SetPassMark(p);
    LoadPlainScores(*this, v, nullptr, "edtEssayEbelScore", "edtEssayCCTScore");
}

void TSWAQuestion::StoreEditorValues(TEditorPart part, const TEditorValues &v, const TEditorContext &editor)
{
    if (part == TEditorPart::Question) {
        if (v.Rich.contains(kPos))
            SetAnswer(v.Rich.value(kPos));
        // Returns here because the scores belong to the Style part; reading their boxes now could
        // take missing entries for emptied ones and reset the scores to the bank's.
        return;
    }
    if (part != TEditorPart::Style)
        return;
    const TQuestionBankDefaults bank = editor.BankDefaults();
    SetMaxScore(
        EditorScores::StoreBank(v.Text(QStringLiteral("edtEssayMaxScore")), GetMaxScore(), bank.IncorrectScore));
    SetPassMark(EditorScores::StoreBank(v.Text(QStringLiteral("edtEssayPassMark")), PassMark(), bank.VoidScore));
    StorePlainScores(*this, v, nullptr, "edtEssayEbelScore", "edtEssayCCTScore");
}

// --- station ---

void TOSCEStation::LoadEditorValues(TEditorPart part, TEditorValues &v, const TEditorContext &)
{
    if (part != TEditorPart::Style)
        return;
    v.Indexes[QStringLiteral("cbxOSCEStationStyle")] = StnStyle();
    v.Indexes[QStringLiteral("cbxOSCEQnNumbering")] = ItemNumbering();
    v.Texts[QStringLiteral("edtOSCEQnSeparator")] = ItemSeparator();
    v.Indexes[QStringLiteral("cbxOSCERespNumbering")] = ResponseNumbering();
    v.Texts[QStringLiteral("edtOSCERespSeparator")] = ResponseSeparator();
    // Shows the getter's value, which is not always the stored one. The store below relies on this
    // and hands StoreStation both.
    v.Texts[QStringLiteral("edtOSCEMaxScore")] = EditorScores::Text(GetMaxScore());
    v.Texts[QStringLiteral("edtOSCEWeightedScore")] = EditorScores::Text(WeightedScore());
    LoadPlainScores(*this, v, "edtOSCEPassMark", "edtOSCEEbelScore", "edtOSCECCTScore");
    v.Checks[QStringLiteral("chkOSCEUsesGrade")] = PassMarkUsesGrade();
    v.Checks[QStringLiteral("chkOSCEDoubleStation")] = DoubleStn();
}

void TOSCEStation::StoreEditorValues(TEditorPart part, const TEditorValues &v, const TEditorContext &editor)
{
    if (part != TEditorPart::Style)
        return;
    auto t = [&](const char *name) { return v.Text(Name(name)); };
    // A missing entry falls back to 0, and the clamp turns -1, a combo box with nothing selected,
    // into 0 as well, so no negative number is cast to the enumeration.
    SetStnStyle(TOSCEStnStyle(std::max(0, v.Index(QStringLiteral("cbxOSCEStationStyle"), 0))));
    SetItemNumbering(editor.ItemNumberStyle(v));
    SetItemSeparator(EditorKept(ItemSeparator(), t("edtOSCEQnSeparator")));
    SetResponseNumbering(TNumberStyle(std::max(0, v.Index(QStringLiteral("cbxOSCERespNumbering"), 0))));
    SetResponseSeparator(EditorKept(ResponseSeparator(), t("edtOSCERespSeparator")));
    // The stored maximum is read directly from the detail record and the shown one from the
    // getter. The remaining scores show what they store and therefore pass the same value twice.
    SetMaxScore(EditorScores::StoreStation(t("edtOSCEMaxScore"), StationDetail()->MaxScore(), GetMaxScore()));
    SetWeightedScore(EditorScores::StoreStation(t("edtOSCEWeightedScore"), WeightedScore(), WeightedScore()));
    SetPassMark(EditorScores::StoreStation(t("edtOSCEPassMark"), PassMark(), PassMark()));
    SetEbelScore(EditorScores::StoreStation(t("edtOSCEEbelScore"), EbelScore(), EbelScore()));
    SetCCTScore(EditorScores::StoreStation(t("edtOSCECCTScore"), CCTScore(), CCTScore()));
    SetPassMarkUsesGrade(v.Checked(QStringLiteral("chkOSCEUsesGrade")));
    SetDoubleStn(v.Checked(QStringLiteral("chkOSCEDoubleStation")));
}

std::optional<QByteArray> TOSCEStation::EditorNewItemText(int number) const
{
    // A new checklist item starts with its number, in the station's numbering.
    QByteArray stream;
    BuildNumberRichText(stream, ItemNumbering(), ItemSeparator(), 0, number, Defaults->Font);
    return stream;
}

namespace
{
// The station an item's borders inherit from; nullptr when the editor holds no station.
const TOSCEStation *StationOf(const TBaseQuestion *text)
{
    // Stays null unless the visit finds a station. The pointer is borrowed from the edited text
    // and is valid only as long as that text.
    const TOSCEStation *station = nullptr;
    if (text)
        VisitSomeStyles(*text, [&](const TOSCEStation &own) { station = &own; });
    return station;
}
} // namespace

void TCustomOSCEItem::LoadEditorValues(TEditorValues &v, const TEditorContext &editor)
{
    v.Indexes[QStringLiteral("speResponses")] = int(Responses().size());
    // Item, then station, then bank: the effective border shows on the buttons.
    const TOSCEStation *station = StationOf(editor.Text());
    const TCustomBank *bank = editor.Bank();
    TResponseBorderStyle border = RespBorderStyle();
    TBorderLineWidth width = RespBorderWidth();
    TBorderLine line = RespBorderLine();
    // The three settings fall back independently, and the bank is asked only if the station has
    // the marker too. If nobody gives a value, the marker remains and no button of that group is
    // on.
    if (border == rbsDefault && station)
        border = station->ResponseBorder();
    if (border == rbsDefault && bank)
        border = bank->ResponseBorder();
    if (width == blwDefault && station)
        width = station->ResponseBorderWidth();
    if (width == blwDefault && bank)
        width = bank->RespBorderWidth();
    if (line == blDefault && station)
        line = station->ResponseBorderLine();
    if (line == blDefault && bank)
        line = bank->RespBorderLine();
    // The item now holds the effective values in place of the markers. The store uses width and
    // line as its starting point when no button is pressed, and turns inherited values back into
    // markers.
    SetRespBorderStyle(border);
    SetRespBorderWidth(width);
    SetRespBorderLine(line);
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

void TCustomOSCEItem::StoreEditorValues(const TEditorValues &v, const TEditorContext &editor)
{
    // With no border button on, the style goes back to the marker, whereas width and line keep the
    // item's present value.
    TResponseBorderStyle border = rbsDefault;
    if (v.Checked(QStringLiteral("rbEach")))
        border = rbsEach;
    else if (v.Checked(QStringLiteral("rbAll")))
        border = rbsAll;
    else if (v.Checked(QStringLiteral("rbNone")))
        border = rbsNone;
    else if (v.Checked(QStringLiteral("rbUnderline")))
        border = rbsBottom;
    TBorderLineWidth width = RespBorderWidth();
    if (v.Checked(QStringLiteral("btnHairline")))
        width = blwHairline;
    else if (v.Checked(QStringLiteral("btnThin")))
        width = blwThin;
    else if (v.Checked(QStringLiteral("btnMedium")))
        width = blwMedium;
    else if (v.Checked(QStringLiteral("btnThick")))
        width = blwThick;
    TBorderLine line = RespBorderLine();
    if (v.Checked(QStringLiteral("btnContinuous")))
        line = blContinuous;
    else if (v.Checked(QStringLiteral("btnDot")))
        line = blDot;
    else if (v.Checked(QStringLiteral("btnDash")))
        line = blDash;
    // A value equal to what the item would inherit goes back to the marker, so later changes of the station's (or
    // the bank's) setting reach the item.
    const TOSCEStation *station = StationOf(editor.Text());
    const TCustomBank *bank = editor.Bank();
    // The value an item with the marker would get: the station's own, or the bank's when the
    // station has the marker. With the station on rbsDefault and the bank on rbsAll this gives
    // rbsAll, so an item set to rbsAll is stored as rbsDefault.
    auto inherited = [](auto stationValue, auto bankValue, auto marker) {
        return stationValue == marker ? bankValue : stationValue;
    };
    // Without a bank, the marker stands in for its value, so only a setting the station makes
    // itself can match a concrete choice.
    if (station) {
        if (border == inherited(station->ResponseBorder(), bank ? bank->ResponseBorder() : rbsDefault, rbsDefault))
            border = rbsDefault;
        if (width == inherited(station->ResponseBorderWidth(), bank ? bank->RespBorderWidth() : blwDefault, blwDefault))
            width = blwDefault;
        if (line == inherited(station->ResponseBorderLine(), bank ? bank->RespBorderLine() : blDefault, blDefault))
            line = blDefault;
    }
    SetRespBorderStyle(border);
    SetRespBorderWidth(width);
    SetRespBorderLine(line);
}
