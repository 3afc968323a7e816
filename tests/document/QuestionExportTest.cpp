// The CSV rows of questions: headings long and short, quoting, encoding, continuation rows, the heading-row
// merge and the extended-matching answer blocks.
#include "tests/document/ExportTestSupport.h"

using namespace exporttest;

namespace
{

class QuestionExportTest : public ExportTest
{
};

// Both questions go into the same list, and the heading row is expected once above their two rows.
// A title with a blank is quoted, and a quote inside it is doubled, so The "radius" becomes "The
// ""radius""". BANKA needs no quotes.
TEST_F(QuestionExportTest, HeadingsLongAndShortAndTheQuotingOfTitles)
{
    struct Case {
        bool ShortNames;
        const char *Expected;
    };
    const Case cases[] = {
        {false, "\"Question Bank\",\"Question Number\",Title\r\n"
                "BANKA,12,\"Left hand\"\r\n"
                "BANKA,13,\"The \"\"radius\"\"\"\r\n"},
        {true, "Question,\"Q No.\",Title\r\n"
               "BANKA,12,\"Left hand\"\r\n"
               "BANKA,13,\"The \"\"radius\"\"\"\r\n"},
    };
    for (const Case &c : cases) {
        // Each case starts with lists of its own. An existing heading row is merged with the next
        // question's headings, so sharing one set would mix the long names with the short ones.
        TQuestionStyleList lists;
        auto first = MakeQuestion(qsSingleCA, 0);
        first->SetTitle("Left hand");
        auto second = MakeQuestion(qsSingleCA, 0);
        // The first question keeps the number 12 that MakeQuestion gave it; this one gets 13 so
        // that the two rows can be told apart.
        second->SetNumber(13);
        second->SetTitle("The \"radius\"");
        TReportOptions o;
        o.HeaderLine = true;
        o.ShortNames = c.ShortNames;
        o.BankQnNo = true;
        o.Title = true;
        first->ExportToFile(fRichEdit, lists, o);
        second->ExportToFile(fRichEdit, lists, o);
        EXPECT_EQ(CsvFileBytes(lists[qsSingleCA]), QByteArray(c.Expected)) << c.ShortNames;
        EXPECT_TRUE(TQuestionStyleList::IsHeadingRow(lists[qsSingleCA]));
        EXPECT_TRUE(lists[qsMultipleTF].IsEmpty()) << "only the question's own style is touched";
    }
}

// A single empty value is written as a pair of quotes, so its line differs from the row of a
// question for which no column was chosen, which is an empty line.
TEST_F(QuestionExportTest, ARowOfOneEmptyValueAndARowOfNone)
{
    auto q = MakeQuestion(qsSingleCA, 0);
    q->SetTitle("");
    TReportOptions o;
    o.HeaderLine = true;
    o.Title = true;
    Export({q.get()}, o);
    EXPECT_EQ(Bytes(qsSingleCA), QByteArray("Title\r\n\"\"\r\n"));

    // Default options choose no column and no heading row, yet the question still adds its line.
    // The list is cleared first because Export appends to fLists, which lives as long as the test.
    TReportOptions nothing;
    fLists[qsSingleCA].Clear();
    Export({q.get()}, nothing);
    EXPECT_EQ(Bytes(qsSingleCA), QByteArray("\r\n"));
}

// The encoding is chosen for the file as a whole. The e with acute accent and the euro sign are
// the single bytes E9 and 80 in Windows-1252. Omega has no place there, so the whole text becomes
// UTF-8 behind the mark EF BB BF, with omega as CE A9.
TEST_F(QuestionExportTest, WindowsCodePageWhileEveryCharacterFitsElseUtf8WithBom)
{
    auto q = MakeQuestion(qsSingleCA, 0);
    TReportOptions o;
    o.Title = true;
    q->SetTitle(QString::fromUtf8("Caf\u00e9 \u20ac"));
    Export({q.get()}, o);
    EXPECT_EQ(Bytes(qsSingleCA), QByteArray("\"Caf\xE9 \x80\"\r\n"));

    fLists[qsSingleCA].Clear();
    q->SetTitle(QString::fromUtf8("\u03a9mega"));
    Export({q.get()}, o);
    // A hex escape in a C++ literal takes in every hex digit that follows it. It ends here because
    // m is not one; a title going on with a letter from a to f would need the literal split after
    // the escape.
    EXPECT_EQ(Bytes(qsSingleCA), QByteArray("\xEF\xBB\xBF\xCE\xA9mega\r\n"));
}

// The title and question text stand on the first item's row. Later rows leave those two cells
// empty, so ",,2" puts the number 2 under Item Number. The item with a comma in its text is quoted
// to stay one cell.
TEST_F(QuestionExportTest, ItemsContinueOnRowsThatStartUnderTheItemHeadings)
{
    auto q = MakeQuestion(qsSingleCA, 3);
    q->Text(0)->SetText(Rtf("Which bone?"));
    q->Text(0)->GetItem(1)->SetText(Rtf("Radius, distal"));
    TReportOptions o;
    o.HeaderLine = true;
    o.Title = true;
    o.QuestionText = true;
    Export({q.get()}, o);
    EXPECT_EQ(Text(qsSingleCA), "Title,\"Question Text\",\"Item Number\",\"Item Text\"\r\n"
                                "Hand,\"Which bone?\",1,\"Item 1\"\r\n"
                                ",,2,\"Radius, distal\"\r\n"
                                ",,3,\"Item 3\"\r\n");

    // On one line every item brings its own headings.
    fLists[qsSingleCA].Clear();
    // Two leading columns and three pairs of number and text give eight headings above a single
    // row of eight values.
    o.OneLine = true;
    o.ShortNames = true;
    Export({q.get()}, o);
    EXPECT_EQ(Text(qsSingleCA), "Title,\"Q Text\",\"I No.\",\"I Text\",\"I No.\",\"I Text\",\"I No.\",\"I Text\"\r\n"
                                "Hand,\"Which bone?\",1,\"Item 1\",2,\"Radius, distal\",3,\"Item 3\"\r\n");
}

// A station's item left blank (its number and nothing else) is not on the mark sheet and not in the file.
TEST_F(QuestionExportTest, AStationsBlankItemIsLeftOut)
{
    fDefaults->Languages = 3;
    auto q = MakeQuestion(qsOSCE, 4);
    auto *station = q->Text(0);
    ASSERT_NE(station, nullptr);
    // Index 3 is the fourth item, so "4." is exactly its own number with nothing after it, which
    // is what counts as blank here.
    station->GetItem(3)->SetText(Rtf("4."));
    TReportOptions o;
    o.HeaderLine = true;
    o.QuestionText = true;
    Export({q.get()}, o);
    const QString csv = Text(qsOSCE);
    // Item 3 must still be there; without this check an export that wrote no items would satisfy
    // the two checks below.
    EXPECT_TRUE(csv.contains(QStringLiteral(",3,\"Item 3\"\r\n"))) << qPrintable(csv);
    EXPECT_FALSE(csv.contains(QStringLiteral(",4,"))) << qPrintable(csv);
    EXPECT_FALSE(csv.contains(QStringLiteral("4."))) << qPrintable(csv);
}

TEST_F(QuestionExportTest, HeadingRowsOfSeveralQuestionsAreMerged)
{
    // One-line mode with two and three items: the second question's extra headings are appended, and where the
    // layouts differ at a position both headings stand in the cell, one per line.
    auto two = MakeQuestion(qsMultipleTF, 2);
    // The merge works by position. The first layout has six columns, the second nine, because Time
    // is put in before the items. Position 3 therefore holds I No. over Time, position 4 I Text
    // over I No., and positions 7 to 9 come from the second layout alone. The value rows are left
    // as they were written.
    auto three = MakeQuestion(qsMultipleTF, 3);
    TReportOptions o;
    o.HeaderLine = true;
    o.OneLine = true;
    o.ShortNames = true;
    o.Title = true;
    o.QuestionText = true;
    Export({two.get()}, o);
    // Switching the time on between the two exports is what shifts the second layout by one
    // column; with equal options only the third item's headings would be added.
    o.Time = true;
    three->SetQnTime(90);
    Export({three.get()}, o);
    EXPECT_EQ(Text(qsMultipleTF),
              "Title,\"Q Text\",\"I No.\r\nTime\",\"I Text\r\nI No.\",\"I No.\r\nI Text\",\"I Text\r\nI No.\","
              "\"I Text\",\"I No.\",\"I Text\"\r\n"
              "Hand,,1,\"Item 1\",2,\"Item 2\"\r\n"
              "Hand,,90,1,\"Item 1\",2,\"Item 2\",3,\"Item 3\"\r\n");
}

// The cells tell two situations apart: n/a means that the style has no such value, an empty cell
// that it has one which is not filled in. The single-answer question shows both, n/a for the model
// answer and an empty negative feedback.
TEST_F(QuestionExportTest, ValuesThatDoNotApplyToTheStyle)
{
    struct Case {
        TQuestionStyle Style;
        const char *Expected;
    };
    const Case cases[] = {
        // A modified essay question has no feedback of its own, and only a short written answer a model answer.
        {qsEssay, "\"Q Text\",\"Q Model\",\"Q +Feed\",\"Q -Feed\"\r\n"
                  "Stem,n/a,n/a,n/a\r\n"},
        {qsSingleCA, "\"Q Text\",\"Q Model\",\"Q +Feed\",\"Q -Feed\"\r\n"
                     "Stem,n/a,Well,\r\n"},
    };
    for (const Case &c : cases) {
        TQuestionStyleList lists;
        auto q = MakeQuestion(c.Style, 0);
        q->Text(0)->SetText(Rtf("Stem"));
        // The feedback is set for the essay as well, so its n/a must come from the style and not
        // from a missing text.
        q->Text(0)->SetFeedback(Rtf("Well"));
        TReportOptions o;
        o.HeaderLine = true;
        o.ShortNames = true;
        o.QuestionText = true;
        o.EssayModel = true;
        o.ShowFeedback = true;
        q->ExportToFile(fRichEdit, lists, o);
        EXPECT_EQ(QString::fromLatin1(CsvFileBytes(lists[c.Style])), QString::fromLatin1(c.Expected)) << c.Style;
    }
}

// Answers count from 1, so 2 is printed as B. The unset pass mark is written as NAN and not left
// empty. The other scores are fractions a float holds exactly, so two decimals show them without
// rounding.
TEST_F(QuestionExportTest, ScoresWithAnUnsetPassMarkAndTheCorrectLabel)
{
    auto q = MakeQuestion(qsSingleCA, 3);
    auto *t = dynamic_cast<TSCAQuestion *>(q->Text(0));
    t->SetAnswer(2);
    t->SetCorrect(1.5f);
    t->SetIncorrect(-0.25f);
    t->SetVoid(0);
    t->SetPassMark(NAN);
    t->SetEbelScore(0.5f);
    t->SetCCTScore(0.75f);
    TReportOptions o;
    o.HeaderLine = true;
    o.ShortNames = true;
    o.ShowCorrect = true;
    o.ShowScores = true;
    Export({q.get()}, o);
    EXPECT_EQ(Text(qsSingleCA), "\"Answer K\",Correct,Incorr,Void,\"Pass Mar\",Ebel,\"CCT Scor\"\r\n" +
                                    QStringLiteral("B,%1,%2,%3,NAN,%4,%5\r\n")
                                        .arg(Num("1.50"), Num("-0.25"), Num("0.00"), Num("0.50"), Num("0.75")));
}

// The options take one row each, and the stems begin on the row of the last option, so D and item
// 1 share a line. Rows are not padded to the heading's width: the row of A ends after four of the
// six columns.
TEST_F(QuestionExportTest, ExtendedMatchingOptionsEachOnTheirOwnRow)
{
    auto q = MakeQuestion(qsExtended, 1, 4);
    auto *em = dynamic_cast<TEMQuestion *>(q->Text(0));
    for (int i = 0; i < 4; ++i)
        em->Options()[std::size_t(i)]->SetText(Rtf(QStringLiteral("Opt%1").arg(i + 1)));
    TReportOptions o;
    o.HeaderLine = true;
    o.ShortNames = true;
    o.Title = true;
    o.QuestionText = true;
    Export({q.get()}, o);
    EXPECT_EQ(Text(qsExtended), "Title,\"Q Text\",\"O No.\",\"O Text\",\"I No.\",\"I Text\"\r\n"
                                "Hand,,A,Opt1\r\n"
                                ",,B,Opt2\r\n"
                                ",,C,Opt3\r\n"
                                ",,D,Opt4,1,\"Item 1\"\r\n");
}

// The row is one text cell, nine cells for each of the two single-answer stems and eleven for the
// stem with several answers: number, text, maximum and four cells for each of its two responses.
// That makes 30 cells, with the third stem starting at index 19.
TEST_F(QuestionExportTest, AnswerBlocksOnOneLineCarryTheirHeadingsForEveryItem)
{
    auto q = MakeQuestion(qsExtended, 3, 0);
    auto *em = dynamic_cast<TEMQuestion *>(q->Text(0));
    em->Stem(0)->SetAnswer(1);
    em->Stem(1)->SetAnswer(3);
    TEMItem *multi = em->Stem(2);
    multi->SetMultiple(true);
    multi->SetMaxAnswers(2);
    for (int j = 0; j < 2; ++j) {
        // A response has no letter of its own in this setup; its place in the list gives it, the
        // first being A and the second B.
        auto r = std::make_unique<TEMResponse>();
        r->SetCorrect(j == 1);
        r->SetMarkedScore(j == 1 ? 1.0f : 0.0f);
        r->SetNotMarkedScore(NAN);
        multi->Responses().push_back(std::move(r));
    }
    TReportOptions o;
    o.HeaderLine = true;
    o.ShortNames = true;
    o.OneLine = true;
    o.QuestionText = true;
    o.ShowCorrect = true;
    o.ShowScores = true;
    Export({q.get()}, o);
    TStringList headings, values;
    headings.SetCommaText(fLists[qsExtended][0]);
    values.SetCommaText(fLists[qsExtended][1]);
    // The rows are parsed back into cells, and their counts must agree before cells are picked by
    // index. Index 3 is the first stem's answer, and index 12 is the same column nine cells later.
    ASSERT_EQ(headings.Count(), values.Count());
    const QString single = QStringLiteral("I No.|I Text|Answer K|Correct|Incorr|Void|Pass Mar|Ebel|CCT Scor");
    EXPECT_EQ(headings.ToQStringList().join('|'), "Q Text|" + single + '|' + single +
                                                      "|I No.|I Text|Max.|O No.|Correct|Marked|Unmarked"
                                                      "|O No.|Correct|Marked|Unmarked");
    EXPECT_EQ(values[3], "A");
    EXPECT_EQ(values[12], "C");
    // An unset score not marked is the bank's void score, here a new bank's 0.
    EXPECT_EQ(values.ToQStringList().mid(19).join('|'),
              "3|Item 3|2|A|No|" + Num("0.00") + "|" + Num("0.00") + "|B|Yes|" + Num("1.00") + "|" + Num("0.00"));
}

// The two kinds of stem use different columns. The single answer fills Answer K and stops; the
// other stem leaves that cell empty and goes on under Max. Its second response starts a new row
// with five empty cells, which brings B under O No.
TEST_F(QuestionExportTest, AnswerBlocksOnSeparateRowsStandUnderTheirHeadings)
{
    auto q = MakeQuestion(qsExtended, 2, 0);
    auto *em = dynamic_cast<TEMQuestion *>(q->Text(0));
    em->Stem(0)->SetAnswer(2);
    TEMItem *multi = em->Stem(1);
    multi->SetMultiple(true);
    multi->SetMaxAnswers(1);
    for (int j = 0; j < 2; ++j) {
        auto r = std::make_unique<TEMResponse>();
        r->SetCorrect(j == 0);
        multi->Responses().push_back(std::move(r));
    }
    TReportOptions o;
    o.HeaderLine = true;
    o.ShortNames = true;
    o.QuestionText = true;
    o.ShowCorrect = true;
    Export({q.get()}, o);
    EXPECT_EQ(Text(qsExtended), "\"Q Text\",\"I No.\",\"I Text\",\"Answer K\",Max.,\"O No.\",Correct\r\n"
                                ",1,\"Item 1\",B\r\n"
                                ",2,\"Item 2\",,1,A,Yes\r\n"
                                ",,,,,B,No\r\n");
}

TEST_F(QuestionExportTest, ExaminationPrintsOnlyTheSelectedStatements)
{
    auto q = MakeQuestion(qsMultipleTF, 3);
    // The second statement keeps its own number 2 in the file although it is the sole one printed.
    // The leading comma is the empty question text.
    dynamic_cast<TItem *>(q->Text(0)->GetItem(1))->SetExamStatus(estSelected);
    TReportOptions o;
    o.ExamPrint = true;
    o.QuestionText = true;
    Export({q.get()}, o);
    EXPECT_EQ(Text(qsMultipleTF), ",2,\"Item 2\"\r\n");

    // Extended matching in an examination print: the stem being shown, or every stem when none is.
    auto em = MakeQuestion(qsExtended, 3, 0);
    // The current item counts from 0, so 2 is the third stem, and -1 means that no stem is being
    // shown. No stem is given an exam status, so the choice here rests on the current item alone.
    em->SetCurrentItem(2);
    Export({em.get()}, o);
    EXPECT_EQ(Text(qsExtended), ",3,\"Item 3\"\r\n");
    fLists[qsExtended].Clear();
    em->SetCurrentItem(-1);
    Export({em.get()}, o);
    EXPECT_EQ(Text(qsExtended), ",1,\"Item 1\"\r\n,2,\"Item 2\"\r\n,3,\"Item 3\"\r\n");
}

TEST_F(QuestionExportTest, SeveralLanguagesGiveOneRowEachAndAnEmptyLine)
{
    // Two languages are in force when the question is made; its second text is filled as the other
    // language below. The heading is written once per language, but each language's row starts
    // again in the first column.
    fDefaults->Languages = 2;
    auto q = MakeQuestion(qsShortEssay, 0);
    q->Text(0)->SetText(Rtf("Name it"));
    q->Text(1)->SetText(Rtf("Nenne es"));
    TReportOptions o;
    o.HeaderLine = true;
    o.ShortNames = true;
    o.AllLanguages = true;
    o.QuestionText = true;
    Export({q.get()}, o);
    EXPECT_EQ(Text(qsShortEssay), "\"Q Text\",\"Q Text\"\r\n"
                                  "\"Name it\"\r\n"
                                  "\"Nenne es\"\r\n"
                                  "\r\n");
}

TEST_F(QuestionExportTest, AnErrorStillMergesTheHeadingsAndKeepsThePartialRow)
{
    auto q = MakeQuestion(qsSingleCA, 2);
    // A short item heading starts with the initial of the item label. With the label empty there
    // is none, and the export throws on reaching the first item, after the title and the empty
    // question text have been written.
    fDefaults->ItemLabel.clear();
    TReportOptions o;
    o.HeaderLine = true;
    o.ShortNames = true;
    o.Title = true;
    o.QuestionText = true;
    EXPECT_THROW(Export({q.get()}, o), Exception);
    EXPECT_EQ(Text(qsSingleCA), "Title,\"Q Text\"\r\nHand,\r\n");

    // Long headings need no initial.
    fLists[qsSingleCA].Clear();
    o.ShortNames = false;
    EXPECT_NO_THROW(Export({q.get()}, o));
    // The heading row and one row for each of the two items. The list was cleared before, or the
    // headings and the partial row of the failed export would be counted too.
    EXPECT_EQ(fLists[qsSingleCA].Count(), 3);
}

TEST_F(QuestionExportTest, ObjectiveLevelsComeFromTheTreeWhenTheBankUsesOne)
{
    auto q = MakeQuestion(qsSingleCA, 0);
    q->SetCourse("Year 1");
    auto domain = std::make_unique<TCourse>();
    auto course = std::make_unique<TCourse>();
    // Each node is moved into its parent, so its children are added while this function still owns
    // it.
    course->Items().AddObject("Suturing", std::make_unique<TCourse>());
    // Surgery is added before Medicine but expected after it: the order in the cell is the one the
    // list keeps and not the order of adding.
    domain->Items().AddObject("Surgery", std::move(course));
    domain->Items().AddObject("Medicine", std::make_unique<TCourse>());
    q->Objectives().AddObject("Clinical", std::move(domain));
    TReportOptions o;
    o.Course = true;
    o.Skill = true;
    Export({q.get()}, o);
    EXPECT_EQ(Text(qsSingleCA), "\"Year 1\",\r\n");
    fLists[qsSingleCA].Clear();
    // The same question now takes its course and skill from the tree, and "Year 1" is no longer
    // printed. Several names on one level share a cell, one per line; Suturing is the only name on
    // the level below.
    fDefaults->ObjectivesTable = true;
    Export({q.get()}, o);
    // The names of a level in the order their lists keep.
    EXPECT_EQ(Text(qsSingleCA), "\"Medicine\r\nSurgery\",Suturing\r\n");
}

} // namespace
