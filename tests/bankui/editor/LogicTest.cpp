// The editor's mapping between a question and its control values, without widgets: every style survives a load
// and store untouched, the score conventions, answers, station borders, validation rules and the bank lists.
#include "bankui/editor/Logic.h"
#include "bankui/EMResponses.h"
#include "bankui/NumberKeyFilter.h"
#include "tests/bankui/EditorTestSupport.h"
#include "util/ScopeGuard.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace
{

// Loads and stores every page of every text, as an OK that visits each page would.
void VisitAllPages(TQuestionEditLogic &logic, TEditorValues &values)
{
    // The fixed pages are loaded first and stored last, around the sheets. StoreFixed gets the
    // values just as LoadFixed left them, because the sheet pages work on copies.
    logic.LoadFixed(values);
    for (int tab = 0; tab < logic.SheetCount(); ++tab) {
        // The tab position is mapped to a language, as the two need not be the same number.
        const int language = logic.SheetLanguage(tab);
        // Tag 0 is the question text and items count from 1, so the loop has to include ItemCount
        // itself.
        for (int tag = 0; tag <= logic.ItemCount(language); ++tag) {
            // A fresh copy for each page, so what one page loaded cannot be stored into the next.
            TEditorValues page = values;
            logic.LoadSheet(language, tag, page);
            logic.StoreSheet(language, tag, page);
        }
    }
    logic.StoreFixed(values);
}

class EditorLogicDb : public QuestionDbTest
{
protected:
    void SetUp() override
    {
        QuestionDbTest::SetUp();
        // A skip raised in the base SetUp leaves just that function, so this one has to stop by
        // itself.
        if (IsSkipped())
            return;
        // Defaults is shared by the tests, so the settings these rely on are set each time instead
        // of being taken over from an earlier test.
        Defaults->Language = 0;
        Defaults->ShowFeedback = true;
        Defaults->Flags.Clear();
        Defaults->Flags.AddObject(QStringLiteral("Reviewed"), std::make_unique<TFlagType>(QStringLiteral("Reviewed")));
        Defaults->Flags.AddObject(QStringLiteral("Hidden"),
                                  std::make_unique<TFlagType>(QStringLiteral("Hidden"), false));
        Defaults->Flags.AddObject(QStringLiteral("Pilot"), std::make_unique<TFlagType>(QStringLiteral("Pilot")));
        fBank.SetFileName(QStringLiteral("BANKA"));
        // These are the scores that a question inherits where its own are unset.
        fBank.SetCorrectScore(1.0f);
        fBank.SetIncorrectScore(0.0f);
        fBank.SetVoidScore(0.0f);
    }
    TBank fBank;
};

TEST_P(EditorLogicDb, EveryStyleComesBackUnchangedFromLoadAndStore)
{
    // Each style gets its own question number, starting at 11, so the stored questions do not
    // collide.
    int number = 10;
    for (TQuestionStyle style : EditedStyles()) {
        SCOPED_TRACE(QuestionStyleNames[style].toStdString());
        ++number;
        const auto before = StoreForEditing(style, number, 2);
        auto q = LoadQuestion(QStringLiteral("BANKA"), number);
        // A second load of the same rows gives an independent object that the logic does not
        // touch, to compare the visited one against.
        auto original = LoadQuestion(QStringLiteral("BANKA"), number);
        // With fewer than two texts the walk over the pages would not try a second language.
        ASSERT_GE(q->Texts().size(), 2u);

        TQuestionEditLogic logic(*q, &fBank);
        TEditorValues values;
        // No control is changed, so any difference found afterwards comes from the mapping itself,
        // such as a rounded score or an inherited value written out as the question's own.
        VisitAllPages(logic, values);
        ExpectStoredUnchanged(*q, *original, before);
    }
}

TEST_P(EditorLogicDb, OneChangedControlChangesExactlyItsField)
{
    // Each case makes one change twice: Edit through the control values, Expect directly on the
    // model. The two questions must then compare equal, so a side effect on another field fails
    // the case as well.
    struct TCase {
        TQuestionStyle Style;
        int Tag; // -1 fixed pages
        std::function<void(TEditorValues &)> Edit;
        std::function<void(TQuestion &)> Expect;
    };
    // Page tags count items from 1 and the model counts them from 0, so tag 2 goes with GetItem(1)
    // or Stem(1). Typed answers are letters turned into numbers: "c" is stored as 3 and "b" as 2.
    const std::vector<TCase> cases = {
        {qsSingleCA, -1, [](TEditorValues &v) { v.Texts["edtQnTitle"] = "Renamed"; },
         [](TQuestion &q) { q.SetTitle("Renamed"); }},
        {qsSingleCA, -1, [](TEditorValues &v) { v.Texts["edtCorrect"] = "2"; },
         [](TQuestion &q) { TextOf<TSCAQuestion>(q)->SetCorrect(2.0f); }},
        {qsSingleCA, -1, [](TEditorValues &v) { v.Texts["edtAnswer"] = "c"; },
         [](TQuestion &q) { TextOf<TSCAQuestion>(q)->SetAnswer(3); }},
        {qsSingleCA, 2, [](TEditorValues &v) { v.Rich["redQuestion"] = Rtf("New option"); },
         [](TQuestion &q) { TextOf<TSCAQuestion>(q)->GetItem(1)->SetText(Rtf("New option")); }},
        {qsMultipleTF, 1, [](TEditorValues &v) { v.Checks["rbTrue"] = true, v.Checks["rbFalse"] = false; },
         [](TQuestion &q) { TextOf<TMTFQuestion>(q)->MTFItem(0)->SetAnswer(1); }},
        {qsMultipleTF, -1, [](TEditorValues &v) { v.Texts["edtMTFPassMark"] = "1.5"; },
         [](TQuestion &q) { TextOf<TMTFQuestion>(q)->SetPassMark(1.5f); }},
        {qsSingleTF, -1, [](TEditorValues &v) { v.Checks["rbSTFTrue"] = false, v.Checks["rbSTFFalse"] = true; },
         [](TQuestion &q) { TextOf<TSTFQuestion>(q)->SetAnswer(0); }},
        {qsExtended, 2, [](TEditorValues &v) { v.Texts["edtEMItemAnswer"] = "b"; },
         [](TQuestion &q) { TextOf<TEMQuestion>(q)->Stem(1)->SetAnswer(2); }},
        {qsExtended, -1, [](TEditorValues &v) { v.Rich["redOption2"] = Rtf("Other"); },
         [](TQuestion &q) { TextOf<TEMQuestion>(q)->Options()[1]->SetText(Rtf("Other")); }},
        {qsEssay, 1, [](TEditorValues &v) { v.Texts["edtMarks"] = "3"; },
         [](TQuestion &q) { TextOf<TEssayQuestion>(q)->Part(0)->SetScore(3.0f); }},
        {qsShortEssay, 0, [](TEditorValues &v) { v.Rich["redPosFeedback"] = Rtf("Other answer"); },
         [](TQuestion &q) { TextOf<TSWAQuestion>(q)->SetAnswer(Rtf("Other answer")); }},
        {qsOSCE, -1, [](TEditorValues &v) { v.Texts["edtOSCEMaxScore"] = "12"; },
         [](TQuestion &q) { TextOf<TOSCEStation>(q)->SetMaxScore(12.0f); }},
        {qsOSCE, 2, [](TEditorValues &v) { v.Checks["rbAll"] = true; },
         [](TQuestion &q) { TextOf<TOSCEStation>(q)->Item(1)->SetRespBorderStyle(rbsAll); }},
        {qsPMP, -1, [](TEditorValues &v) { v.Texts["memPersonnel"] = "Two"; },
         [](TQuestion &q) { q.SetPersonnel("Two"); }},
        {qsPMP, -1, [](TEditorValues &v) { v.Checks["chkFlag2"] = false; }, [](TQuestion &q) { q.SetFlag(2, false); }},
        {qsSingleCA, -1,
         [](TEditorValues &v) {
             // The control holds the whole list, so "wrist", which the question already has, is
             // repeated and the expected question gains just "ulna".
             v.Lists["lbxKeywords"] = QStringList{"wrist", "ulna"};
         },
         [](TQuestion &q) { q.Keywords().Add("ulna"); }},
    };
    int number = 30;
    for (const TCase &c : cases) {
        ++number;
        SCOPED_TRACE(number);
        auto made = MakeEditorQuestion(c.Style, number);
        // Stored and read back, so that both copies start from the same database state and differ
        // by the edit alone.
        InsertQuestion(*made);
        auto q = LoadQuestion(QStringLiteral("BANKA"), number);
        auto expected = LoadQuestion(QStringLiteral("BANKA"), number);
        c.Expect(*expected);
        TQuestionEditLogic logic(*q, &fBank);
        TEditorValues values;
        logic.LoadFixed(values);
        // The edit has to fall between load and store: made before LoadSheet, it could be
        // overwritten by the loaded value. An item page is stored before the fixed pages, the
        // order VisitAllPages uses too.
        if (c.Tag >= 0) {
            logic.LoadSheet(0, c.Tag, values);
            c.Edit(values);
            logic.StoreSheet(0, c.Tag, values);
        } else {
            c.Edit(values);
        }
        logic.StoreFixed(values);
        EXPECT_TRUE(q->Compare(expected.get()));
        // Guards against an empty case: if neither Edit nor Expect had an effect, the comparison
        // above would pass as well.
        auto untouched = LoadQuestion(QStringLiteral("BANKA"), number);
        EXPECT_FALSE(q->Compare(untouched.get())) << "the edit reached the question";
    }
}

TH_INSTANTIATE_DB_TEST(EditorLogicDb);

// The tests on this fixture build their questions in memory, so they need no database and run once
// instead of once per database.
class EditorLogic : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Defaults->Language = 0;
        Defaults->ShowFeedback = false;
        // The expected validation messages, such as "Answer Missing." and "Option b Text
        // Missing.", contain these words.
        Defaults->CorrectLabel = QStringLiteral("Answer");
        Defaults->OptionLabel = QStringLiteral("Option");
        fBank.SetCorrectScore(1.0f);
        fBank.SetIncorrectScore(0.0f);
        fBank.SetVoidScore(0.0f);
    }
    TBank fBank;
};

