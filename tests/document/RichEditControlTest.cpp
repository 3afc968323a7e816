// The rich-text control as the rest of the program drives it: paragraph lines, selection and its attributes,
// paragraph indents and tabs in the RTF they give, typing with the length limit and read-only mode, the focus
// events, plain-text mode, and load then save giving the same bytes.
#include "document/OvCustomRichEdit.h"
#include "richtext/RichTextFieldHelpers.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace
{

// Builds a picture from a fixed formula, so two calls with the same size give equal pixels. The
// remainders keep each channel in 0 to 255: at x = 40 the red value is 280 % 256 = 24.
QImage TestPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, 128));
    return image;
}

TEST(RichEditControl, LinesAreParagraphsWithoutTheFinalEmptyOne)
{
    TOvCustomRichEdit edit;
    edit.SetText("first line\r\nsecond\r\n");
    // The text ends in a line break, which leaves an empty third paragraph. Count leaves that one
    // out, and Add below puts "third" straight after "second" with no blank line between them.
    EXPECT_EQ(edit.Lines().Count(), 2);
    edit.Lines().Add("third");
    edit.Lines().Insert(0, "zero");
    ASSERT_EQ(edit.Lines().Count(), 4);
    EXPECT_EQ(edit.Lines()[0], "zero");
    EXPECT_EQ(edit.Lines()[3], "third");
    // The list is now zero, first line, second, third. Deleting index 1 takes out "first line",
    // and index 0 is then overwritten in place.
    edit.Lines().Delete(1);
    edit.Lines().SetStrings(0, "0");
    EXPECT_EQ(edit.Lines().ToStringList(), QStringList({"0", "second", "third"}));
    // Reading past the end, here index 9 of 3 lines, gives an empty string and does not fail.
    EXPECT_EQ(edit.Lines().Strings(9), QString());
    // The search ignores case and returns a zero-based index.
    EXPECT_EQ(edit.Lines().IndexOf("SECOND"), 1);
    // Text puts a CR LF between paragraphs and none after the last one.
    EXPECT_EQ(edit.Text(), "0\r\nsecond\r\nthird");
    // A long paragraph is one line however it wraps on screen.
    edit.SetText(QString(400, QLatin1Char('x')));
    edit.resize(100, 100);
    EXPECT_EQ(edit.Lines().Count(), 1);
}

