// The fixed 57-column item sheet: single correct answer questions one row, extended-matching questions one row
// per selected item, pictures named in the graphic cells.
#include "tests/common/TestSupport.h"
#include "tests/document/ExportTestSupport.h"
#include "util/OvPaths.h"

#include <QDir>

using namespace exporttest;

namespace
{

// Five leading columns and a text and graphic pair for each of 26 letters make 5 + 52 = 57
// columns. Both %1 marks in a pair take the same letter.
const QString ItemSheetHeadings = [] {
    QString headings = QStringLiteral("Item,Topic,Answer,Stem,StemGraphic");
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        headings += QStringLiteral(",Option%1,%1Graphic").arg(QLatin1Char(letter));
    return headings + QStringLiteral("\r\n");
}();

// Each test builds a question, exports it with the switches from ItemSheet() and compares the text
// collected for that question style, whose first line is the heading row.
class ItemExportLayoutTest : public ExportTest
{
protected:
    TReportOptions ItemSheet()
    {
        TReportOptions o;
        o.PVUE = true;
        o.HeaderLine = true;
        o.ItemsSelected = true;
        o.ExamPrint = true;
        // The sheet's columns are fixed: other switches change nothing.
        o.Title = true;
        o.ShortNames = true;
        return o;
    }
    // A rich text holding one picture.
    static QByteArray WithPicture() { return testsupport::ReadFileBytes(testsupport::FixturePath("rtf/png.rtf")); }
};

TEST_F(ItemExportLayoutTest, SingleCorrectAnswerQuestionGivesOneRow)
{
    auto q = MakeQuestion(qsSingleCA, 3);
    auto *t = dynamic_cast<TSCAQuestion *>(q->Text(0));
    t->SetText(Rtf("Which bone?"));
    // Answers count from 1, so 2 comes out as the letter B.
    t->SetAnswer(2);
    Export({q.get()}, ItemSheet());
    // The row stops after the last option's graphic cell and is not filled up to 57 columns: 5 + 3
    // * 2 = 11 cells. The stem is quoted for its line break, the options for their spaces.
    EXPECT_EQ(Text(qsSingleCA),
              ItemSheetHeadings + "12,,B,\"Hand\r\nWhich bone?\",,\"Item 1\",,\"Item 2\",,\"Item 3\",\r\n");
    EXPECT_TRUE(q->PVUEExport());
}

TEST_F(ItemExportLayoutTest, ExtendedMatchingGivesOneRowPerSelectedItem)
{
    auto q = MakeQuestion(qsExtended, 3, 3);
    auto *em = dynamic_cast<TEMQuestion *>(q->Text(0));
    em->SetText(Rtf("Match"));
    // Option numbers count from 0 here, unlike the answers: number 0 is the option in column A.
    for (int i = 0; i < 3; ++i) {
        em->Options()[std::size_t(i)]->SetOptionNo(i);
        em->Options()[std::size_t(i)]->SetText(Rtf(QStringLiteral("Opt%1").arg(i + 1)));
    }
    // The item at index 1 is left unselected, so the sheet goes from 12-1 to 12-3: the suffix is
    // the item's place in the question, not a count of the rows written.
    em->Stem(0)->SetExamStatus(estSelected);
    em->Stem(0)->SetAnswer(2);
    TEMItem *multi = em->Stem(2);
    multi->SetExamStatus(estSelected);
    multi->SetMultiple(true);
    // The responses stand for A, B and C in order. The first and third are correct, which gives
    // "A,C", quoted because the cell itself holds a comma.
    for (bool correct : {true, false, true}) {
        auto r = std::make_unique<TEMResponse>();
        r->SetCorrect(correct);
        multi->Responses().push_back(std::move(r));
    }
    Export({q.get()}, ItemSheet());
    EXPECT_EQ(Text(qsExtended), ItemSheetHeadings + "12-1,,B,\"Hand\r\nMatch\r\nItem 1\",,Opt1,,Opt2,,Opt3,\r\n"
                                                    "12-3,,\"A,C\",\"Hand\r\nMatch\r\nItem 3\",,Opt1,,Opt2,,Opt3,\r\n");

    // Without the selection there are no item rows: the heading row and an empty row.
    fLists[qsExtended].Clear();
    TReportOptions all = ItemSheet();
    all.ItemsSelected = false;
    Export({q.get()}, all);
    EXPECT_EQ(Text(qsExtended), ItemSheetHeadings + "\r\n");
}

TEST_F(ItemExportLayoutTest, OtherStylesGiveOnlyTheHeadingRow)
{
    auto q = MakeQuestion(qsEssay, 2);
    Export({q.get()}, ItemSheet());
    // A style without a layout of its own still yields an empty row after the headings, just as a
    // question without item rows does above.
    EXPECT_EQ(Text(qsEssay), ItemSheetHeadings + "\r\n");
}

TEST_F(ItemExportLayoutTest, PicturesAreNamedByBankNumberItemAndOption)
{
    fDefaults->ExportImageStyle = 1; // PNG
    auto q = MakeQuestion(qsExtended, 1, 2);
    auto *em = dynamic_cast<TEMQuestion *>(q->Text(0));
    em->Options()[0]->SetOptionNo(0);
    em->Options()[1]->SetOptionNo(1);
    em->Options()[1]->SetText(WithPicture());
    em->Stem(0)->SetExamStatus(estSelected);
    em->Stem(0)->SetText(WithPicture());
    Export({q.get()}, ItemSheet());
    TStringList row;
    row.SetCommaText(fLists[qsExtended][1]);
    ASSERT_EQ(row.Count(), 9);
    // A question text without pictures: only the item's names, without a leading comma.
    EXPECT_EQ(row[4], "BANKA12Q1I1.png");
    EXPECT_EQ(row[6], "");
    // The number after Q counts from 1: the option at index 1 gives Q2O1, the item at index 0
    // gives Q1I1. Option A has no picture, so its cell 6 stays empty.
    EXPECT_EQ(row[8], "BANKA12Q2O1.png");
    EXPECT_TRUE(QDir(GetTempFolder("qti/")).entryList({"BANKA12*"}, QDir::Files).isEmpty()) << "names only";

    fLists[qsExtended].Clear();
    em->SetText(WithPicture());
    Export({q.get()}, ItemSheet());
    row.SetCommaText(fLists[qsExtended][1]);
    // With a picture in the question text too, both names share the one cell, the question's first
    // and the item's after the comma.
    EXPECT_EQ(row[4], "BANKA121.png,BANKA12Q1I1.png");
}

} // namespace