TEST_F(EditorLogic, BankBackedScoresInheritAndGoBackToUnset)
{
    auto q = MakeEditorQuestion(qsSingleCA, 1);
    TQuestionEditLogic logic(*q, &fBank);
    TEditorValues v;
    logic.LoadFixed(v);
    EXPECT_EQ(v.Text("edtCorrect"), QStringLiteral("1.00")) << "unset shows the bank's value";
    // The pass mark is 0.333 and the edit shows two decimals, so a store that read the text back
    // would turn it into 0.33.
    EXPECT_EQ(v.Text("edtPassMark"), QStringLiteral("0.33"));
    logic.StoreFixed(v);
    auto *sca = TextOf<TSCAQuestion>(*q);
    // An inherited score is not copied into the question; a bank score changed later would still
    // apply to it.
    EXPECT_TRUE(std::isnan(sca->Correct())) << "the bank's value is stored unset";
    EXPECT_FLOAT_EQ(sca->PassMark(), 0.333f) << "an untouched edit keeps the value it rounded";

    logic.LoadFixed(v);
    // Three different outcomes from one store. 2 differs from the bank's 1 and becomes the
    // question's own score; an emptied edit with a bank score behind it means "inherit"; the pass
    // mark has no bank score, so emptying it changes nothing.
    v.Texts["edtCorrect"] = QStringLiteral("2");
    v.Texts["edtIncorrect"] = QStringLiteral("");
    v.Texts["edtPassMark"] = QStringLiteral("");
    logic.StoreFixed(v);
    EXPECT_FLOAT_EQ(sca->Correct(), 2.0f);
    EXPECT_TRUE(std::isnan(sca->Incorrect())) << "an emptied edit takes the bank's value, stored unset";
    EXPECT_FLOAT_EQ(sca->PassMark(), 0.333f) << "clearing a plain score leaves it";

    // With no value to keep, text that is not a number must leave the score unset and not turn it
    // into 0.
    sca->SetPassMark(NAN);
    logic.LoadFixed(v);
    EXPECT_EQ(v.Text("edtPassMark"), QString());
    v.Texts["edtPassMark"] = QStringLiteral("abc");
    logic.StoreFixed(v);
    EXPECT_TRUE(std::isnan(sca->PassMark()));
}