TEST(RichEditControl, SelectionAttributesAndParagraphsReachTheRtf)
{
    TOvCustomRichEdit edit;
    edit.SetText("plain bold\r\nsecond");
    // "plain " takes positions 0 to 5, so the selection covers 6 to 9, the word "bold".
    edit.SetSelStart(6);
    edit.SetSelLength(4);
    EXPECT_EQ(edit.SelText(), "bold");
    edit.SelAttributes().SetStyle(fsBold);
    edit.SelAttributes().SetName("Times New Roman");
    edit.SelAttributes().SetSize(14);
    edit.SelAttributes().SetColor(0x0000FF); // red as a TColor
    EXPECT_EQ(edit.SelAttributes().Style(), fsBold);
    EXPECT_EQ(edit.SelAttributes().Name(), "Times New Roman");
    EXPECT_EQ(edit.SelAttributes().Size(), 14);
    EXPECT_EQ(edit.SelAttributes().Color(), 0x0000FF);

    // One character per paragraph end: position 11 is the start of the second paragraph.
    edit.SetSelStart(11);
    // "plain bold" is 10 characters and its paragraph end counts as one, although Text gives CR LF
    // for it, so 10 + 1 = 11. With nothing selected, the paragraph settings go to the paragraph
    // that holds the caret.
    edit.SetSelLength(0);
    edit.Paragraph().SetFirstIndent(36);
    edit.Paragraph().SetLeftIndent(18);
    edit.Paragraph().SetRightIndent(9);
    edit.Paragraph().SetAlignment(taCenter);
    edit.Paragraph().SetTabCount(2);
    edit.Paragraph().SetTab(0, 72);
    edit.Paragraph().SetTab(1, 144);
    EXPECT_EQ(edit.Paragraph().FirstIndent(), 36);
    EXPECT_EQ(edit.Paragraph().LeftIndent(), 18);
    EXPECT_EQ(edit.Paragraph().RightIndent(), 9);
    EXPECT_EQ(edit.Paragraph().Alignment(), taCenter);
    EXPECT_EQ(edit.Paragraph().TabCount(), 2);
    EXPECT_EQ(edit.Paragraph().Tab(1), 144);

    const QByteArray rtf = edit.SaveToStream();
    EXPECT_TRUE(rtf.contains("Times New Roman;")) << rtf.constData();
    // In RTF the space after \cf1 ends the control word and is not part of the text, so this also
    // checks that the run starts exactly at "bold".
    EXPECT_TRUE(rtf.contains("\\b\\cf1 bold")) << rtf.constData();
    // \fs counts in half-points, so size 14 is written as 28.
    EXPECT_TRUE(rtf.contains("\\fs28")) << rtf.constData();
    // A TColor keeps red in its low byte. If the bytes were taken in RGB order, 0x0000FF would
    // come out as blue here.
    EXPECT_TRUE(rtf.contains("\\red255\\green0\\blue0")) << rtf.constData();
    // The other lines start 18 pt after the first line: \li is first + left, \fi minus left, in twips.
    EXPECT_TRUE(rtf.contains("\\qc")) << rtf.constData();
    // A point is 20 twips. The left indent of 18 is measured from the first line, so the first
    // line stands at -18 * 20 = -360 from the others.
    EXPECT_TRUE(rtf.contains("\\fi-360")) << rtf.constData();
    // (36 + 18) * 20 = 1080.
    EXPECT_TRUE(rtf.contains("\\li1080")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\ri180")) << rtf.constData();
    // Tab stops are counted from the margin and not from the indent: 72 * 20 = 1440 and 144 * 20 =
    // 2880.
    EXPECT_TRUE(rtf.contains("\\tx1440\\tx2880")) << rtf.constData();

    TOvCustomRichEdit again;
    again.LoadFromStream(rtf);
    again.SetSelStart(11);
    EXPECT_EQ(again.Paragraph().FirstIndent(), 36);
    EXPECT_EQ(again.Paragraph().LeftIndent(), 18);
    EXPECT_EQ(again.Paragraph().Tab(0), 72);
    // Position 7 lies inside the bold run, so the result does not depend on which neighbour counts
    // at the border between two runs.
    again.SetSelStart(7);
    EXPECT_EQ(again.SelAttributes().Style(), fsBold);
    EXPECT_EQ(again.SaveToStream(), rtf);
}

TEST(RichEditControl, SelectAllAssignsAFontAndBulletsComeAndGo)
{
    TOvCustomRichEdit edit;
    edit.SetText("one\r\ntwo");
    edit.SelectAll();
    edit.SelAttributes().Assign(TFont("Courier New", 11, fsItalic));
    edit.Paragraph().SetNumbering(nsBullet);
    EXPECT_EQ(edit.Paragraph().Numbering(), nsBullet);
    QByteArray rtf = edit.SaveToStream();
    EXPECT_TRUE(rtf.contains("Courier New;"));
    // Size 11 becomes 22 half-points, with the italic switch directly after it.
    EXPECT_TRUE(rtf.contains("\\fs22\\i")) << rtf.constData();
    // Each of the two paragraphs carries its own bullet group, so the count shows that the whole
    // selection was changed.
    EXPECT_EQ(rtf.count("\\pnlvlblt"), 2) << rtf.constData();
    edit.Paragraph().SetNumbering(nsNoNumbering);
    EXPECT_EQ(edit.Paragraph().Numbering(), nsNoNumbering);
    EXPECT_FALSE(edit.SaveToStream().contains("\\pnlvlblt"));
    // The bullet is a paragraph setting and not a character, so the lines read the same after it
    // has come and gone.
    EXPECT_EQ(edit.Lines().ToStringList(), QStringList({"one", "two"}));
}

TEST(RichEditControl, TypingHonoursMaxLengthReadOnlyAndWantReturns)
{
    TOvCustomRichEdit edit;
    edit.show();
    // Keys are sent as events, so they pass through the control's own key handling, which SetText
    // would not show.
    QTest::keyClicks(&edit, "Hello");
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClicks(&edit, "world");
    EXPECT_EQ(edit.Lines().ToStringList(), QStringList({"Hello", "world"}));

    edit.Clear();
    edit.SetMaxLength(4);
    QTest::keyClicks(&edit, "abcdef");
    EXPECT_EQ(edit.Text(), "abcd");

    // The text already stands at the limit of 4. With the limit left on, a refused Return would
    // not tell which of the two rules refused it.
    edit.SetMaxLength(0);
    edit.SetWantReturns(false);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(edit.Lines().Count(), 1);

    edit.SetReadOnly(true);
    QTest::keyClicks(&edit, "xyz");
    EXPECT_EQ(edit.Text(), "abcd");
    EXPECT_TRUE(edit.ReadOnly());
}

TEST(RichEditControl, EnteringFiresOnEnterAndOnActivate)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *other = new QLineEdit(&window);
    auto *edit = new TOvCustomRichEdit(&window);
    layout->addWidget(other);
    layout->addWidget(edit);
    QStringList events;
    edit->SetOnEnter([&](TOvCustomRichEdit *sender) { events << (sender == edit ? "enter" : "enter?"); });
    edit->SetOnActivate([&](TOvCustomRichEdit *sender) { events << (sender == edit ? "activate" : "activate?"); });
    edit->SetOnExit([&](TOvCustomRichEdit *) { events << "exit"; });
    window.show();
    // Focus events reach widgets of the active window, so the window has to be active before the
    // focus is moved.
    QApplication::setActiveWindow(&window);
    // The line edit takes the focus first, so that the next call is a real change of focus for the
    // rich edit.
    other->setFocus(Qt::OtherFocusReason);
    edit->setFocus(Qt::TabFocusReason);
    other->setFocus(Qt::TabFocusReason);
    // One arrival gives enter and then activate, and leaving gives exit. A handler called with
    // another sender would add a name with a question mark and break the match.
    EXPECT_EQ(events, QStringList({"enter", "activate", "exit"}));
    EXPECT_TRUE(edit->ShowButtons());
}

