// The station text tools: comparing, numbering and renumbering rich texts, finding and replacing in RTF,
// one-line boxes, border columns and the small checks.
#include "richtext/RichDocument.h"
#include "richtext/THOSCETools.h"
#include "tests/richtext/RtfTestUtil.h"
#include "util/Exceptions.h"
#include "util/StringList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace
{

// Formatting runs and pictures do not count, but letter case does, and so does a paragraph break
// against a space. Plain text without an RTF header can stand on either side. RTF with groups that
// never close reads as empty text, so it equals an empty string.
TEST(TextToolsRichTextEqual, ComparesVisibleTextOnly)
{
    struct Case {
        const char *A, *B;
        bool Equal;
    } cases[] = {
        {R"({\rtf1 the words})", R"({\rtf1 {\b the} {\i words}})", true},
        {R"({\rtf1 the words})", "the words", true},
        {R"({\rtf1 a{\pict\pngblip 00}b})", R"({\rtf1 ab})", true},
        {R"({\rtf1 The words})", R"({\rtf1 the words})", false},
        {R"({\rtf1 a\par b})", R"({\rtf1 a b})", false},
        {"", R"({\rtf1 })", true},
        {"{\\rtf1 {{{", "", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RichTextEqual(c.A, c.B), c.Equal) << c.A << " / " << c.B;
}

// The column is a sum of one bit per side, as the cases show: left 1, right 2, top 4, bottom 8,
// with 16 for the default. Top and bottom give 4 + 8 = 12. A set that holds a side and bsDefault
// together stores the side alone, so {bsLeft, bsDefault} gives 1.
TEST(TextToolsBorders, ColumnValues)
{
    struct Case {
        TBorder Border;
        int Column;
    } cases[] = {{{bsLeft, bsDefault}, 1},
                 {{bsDefault}, 16},
                 {{}, 0},
                 {{bsLeft, bsRight, bsTop, bsBottom}, 15},
                 {{bsTop, bsBottom}, 12}};
    for (const Case &c : cases)
        EXPECT_EQ(BorderToColumn(c.Border), c.Column);
    EXPECT_EQ(ColumnToBorder(16), TBorder({bsDefault}));
    // On reading, the default bit wins: 16 | 3 = 19 also carries left and right, yet bsDefault
    // alone comes back. Writing decides the other way round, so both directions have to be
    // checked.
    EXPECT_EQ(ColumnToBorder(16 | 3), TBorder({bsDefault}));
    EXPECT_EQ(ColumnToBorder(5), TBorder({bsLeft, bsTop}));
    EXPECT_EQ(ColumnToBorder(0), TBorder());
}

TEST(TextToolsChecks, DigitsRectsTrimAndScores)
{
    // Blanks around the text are ignored, but at least one digit must remain, so blank text fails.
    // A sign or a decimal point fails too.
    EXPECT_FALSE(IsAllDigits(""));
    EXPECT_FALSE(IsAllDigits("   "));
    EXPECT_TRUE(IsAllDigits(" 042 "));
    EXPECT_FALSE(IsAllDigits("1.5"));
    EXPECT_FALSE(IsAllDigits("-1"));
    // One non-zero member is enough to make the rectangle count as not empty; its width and height
    // play no part.
    TRect r{1, 0, 0, 0};
    EXPECT_FALSE(RectIsEmpty(r));
    ClearRect(r);
    EXPECT_TRUE(RectIsEmpty(r));
    EXPECT_EQ(TrimRightText("ab \t\r\n"), "ab");
    EXPECT_EQ(TrimRightText(" ab"), " ab");
    EXPECT_EQ(IfThenStr(true, "a", "b"), "a");
    // An empty score is valid, as are a sign and a decimal point. A comma is refused both as
    // decimal mark and as thousands mark.
    EXPECT_TRUE(IsValidScoreText(""));
    EXPECT_TRUE(IsValidScoreText("2.5"));
    EXPECT_TRUE(IsValidScoreText("-1"));
    EXPECT_FALSE(IsValidScoreText("2,5"));
    EXPECT_FALSE(IsValidScoreText("1,000"));
    EXPECT_FALSE(IsValidScoreText("abc"));
}

// A separator of two characters encloses the number and one of a single character follows it. With
// nsNone the separator stands alone, an empty separator leaves the bare number, and 27 in letters
// goes past Z to AA.
TEST(TextToolsNumbering, LabelsFromStyleAndSeparator)
{
    struct Case {
        TNumberStyle Style;
        int Number;
        const char *Separator, *Label;
    } cases[] = {{nsNumeric, 3, ")", "3)"},       {nsNumeric, 3, "()", "(3)"}, {nsLowerCase, 2, "[]", "[b]"},
                 {nsRoman, 4, ".", "iv."},        {nsUpperCase, 27, "", "AA"}, {nsNone, 5, ")", ")"},
                 {nsRomanUpper, 9, "<>", "<IX>"}, {nsNumeric, 1, " ", "1 "}};
    for (const Case &c : cases)
        EXPECT_EQ(ItemNumberString(c.Style, c.Number, c.Separator), c.Label) << c.Label;
    // Zero has no number text, even in the plain numeric style.
    EXPECT_EQ(NumberString(nsNumeric, 0), "");
}

TEST(TextToolsNumbering, BuildReadAndRenumberRichText)
{
    TFont font;
    font.Name = "Times New Roman";
    font.Size = 11;
    font.Style = fsBold;
    QByteArray label;
    BuildNumberRichText(label, nsLowerCase, "()", 1.27, 1, font);
    TRichDocument doc;
    doc.LoadRtf(label);
    EXPECT_EQ(doc.Text(), "(a) ");
    // 1.27 cm is half an inch, so 36 points, and the block format holds pixels at 96 per inch: 36
    // * 96 / 72 = 48.
    const QTextBlockFormat bf = doc.Document().begin().blockFormat();
    EXPECT_EQ(bf.leftMargin(), 36 * 96.0 / 72.0) << "1.27 cm is 36 points";
    EXPECT_EQ(bf.textIndent(), 0);
    QTextCursor c(&doc.Document());
    // charFormat() describes the character before the cursor, so one step forward makes it speak
    // for the opening bracket.
    c.movePosition(QTextCursor::NextCharacter);
    EXPECT_GE(c.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(c.charFormat().fontFamilies().toStringList(), QStringList{"Times New Roman"});

    // The style starts at a value that is not expected, so the check below proves that the call
    // sets it.
    TNumberStyle style = nsNone;
    EXPECT_EQ(GetRichTextNumber(label, "()", style), 1);
    EXPECT_EQ(style, nsLowerCase);
    EXPECT_TRUE(RenumberRichText(label, "()", 2, nsLowerCase));
    doc.LoadRtf(label);
    EXPECT_EQ(doc.Text(), "(b) ");
    c = QTextCursor(&doc.Document());
    // Position 2 lies behind "(b", so the format read here is that of the exchanged letter.
    c.setPosition(2);
    EXPECT_GE(c.charFormat().fontWeight(), QFont::Bold) << "the new number keeps the format";

    QByteArray untouched = "unchanged";
    // Without a number style the target bytes are left alone; they are not even cleared.
    BuildNumberRichText(untouched, nsNone, ")", 0, 1, font);
    EXPECT_EQ(untouched, "unchanged");
}

// The length counts the characters before the closing sign, an opening bracket included: "(iv"
// gives 3 and "12" gives 2. Six digits still count as a number, seven do not, and a closing sign
// with nothing before it gives 0.
TEST(TextToolsNumbering, NumberLengthAndMissingNumbers)
{
    struct Case {
        const char *Rtf, *Separator;
        int Length;
    } cases[] = {{R"({\rtf1 12) text})", ")", 2},
                 {R"({\rtf1 (iv) text})", "()", 3},
                 {R"({\rtf1 ) text})", ")", 0},
                 {R"({\rtf1 1234567) text})", ")", 0},
                 {R"({\rtf1 123456) text})", ")", 6},
                 {R"({\rtf1 no number})", ")", 0},
                 {"", ")", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(RichTextNumberLength(c.Rtf, c.Separator), c.Length) << c.Rtf;
    QByteArray none = R"({\rtf1 no number})";
    // When there is no number to replace, the call returns false and the bytes stay as they were.
    EXPECT_FALSE(RenumberRichText(none, ")", 3, nsNumeric));
    EXPECT_EQ(none, R"({\rtf1 no number})");
    TNumberStyle style = nsNumeric;
    EXPECT_EQ(GetRichTextNumber(R"({\rtf1 12) text})", ")", style), 12);
}

TEST(TextToolsFindReplace, InRtfStreams)
{
    TfrmDummyChild host;
    const QByteArray original = R"({\rtf1{\fonttbl{\f0 Arial;}}\f0 The {\b cat} sat\par})";
    QByteArray text = original;
    bool found = false;
    host.FindReplace(text, "dog", "x", froReplace, found);
    EXPECT_FALSE(found);
    EXPECT_EQ(text, original) << "nothing replaced, the stored bytes stay";
    // Without froReplace this is a search: "CAT" finds "cat" regardless of case and the text keeps
    // the word, which the replacement below relies on.
    host.FindReplace(text, "CAT", "", 0, found);
    EXPECT_TRUE(found);
    // The flag is reset by hand, so a true left from the search cannot pass for the result of the
    // replacement.
    found = false;
    host.FindReplace(text, "cat", "lion", froReplace, found);
    EXPECT_TRUE(found);
    TRichDocument doc;
    doc.LoadRtf(text);
    EXPECT_EQ(doc.Text(), "The lion sat");
}

// A cut falls on a word boundary: with size 10 "One Two Threefold" ends after "Two". A single word
// that is too long gives nothing, or with tloTrailingDots 7 letters and 3 dots. Size 0 means no
// cut, and a tab ends the line unless it is turned into a space. A comma stays with its word, so
// size 7 can return the 8 characters of "One Two,".
TEST(TextToolsGetTextLine, FirstNonEmptyLineCutToSize)
{
    struct Case {
        const char *Rtf;
        int Size;
        TTextLineOptions Options;
        const char *Line;
    } cases[] = {
        {R"({\rtf1 One Two Threefold\par second})", 10, 0, "One Two"},
        {R"({\rtf1 abcdefghijklmnopqrstuvwxyz1234})", 10, tloTrailingDots, "abcdefg..."},
        {R"({\rtf1 abcdefghijklmnopqrstuvwxyz1234})", 10, 0, ""},
        {R"({\rtf1 \par   \par Short\par})", 10, 0, "Short"},
        {R"({\rtf1 Name\tab Value})", 0, 0, "Name"},
        {R"({\rtf1 Name\tab Value})", 0, tloTabsToSpaces, "Name Value"},
        {R"({\rtf1 One Two, more})", 7, 0, "One Two,"},
        {R"({\rtf1 })", 10, 0, ""},
    };
    TfrmDummyChild host;
    for (const Case &c : cases)
        EXPECT_EQ(host.GetTextLine(c.Rtf, c.Size, c.Options), c.Line) << c.Rtf;
}

TEST(TextToolsFiles, DeleteByMaskAndByList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/";
    for (const char *name : {"img1.png", "img2.png", ".img3.png", "keep.txt"}) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A folder whose name fits the mask must survive, since the deletion is for files.
    QDir(folder).mkdir("img4.png");
    const QString cwd = QDir::currentPath();
    DeleteFilesByMask(folder + "img*.png");
    DeleteFilesByMask(folder + ".img*.png");
    EXPECT_EQ(QDir::currentPath(), cwd) << "the working folder stays";
    // QDir::Hidden is needed for a leftover .img3.png to appear in the list, as names with a
    // leading dot are hidden on Unix.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.txt"});
    EXPECT_TRUE(QDir(folder + "img4.png").exists());
    DeleteFilesByMask("keep.txt"); // no folder: nothing
    EXPECT_TRUE(QFile::exists(folder + "keep.txt"));

    TStringList list;
    list.Add("keep.txt");
    // A name without a file in the folder must not make the call fail.
    list.Add("missing.txt");
    DeleteFileList(list, folder);
    EXPECT_FALSE(QFile::exists(folder + "keep.txt"));
}

} // namespace