// A new question's pass mark and standard-setting scores are unset: their edits are empty, OK leaves them so,
// and a number typed in sets them.
TEST_F(EditorLogic, ANewQuestionsPlainScoresShowUnsetAndOKLeavesThemUnset)
{
    const struct {
        TQuestionStyle style;
        std::vector<const char *> edits;
    } cases[] = {
        {qsSingleCA, {"edtPassMark", "edtSCAEbelScore", "edtSCACCTScore"}},
        {qsMultipleTF, {"edtMTFPassMark", "edtMTFEbelScore", "edtMTFCCTScore"}},
        {qsSingleTF, {"edtSTFPassMark", "edtSTFEbelScore", "edtSTFCCTScore"}},
        {qsEssay, {"edtEssayEbelScore", "edtEssayCCTScore"}},
        {qsShortEssay, {"edtEssayEbelScore", "edtEssayCCTScore"}},
        {qsOSCE, {"edtOSCEEbelScore", "edtOSCECCTScore"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.style));
        Defaults->Languages = c.style == qsOSCE ? 3 : 1;
        auto q = std::make_unique<TQuestion>();
        q->SetBankName(QStringLiteral("BANKA"));
        q->SetStyle(c.style);
        // Built by CreateQuestion, because the question from MakeEditorQuestion already has values
        // such as a pass mark of 0.333. Bank name and style are set before the call.
        q->CreateQuestion(&fBank);
        TQuestionEditLogic logic(*q, &fBank);
        TEditorValues v;
        logic.LoadFixed(v);
        for (const char *edit : c.edits)
            EXPECT_EQ(v.Text(edit), QString()) << edit;
        logic.StoreFixed(v);
        // Loaded into new values, so an empty edit here reflects the question and not text left
        // over in v.
        TEditorValues again;
        logic.LoadFixed(again);
        for (const char *edit : c.edits)
            EXPECT_EQ(again.Text(edit), QString()) << edit << " after OK";
        // One edit of each style is enough to show that the empty state is not permanent: 2.5 is
        // stored and comes back with two decimals.
        v.Texts[c.edits.front()] = QStringLiteral("2.5");
        logic.StoreFixed(v);
        logic.LoadFixed(again);
        EXPECT_EQ(again.Text(c.edits.front()), QStringLiteral("2.50"));
    }
}