TEST(RichEditControl, PlainTextModeAndTheHelpersWorkOnTheControl)
{
    TOvCustomRichEdit edit;
    edit.LoadFromStream("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 caf\\'e9\\par second\\par}");
    // The closing \par ends the second paragraph and does not add a line break to the plain text.
    EXPECT_EQ(GetRichEditPlainText(edit), QString::fromUtf8("café\r\nsecond"));
    EXPECT_EQ(GetRichEditPlainLine(edit, 1), "second");
    edit.SetPlainText(true);
    // In plain-text mode the stream is single-byte text: é is the one byte E9, where UTF-8 would
    // need two.
    EXPECT_EQ(edit.Lines().SaveToStream(), QByteArray("caf\xe9\r\nsecond"));
    // Bytes that are not RTF load as text.
    edit.Lines().LoadFromStream("just text");
    EXPECT_EQ(edit.Text(), "just text");
    edit.SetPlainText(false);
    EXPECT_TRUE(edit.SaveToStream().startsWith("{\\rtf1"));
}

TEST(RichEditControl, LoadThenSaveWithoutEditsGivesTheSameBytes)
{
    // Our own output with a picture, and a picture group as another word processor writes it.
    TOvCustomRichEdit source;
    source.SetText("Text before ");
    source.moveCursor(QTextCursor::End);
    source.InsertPicture(TestPicture(20, 10));
    source.SelAttributes().SetStyle(fsBold);
    source.SetSelText(" after");
    const QByteArray ours = source.SaveToStream();
    const QByteArray foreign =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\viewkind4\\uc1\\pard\\f0\\fs20 A "
        "{\\pict\\wmetafile8\\picw100\\pich100\\picwgoal300\\pichgoal300 0100090000030000000000000000}\\par}";
    for (const QByteArray &original : {ours, foreign}) {
        TOvCustomRichEdit first;
        first.LoadFromStream(original);
        const QByteArray saved = first.SaveToStream();
        TOvCustomRichEdit second;
        second.LoadFromStream(saved);
        // Two saves are compared with each other, because foreign RTF may be written out in
        // another form the first time. From then on the bytes must stay stable.
        EXPECT_EQ(second.SaveToStream(), saved);
        // Neither loading nor saving may mark the document as changed.
        EXPECT_FALSE(first.document()->isModified());
    }
    TOvCustomRichEdit again;
    again.LoadFromStream(ours);
    EXPECT_EQ(again.SaveToStream(), ours);
}

TEST(RichEditControl, PicturesKeepTheirSizeThroughSaveAndLoad)
{
    TOvCustomRichEdit edit;
    edit.InsertPicture(TestPicture(40, 30));
    TOvCustomRichEdit again;
    again.LoadFromStream(edit.SaveToStream());
    const QTextBlock block = again.document()->begin();
    // Without this flag the test would pass with no picture at all, since the size checks would
    // not run.
    bool found = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        // A picture is a fragment of the paragraph whose character format is an image format, and
        // the size is kept in that format.
        const QTextCharFormat f = it.fragment().charFormat();
        if (!f.isImageFormat())
            continue;
        found = true;
        EXPECT_EQ(f.toImageFormat().width(), 40);
        EXPECT_EQ(f.toImageFormat().height(), 30);
    }
    EXPECT_TRUE(found);
}

} // namespace
