// Labelled paragraphs as a question hands them to the rich-text report: which outputs get them, the title and
// body fonts, the indent of the lines after the first and the tab stops, and new pages as page breaks.
#include "document/RichEditReportBuilder.h"
#include "data/Defaults.h"
#include "document/OvRichEdit.h"
#include "model/Question.h"
#include "richtext/RtfFormat.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace
{

// QTextCursor::charFormat reports the character before the cursor, so the cursor goes one past the
// position asked for: position 0 puts it at 1 and reads the first character. A character must
// stand at that position. The const_cast is there because a cursor takes a non-const document;
// nothing is changed through it.
QTextCharFormat FormatAt(const QTextDocument &doc, int position)
{
    QTextCursor c(const_cast<QTextDocument *>(&doc));
    c.setPosition(position + 1);
    return c.charFormat();
}

} // namespace

// fBuilder is constructed from fEdit and fOptions, so both must stay declared before it. The tests
// change fOptions after that construction and expect the next call on the builder to follow the
// change.
class RichEditReportBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Defaults is shared beyond this fixture, so its font is kept here and put back in
        // TearDown; Arial 10 gives the body text a known font.
        fSavedFont = Defaults->Font;
        Defaults->Font = TFont(QStringLiteral("Arial"), 10);
        fOptions.OutputDevice = sodPreview;
        fQuestion.SetRichEdit(&fBuilder);
    }
    void TearDown() override
    {
        fQuestion.SetRichEdit(nullptr);
        Defaults->Font = fSavedFont;
    }
    TFont fSavedFont;
    TReportOptions fOptions;
    TOvRichEdit fEdit;
    TRichEditReportBuilder fBuilder{fEdit, fOptions};
    TQuestion fQuestion;
};

TEST_F(RichEditReportBuilderTest, OnlyDocumentOutputsGetParagraphs)
{
    const std::pair<TOvOutputDevice, bool> cases[] = {{sodNone, false}, {sodPreview, true}, {sodPrinter, true},
                                                      {sodFile, true},  {sodExport, true},  {sodExcel, false}};
    for (const auto &[device, builds] : cases) {
        fOptions.OutputDevice = device;
        EXPECT_EQ(fBuilder.BuildsDocument(), builds) << int(device);
    }
    // The loop leaves the device at its last case, sodExcel, so this paragraph must be dropped and
    // the document stay empty.
    fQuestion.AddParagraph(QStringLiteral("Title:"), QStringLiteral("text"), 0);
    EXPECT_TRUE(fEdit.RichDocument().Lines().isEmpty());
}