// The Status box shows the status a new question gets, which is what its report prints: the letter "A" while
// no status is configured, or a configured name.
TEST_F(EditorLogic, TheStatusBoxShowsTheNewQuestionsStatusAsTheReportPrintsIt)
{
    // The statuses, their count and the new status are changed below, so they are copied first for
    // the lines at the end to put back.
    const TStringList savedStatuses = [] {
        TStringList copy;
        for (int i = 0; i < Defaults->QuestionStatus.Count(); ++i)
            copy.Add(Defaults->QuestionStatus[i]);
        return copy;
    }();
    const int savedCount = Defaults->StatusCount;
    const QString savedNew = Defaults->NewQuestionStatus;
    struct Case {
        bool configured;
        QString newStatus;
        QString shown;
    } const cases[] = {{false, "A", "A"}, {true, "Live", "Live"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        // List and count are cleared together, so the second case does not start with the first
        // one's letters.
        Defaults->QuestionStatus.Clear();
        Defaults->StatusCount = 0;
        if (c.configured) {
            Defaults->AddQuestionStatus(QStringLiteral("Draft"));
            Defaults->AddQuestionStatus(QStringLiteral("Live"));
        } else {
            // The state with nothing configured: the list holds the letters A to Z while
            // StatusCount stays 0.
            for (char l = 'A'; l <= 'Z'; ++l)
                Defaults->QuestionStatus.Add(QString(QLatin1Char(l)));
        }
        Defaults->NewQuestionStatus = c.newStatus;
        auto q = MakeEditorQuestion(qsSingleCA, 1);
        // Set by name, so the question has to find the matching entry in the list just filled.
        q->SetUserStatusString(Defaults->NewQuestionStatus);
        TQuestionEditLogic logic(*q, &fBank);
        TEditorValues v;
        logic.LoadFixed(v);
        const QStringList listed = v.Lists.value(QStringLiteral("edtStatus"));
        const int index = v.Index(QStringLiteral("edtStatus"));
        // Checked before listed[index] is read, since an index of -1 or one past the end would
        // reach outside the list.
        ASSERT_TRUE(index >= 0 && index < listed.size()) << "the box shows no status";
        EXPECT_EQ(listed[index], c.shown);
        EXPECT_EQ(q->GetUserStatusString(), c.shown) << "the report and the CSV print this";
        // Compares the stored number and not just the name, so a store that moved the question to
        // another entry would be noticed.
        const int number = q->UserStatus();
        logic.StoreFixed(v);
        EXPECT_EQ(q->UserStatus(), number) << "OK keeps the status shown";
    }
    Defaults->QuestionStatus.Clear();
    for (int i = 0; i < savedStatuses.Count(); ++i)
        Defaults->QuestionStatus.Add(savedStatuses[i]);
    Defaults->StatusCount = savedCount;
    Defaults->NewQuestionStatus = savedNew;
}

TEST_F(EditorLogic, StationMaximumLeftUnsetStaysUnset)
{
    auto q = MakeEditorQuestion(qsOSCE, 1);
    auto *stn = TextOf<TOSCEStation>(*q);
    stn->SetMaxScore(NAN);
    TQuestionEditLogic logic(*q, &fBank);
    TEditorValues v;
    logic.LoadFixed(v);
    // Unlike a pass mark, an unset station maximum shows as zero and not as an empty edit. The
    // stored value therefore cannot be told from the number alone: the loaded "0.00" left as it
    // was keeps NaN, while a typed "0" sets 0.
    EXPECT_EQ(v.Text("edtOSCEMaxScore"), QStringLiteral("0.00"));
    logic.StoreFixed(v);
    EXPECT_TRUE(std::isnan(stn->StationDetail()->MaxScore()));
    v.Texts["edtOSCEMaxScore"] = QStringLiteral("0");
    logic.StoreFixed(v);
    EXPECT_FLOAT_EQ(stn->StationDetail()->MaxScore(), 0.0f) << "a typed 0 is a real maximum";
}

// Under a comma locale the station's score boxes show and read numbers as its mark sheet prints them ("2,5"), and a
// number typed with a point is still taken.
TEST_F(EditorLogic, StationScoresShowAndReadTheLocalesDecimalComma)
{
    // Takes a copy of the default locale before it is changed. The guard below refers to this
    // copy, so it has to be declared first and outlive the guard, which also runs when the test
    // ends early.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TScopeExit restore([&] { QLocale::setDefault(before); });
    auto q = MakeEditorQuestion(qsOSCE, 1);
    auto *stn = TextOf<TOSCEStation>(*q);
    stn->SetMaxScore(2.5f);
    TQuestionEditLogic logic(*q, &fBank);
    TEditorValues v;
    logic.LoadFixed(v);
    EXPECT_EQ(v.Text("edtOSCEMaxScore"), QStringLiteral("2,50"));
    // "2,50" is the text as loaded and "3,75" a new number with a comma. "4.25" is the hard one:
    // in German the point groups thousands, so a reading by locale alone could refuse it or take
    // it for 425.
    const struct {
        const char *Typed;
        float Stored;
    } cases[] = {{"2,50", 2.5f}, {"3,75", 3.75f}, {"4.25", 4.25f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        v.Texts["edtOSCEMaxScore"] = QString::fromLatin1(c.Typed);
        logic.StoreFixed(v);
        EXPECT_FLOAT_EQ(stn->StationDetail()->MaxScore(), c.Stored);
    }
}

// The item scores and responses dialogs show scores as the editor's boxes do, in the user's locale, and read them
// back in it or with a point.
TEST(ItemScoreText, FollowsTheLocalesDecimalComma)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TScopeExit restore([&] { QLocale::setDefault(before); });
    // Written with two decimals, but "2,5" with one is read as well.
    EXPECT_EQ(ResponseScoreText(2.5f), QStringLiteral("2,50"));
    EXPECT_FLOAT_EQ(ReadScoreText(QStringLiteral("2,5")), 2.5f);
    EXPECT_FLOAT_EQ(ReadScoreText(QStringLiteral("-0.75")), -0.75f);
    // NaN and not 0, so the caller can tell text that is no number from a typed zero.
    EXPECT_TRUE(std::isnan(ReadScoreText(QStringLiteral("two"))));
    // The keys the score boxes take agree with what they read.
    for (const char key : {',', '.', '-', '7'})
        EXPECT_TRUE(AcceptScoreKey(QLatin1Char(key))) << key;
    // A blank and a semicolon are refused along with letters, as they have no place in a score.
    for (const char key : {'x', ' ', ';'})
        EXPECT_FALSE(AcceptScoreKey(QLatin1Char(key))) << key;
}

TEST_F(EditorLogic, StationItemBordersInheritFromStationThenBank)
{
    auto q = MakeEditorQuestion(qsOSCE, 1);
    auto *stn = TextOf<TOSCEStation>(*q);
    // Style, width and line are each resolved on their own, from item to station to bank. The
    // set-up ends each search at a different level: the style at the bank, the width at the
    // station, the line at the item, where the dash also wins over the bank's dot.
    stn->SetResponseBorder(rbsDefault);
    stn->SetResponseBorderWidth(blwThin);
    stn->SetResponseBorderLine(blDefault);
    fBank.SetResponseBorder(rbsBottom);
    fBank.SetRespBorderLine(blDot);
    // Index 1 in the model is the item on page 2, the tag that LoadSheet and StoreSheet get below.
    TOSCEItem *item = stn->Item(1);
    item->SetRespBorderStyle(rbsDefault);
    item->SetRespBorderWidth(blwDefault);
    item->SetRespBorderLine(blDash);
    TQuestionEditLogic logic(*q, &fBank);
    TEditorValues v;
    logic.LoadFixed(v);
    logic.LoadSheet(0, 2, v);
    EXPECT_TRUE(v.Checked("rbUnderline")) << "bank's style, the station has none";
    EXPECT_TRUE(v.Checked("btnThin")) << "station's width";
    EXPECT_TRUE(v.Checked("btnDash")) << "the item's own line";
    // The page shows resolved values, but storing them unchanged must leave the defaults in the
    // item. Written out, they would cut it off from later changes to the station or the bank.
    logic.StoreSheet(0, 2, v);
    EXPECT_EQ(item->RespBorderStyle(), rbsDefault);
    EXPECT_EQ(item->RespBorderWidth(), blwDefault);
    EXPECT_EQ(item->RespBorderLine(), blDash);
    // Both buttons have to be set, as plain values have no button group that would clear the old
    // choice.
    v.Checks["rbUnderline"] = false;
    v.Checks["rbEach"] = true;
    logic.StoreSheet(0, 2, v);
    EXPECT_EQ(item->RespBorderStyle(), rbsEach);
}

TEST_F(EditorLogic, AnswerNumbersFollowTheNumberStyleAndTheItemCount)
{
    auto q = MakeEditorQuestion(qsSingleCA, 1);
    TQuestionEditLogic logic(*q, &fBank);
    TEditorValues v;
    logic.LoadFixed(v);
    EXPECT_EQ(v.Text("edtAnswer"), QStringLiteral("b"));
    // The text is read in the chosen number style and then held against the three items. "d" would
    // be 4, one more than there are, so it gives 0, the same as "-1" and an empty text; "iii" in
    // Roman is 3 and just fits.
    struct {
        TNumberStyle Style;
        const char *Text;
        int Answer;
    } cases[] = {{nsLowerCase, "c", 3}, {nsLowerCase, "d", 0}, {nsNumeric, "2", 2}, {nsNumeric, "-1", 0},
                 {nsRoman, "iii", 3},   {nsUpperCase, "A", 1}, {nsNumeric, "", 0}};
    for (const auto &c : cases) {
        // The style comes from the control values passed in. Nothing is stored between the cases,
        // so a numbering changed in the dialog counts at once.
        v.Indexes["cbxSCAItemNumbering"] = c.Style;
        EXPECT_EQ(logic.AnswerFromText(QString::fromLatin1(c.Text), 0, v), c.Answer) << c.Text;
    }
}

TEST_F(EditorLogic, ValidationMessagesNameThePageAndTheControl)
{
    auto mtf = MakeEditorQuestion(qsMultipleTF, 1);
    TQuestionEditLogic m(*mtf, &fBank);
    TEditorValues v;
    // The arguments are the page tag, the name to use in the message and whether the text is
    // empty. A result that tests false means that the page passes.
    auto failure = m.CheckSheet(0, QStringLiteral("Question"), true, v);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Message, QStringLiteral("Question Text Missing."));
    EXPECT_EQ(failure->FocusControl, QStringLiteral("redQuestion"));
    // The text is present this time, so the check goes on to the answer; v has neither rbTrue nor
    // rbFalse checked.
    failure = m.CheckSheet(2, QStringLiteral("Item b"), false, v);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Message, QStringLiteral("Item b Answer Missing."));
    EXPECT_EQ(failure->FocusControl, QStringLiteral("tbsMTFItem"));
    // Shows the same empty page passing once empty texts are allowed. Switched off again right
    // after, because the checks further down expect missing texts to be reported.
    Defaults->IgnoreEmptyText = true;
    EXPECT_FALSE(m.CheckSheet(0, QStringLiteral("Question"), true, v));
    Defaults->IgnoreEmptyText = false;

    auto sca = MakeEditorQuestion(qsSingleCA, 2);
    TQuestionEditLogic s(*sca, &fBank);
    // "z" names none of the three items, so it counts as no answer and gives the same message as
    // an empty edit would.
    v.Texts["edtAnswer"] = QStringLiteral("z");
    failure = s.CheckStyle(v, 0);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Message, QStringLiteral("Answer Missing."));
    v.Checks["chkSCAHotspots"] = true;
    EXPECT_FALSE(s.CheckSheet(1, QStringLiteral("Item a"), true, v)) << "hotspot items need no text";

    auto em = MakeEditorQuestion(qsExtended, 3);
    TQuestionEditLogic e(*em, &fBank);
    TEditorValues ev;
    // Loads the question's numbering style as well, which turns option 2 into "Option b" in the
    // message below.
    e.LoadFixed(ev);
    ev.Indexes["seOptions"] = 0;
    failure = e.CheckStyle(ev, 0);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Message, QStringLiteral("Options Missing."));
    failure = e.CheckOptionText(2, true, ev);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Message, QStringLiteral("Option b Text Missing.")) << "options numbered in the EM style";
    // Options shown on the picture need no text, so the call that has just failed now passes.
    ev.Checks["chkOptionsOnPicture"] = true;
    EXPECT_FALSE(e.CheckOptionText(2, true, ev));
    // Just the fixed pages were loaded, so the stem's answer edit is still empty; a stem set to
    // one correct answer needs it.
    ev.Checks["rbEMSingleCorrect"] = true;
    failure = e.CheckSheet(1, QStringLiteral("Item 1"), false, ev);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Message, QStringLiteral("Item 1 Answer Missing."));
}

