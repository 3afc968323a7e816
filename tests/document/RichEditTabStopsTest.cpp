// Tab stops in the rich-text control count from the left margin, as RTF counts them and as the printed page lays
// them out, whatever the paragraph's left and first-line indents; the stored RTF keeps its stops through the
// control, and changing a paragraph's indents leaves its stops where they were.
#include "document/OvCustomRichEdit.h"
#include "document/RichPaging.h"
#include "richtext/RtfFormat.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace
{

QByteArray Rtf(const QByteArray &paragraphs)
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n\\viewkind4\\uc1" +
           paragraphs + "}\r\n";
}

// Where the text after the block's first tab starts, in layout pixels from the left margin.
double AfterFirstTab(const QTextDocument &doc, int blockNumber)
{
    const QTextBlock block = doc.findBlockByNumber(blockNumber);
    const int at = int(block.text().indexOf(QLatin1Char('\t'))) + 1;
    const QTextLine line = block.layout()->lineForTextPosition(at);
    if (at == 0 || !line.isValid())
        return -1;
    return block.layout()->position().x() + line.cursorToX(at) - doc.documentMargin();
}

struct TCase {
    int left, first, stop, second; // twips; second 0 when there is one stop only
    double expected;               // layout pixels from the margin
};

// Each with text short enough to stay before the stop; the line start is left + first.
const TCase kCases[] = {
    {0, 0, 1440, 0, 96},         // no indent: the layout already agrees
    {720, 0, 1440, 0, 96},       // indented: the stop is not pushed on by the indent
    {1440, -720, 1440, 0, 96},   // hanging indent, first line at half an inch
    {360, 360, 2160, 0, 144},    // first-line indent on top of a left indent
    {1440, 0, 720, 2880, 192},   // a stop before the line start is never reached
    {0, 720, 2160, 0, 144},      // first-line indent only
    {2160, -1440, 1800, 0, 120}, // deep hanging indent
};

QByteArray CaseParagraph(const TCase &k)
{
    QByteArray p = "\\pard";
    if (k.first)
        p += "\\fi" + QByteArray::number(k.first);
    if (k.left)
        p += "\\li" + QByteArray::number(k.left);
    p += "\\tx" + QByteArray::number(k.stop);
    if (k.second)
        p += "\\tx" + QByteArray::number(k.second);
    return p + "\\f0\\fs20 a\\tab b\\par\r\n";
}

QByteArray AllCases()
{
    QByteArray body;
    for (const TCase &k : kCases)
        body += CaseParagraph(k);
    return Rtf(body);
}

TEST(RichEditTabStops, TextAfterATabStandsAtTheStopFromTheMarginInTheEditorAndOnThePage)
{
    TOvCustomRichEdit edit;
    edit.resize(800, 600);
    edit.LoadFromStream(AllCases());
    QTextDocument &doc = *edit.document();
    doc.setTextWidth(700);
    doc.size();
    const TRichPager pager(doc, nullptr, 700);
    for (int i = 0; i < int(std::size(kCases)); ++i) {
        const TCase &k = kCases[i];
        SCOPED_TRACE(testing::Message() << "li " << k.left << " fi " << k.first << " tx " << k.stop);
        EXPECT_NEAR(AfterFirstTab(doc, i), k.expected, 0.5) << "the editor";
        EXPECT_NEAR(AfterFirstTab(pager.Document(), i), k.expected, 0.5) << "the page";
    }
}

TEST(RichEditTabStops, StopsGoBackToTheRtfAsTheyCame)
{
    TOvCustomRichEdit edit;
    edit.LoadFromStream(AllCases());
    const QByteArray saved = edit.SaveToStream();
    for (const TCase &k : kCases) {
        SCOPED_TRACE(testing::Message() << "li " << k.left << " fi " << k.first << " tx " << k.stop);
        QByteArray written = CaseParagraph(k);
        written = written.mid(5, written.indexOf("\\f0") - 5); // the indents and stops after \pard
        EXPECT_TRUE(saved.contains(written)) << written.constData() << "\n" << saved.constData();
    }
    TOvCustomRichEdit again;
    again.LoadFromStream(saved);
    EXPECT_EQ(again.SaveToStream(), saved);
    // Paragraph 2 (hanging, first line at half an inch): its stop is an inch from the margin.
    again.SetSelStart(2 * 4);
    EXPECT_EQ(again.Paragraph().Tab(0), 72);
}

TEST(RichEditTabStops, ChangingTheIndentsKeepsTheStopsInPlace)
{
    TOvCustomRichEdit edit;
    edit.resize(800, 600);
    edit.LoadFromStream(Rtf("\\pard\\li720\\tx2160\\tx4320\\f0\\fs20 a\\tab b\\par\r\n"));
    QTextDocument &doc = *edit.document();
    doc.setTextWidth(700);
    edit.SetSelStart(0);
    ASSERT_NEAR(AfterFirstTab(doc, 0), 144, 0.5);

    edit.Paragraph().SetLeftIndent(36); // the first line stays, the others start half an inch further in
    doc.size();
    EXPECT_NEAR(AfterFirstTab(doc, 0), 144, 0.5) << "a left indent under the first line";
    edit.Paragraph().SetFirstIndent(72);
    doc.size();
    EXPECT_NEAR(AfterFirstTab(doc, 0), 144, 0.5) << "the first line moved in to an inch";
    edit.Paragraph().SetFirstIndent(108);
    doc.size();
    EXPECT_NEAR(AfterFirstTab(doc, 0), 288, 0.5) << "the first line starts on the first stop, so the next is taken";
    EXPECT_EQ(edit.Paragraph().Tab(0), 108);
    EXPECT_EQ(edit.Paragraph().Tab(1), 216);
    const QByteArray saved = edit.SaveToStream();
    EXPECT_TRUE(saved.contains("\\fi-720\\li2880\\tx2160\\tx4320")) << saved.constData();

    // A bullet moves a paragraph at the edge in to make room for it; the stops stay.
    edit.LoadFromStream(Rtf("\\pard\\tx1440\\f0\\fs20 a\\tab b\\par\r\n"));
    edit.SetSelStart(0);
    edit.Paragraph().SetNumbering(nsBullet);
    doc.size();
    EXPECT_GT(rtf::LineStart(doc.begin().blockFormat()), 0);
    EXPECT_NEAR(AfterFirstTab(doc, 0), 96, 0.5);

    // Adding a stop through the control puts it where it is asked for, from the margin.
    edit.LoadFromStream(Rtf("\\pard\\li720\\f0\\fs20 a\\tab b\\par\r\n"));
    edit.SetSelStart(0);
    edit.Paragraph().SetTabCount(1);
    edit.Paragraph().SetTab(0, 90);
    doc.size();
    EXPECT_NEAR(AfterFirstTab(doc, 0), 120, 0.5);
    EXPECT_TRUE(edit.SaveToStream().contains("\\li720\\tx1800")) << edit.SaveToStream().constData();
}

} // namespace