TEST_F(RichEditReportBuilderTest, TitleInTheLabelFontBodyUnderTheIndentOnTheTabStops)
{
    // Hundredths of an inch, each measured from the stop before: 100 gives 96 pixels, and 200 more
    // gives 96 + 192 = 288. The first one is also the indent of the body.
    fQuestion.SetTabs({100, 200});
    // A body of several lines starts below its title, while the one-line body added next joins its
    // title after a tab, so the two calls give four blocks.
    fQuestion.AddParagraph(QStringLiteral("Scores:"), QStringLiteral("Correct:\t1.00\r\nVoid:\t0.00"), 0);
    fQuestion.AddParagraph(QStringLiteral("Time:"), QStringLiteral("90s"), 0);
    const QTextDocument &doc = *fEdit.document();
    EXPECT_EQ(fEdit.RichDocument().Lines(), QStringList({"Scores:", "Correct:\t1.00", "Void:\t0.00", "Time:\t90s"}));
    const QTextCharFormat title = FormatAt(doc, 0);
    EXPECT_EQ(title.fontWeight(), QFont::Bold);
    EXPECT_EQ(title.fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    EXPECT_NE(FormatAt(doc, doc.findBlockByNumber(1).position()).fontWeight(), QFont::Bold);
    // An inch is 96 document pixels: the first line hangs back to the margin, the others stand at the indent.
    const QTextBlockFormat first = doc.findBlockByNumber(0).blockFormat();
    const QTextBlockFormat second = doc.findBlockByNumber(1).blockFormat();
    EXPECT_DOUBLE_EQ(first.leftMargin(), 96);
    EXPECT_DOUBLE_EQ(first.textIndent(), -96);
    EXPECT_DOUBLE_EQ(second.leftMargin(), 96);
    EXPECT_DOUBLE_EQ(second.textIndent(), 0);
    const QList<QTextOption::Tab> stops = rtf::StopsFromMargin(second);
    ASSERT_EQ(stops.size(), 2);
    EXPECT_DOUBLE_EQ(stops[0].position, 96);
    EXPECT_DOUBLE_EQ(stops[1].position, 288);
    // The one-line paragraph's text follows its title after a tab, in the body font.
    const QTextBlock time = doc.findBlockByNumber(3);
    // "Time:" takes offsets 0 to 4 and the tab 5, so offset 6 is the 9 of "90s".
    EXPECT_NE(FormatAt(doc, time.position() + 6).fontWeight(), QFont::Bold);
}

TEST_F(RichEditReportBuilderTest, StyleFontsAndTextThatKeepsItsOwn)
{
    TRichDocument own;
    own.SetText(QStringLiteral("kept"));
    QTextCursor all(&own.Document());
    all.select(QTextCursor::Document);
    QTextCharFormat courier;
    courier.setFontFamilies({QStringLiteral("Courier New")});
    all.mergeCharFormat(courier);
    // Without apForceNewLine this one-line body would follow its title after a tab;
    // apDontApplyDefaultFont keeps its Courier New from becoming the default Arial.
    fQuestion.AddParagraph(QStringLiteral("Model Answer:"), own, apForceNewLine | apDontApplyDefaultFont);
    const QTextDocument &doc = *fEdit.document();
    EXPECT_EQ(fEdit.RichDocument().Lines(), QStringList({"Model Answer:", "kept"}));
    EXPECT_EQ(FormatAt(doc, doc.findBlockByNumber(1).position()).fontFamilies().toStringList().value(0),
              QStringLiteral("Courier New"));

    // A format style's body font applies even then, and its label font heads the paragraph.
    auto style = std::make_shared<TFormat>();
    style->LabelFont = TFont(QStringLiteral("Times New Roman"), 12, fsItalic);
    style->Font = TFont(QStringLiteral("Arial"), 9);
    fOptions.Format = style;
    // Emptying the report makes blocks 0 and 1 the title and body again for the checks below,
    // which still read through the doc reference taken earlier.
    fEdit.Clear();
    fQuestion.AddParagraph(QStringLiteral("Model Answer:"), own, apForceNewLine | apDontApplyDefaultFont);
    EXPECT_TRUE(FormatAt(doc, 0).fontItalic());
    EXPECT_EQ(FormatAt(doc, 0).fontFamilies().toStringList().value(0), QStringLiteral("Times New Roman"));
    EXPECT_EQ(FormatAt(doc, doc.findBlockByNumber(1).position()).fontFamilies().toStringList().value(0),
              QStringLiteral("Arial"));
}

TEST_F(RichEditReportBuilderTest, NewPageIsAPageBreakInTheSavedFile)
{
    fQuestion.AddParagraph(QStringLiteral("One:"), QStringLiteral("1"), 0);
    // Compared relatively, so the test does not depend on the number the builder starts from.
    const int page = fBuilder.PageNumber();
    fBuilder.StartNewPage(0);
    fQuestion.AddParagraph(QStringLiteral("Two:"), QStringLiteral("2"), 0);
    EXPECT_EQ(fBuilder.PageNumber(), page + 1);
    // In the edit the break is a marker line of its own; saving turns it into \page, and the
    // marker's text must not reach the file.
    EXPECT_EQ(fEdit.RichDocument().Lines(), QStringList({"One:\t1", "<<New Page>>", "Two:\t2"}));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pages.rtf"));
    ASSERT_TRUE(fEdit.SaveWithMargins(file, false));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray rtf = f.readAll();
    EXPECT_TRUE(rtf.contains("\\page"));
    EXPECT_FALSE(rtf.contains("New Page"));
}