TEST_F(EditorLogic, NewCoursesJoinTheBankListsOnlyInDropDownMode)
{
    auto q = MakeEditorQuestion(qsSingleCA, 1);
    // Differs from the question's "Anatomy" in case alone, so the result shows whether the lists
    // are compared exactly.
    fBank.CourseList().Add(QStringLiteral("anatomy"));
    TQuestionEditLogic logic(*q, &fBank);
    Defaults->ObjectivesTable = false;
    Defaults->DropDownLists = false;
    // Without drop-down lists the bank stays as it is, though the question has a skill that the
    // list lacks.
    logic.ExtendBankLists();
    EXPECT_EQ(fBank.SkillList().Count(), 0);
    Defaults->DropDownLists = true;
    q->SetSubject(QStringLiteral("  "));
    logic.ExtendBankLists();
    EXPECT_EQ(fBank.CourseList().ToQStringList(), (QStringList{"anatomy", "Anatomy"})) << "exact text compared";
    EXPECT_EQ(fBank.SkillList().ToQStringList(), QStringList{"Recall"});
    EXPECT_EQ(fBank.SubjectList().Count(), 0) << "blank values are not added";
    // A second call finds its own additions and adds nothing, so saving a question repeatedly does
    // not make the lists grow.
    logic.ExtendBankLists();
    EXPECT_EQ(fBank.CourseList().Count(), 2);
    Defaults->DropDownLists = false;
}

TEST_F(EditorLogic, ListModeKeepsTheSingleValueObjectives)
{
    auto q = MakeEditorQuestion(qsSingleCA, 1);
    TQuestionEditLogic logic(*q, &fBank);
    // With the objectives table on, the single course edit is not the source of the value. It is
    // emptied here, and the store must not carry that over to the question's "Anatomy".
    Defaults->ObjectivesTable = true;
    TEditorValues v;
    logic.LoadFixed(v);
    v.Texts["cbxCourse"].clear();
    logic.StoreFixed(v);
    Defaults->ObjectivesTable = false;
    EXPECT_EQ(q->Course(), QStringLiteral("Anatomy"));
}

TEST_F(EditorLogic, LockedQuestionsOpenReadOnlyUnlessAnAdministratorEdits)
{
    auto q = MakeEditorQuestion(qsSingleCA, 1);
    TUser admin, author;
    admin.SetUserLevel(ulAdministrator);
    author.SetUserLevel(ulAuthor);
    TEditorValues locked;
    // The lock is read from the control values, so the same question can serve the locked and the
    // unlocked cases.
    locked.Checks["chkExam"] = true;
    // A locked question opens read-only even for the administrator, who gets the right to unlock
    // it. That right goes when the caller asked for read-only. The author gets no unlock, but can
    // edit when nothing is locked, which the null Values stands for.
    struct {
        const TUser *User;
        bool CallerReadOnly;
        const TEditorValues *Values;
        bool ReadOnly, CanUnlock;
    } cases[] = {{&admin, false, &locked, true, true},
                 {&author, false, &locked, true, false},
                 {&admin, true, &locked, true, false},
                 {&author, false, nullptr, false, false}};
    for (const auto &c : cases) {
        TQuestionEditLogic logic(*q, &fBank);
        // Set before DecideReadOnly, whose result depends on the user's level.
        logic.SetCurrentUser(c.User);
        logic.DecideReadOnly(c.CallerReadOnly, c.Values ? *c.Values : TEditorValues());
        EXPECT_EQ(logic.ReadOnly(), c.ReadOnly);
        EXPECT_EQ(logic.CanUnlock(), c.CanUnlock);
    }
}

} // namespace
