// The headless document the model works through: lines, find and replace, appending another text.
#include "richtext/RichDocument.h"
#include "tests/richtext/RtfTestUtil.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace
{

// Hands back the very object it was given, so a load can stand inside a larger expression; the
// caller keeps ownership.
TRichDocument &Load(TRichDocument &doc, const QByteArray &rtf)
{
    doc.LoadRtf(rtf);
    return doc;
}

// One row of the table below. The texts are pointers to string literals, which live as long as the
// program, so copying a row is harmless. Options is a set of fro flags; 0 means a plain search
// that ignores case and changes nothing.
struct PlainCase {
    const char *Name;
    const char16_t *Text, *Find, *Replace;
    TFindReplaceOptions Options;
    const char16_t *Result;
    bool Found;
};

class RichDocFindOrReplaceText : public ::testing::TestWithParam<PlainCase>
{
};

TEST_P(RichDocFindOrReplaceText, OnPlainStrings)
{
    const PlainCase &c = GetParam();
    // The flag is read as well as written: it has to start as false, because a true on entry stays
    // true whatever the text holds.
    bool found = false;
    const QString out = TRichDocument::FindOrReplaceText(QString::fromUtf16(c.Text), QString::fromUtf16(c.Find),
                                                         QString::fromUtf16(c.Replace), c.Options, found);
    EXPECT_EQ(out, QString::fromUtf16(c.Result));
    EXPECT_EQ(found, c.Found);
}

// The rows pin the edges of matching. In "cat cat" one space is the word boundary of both matches,
// so a search that used it up with the first would miss the second. The characters "\1$0" and "."
// must not be taken as pattern syntax. Replacing a text by itself still counts as found, and an
// empty search text reports not found instead of matching at every position.
INSTANTIATE_TEST_SUITE_P(
    RichDocCases, RichDocFindOrReplaceText,
    ::testing::Values(
        PlainCase{"ReplaceEveryIgnoringCase", u"Cat cat CAT", u"cat", u"dog", froReplace, u"dog dog dog", true},
        PlainCase{"MatchCase", u"Cat cat CAT", u"cat", u"dog", froReplace | froMatchCase, u"Cat dog CAT", true},
        PlainCase{"WholeWordAdjacentMatches", u"cat cat", u"cat", u"dog", froReplace | froWholeWord, u"dog dog", true},
        PlainCase{"WholeWordNotInsideWords", u"concatenate cat.", u"cat", u"dog", froReplace | froWholeWord,
                  u"concatenate cat.", false},
        PlainCase{"WholeWordAtEnds", u"cat sat cat", u"cat", u"dog", froReplace | froWholeWord, u"dog sat dog", true},
        PlainCase{"FindOnlyLeavesText", u"a cat", u"CAT", u"dog", 0, u"a cat", true},
        PlainCase{"NotFound", u"a cat", u"cow", u"dog", froReplace, u"a cat", false},
        PlainCase{"ReplacementIsLiteral", u"a+b", u"+", u"\\1$0", froReplace, u"a\\1$0b", true},
        PlainCase{"FindTextIsLiteral", u"a.b.c", u".", u"-", froReplace, u"a-b-c", true},
        PlainCase{"SameTextStillFound", u"cat", u"cat", u"cat", froReplace, u"cat", true},
        PlainCase{"EmptyFindDoesNothing", u"cat", u"", u"x", froReplace, u"cat", false}),
    [](const ::testing::TestParamInfo<PlainCase> &info) { return std::string(info.param.Name); });

// A caller can pass one flag through several searches and learn whether any of them hit, since a
// later miss does not reset it. Both the static function on strings and the method on a document
// keep this rule.
TEST(RichDocFindOrReplace, SearchIsNotRunAgainOnceFound)
{
    bool found = true;
    EXPECT_EQ(TRichDocument::FindOrReplaceText("no match", "zzz", "", 0, found), "no match");
    EXPECT_TRUE(found);
    TRichDocument doc;
    doc.SetText("no match");
    doc.FindOrReplace("zzz", "", 0, found);
    EXPECT_TRUE(found);
}

TEST(RichDocFindOrReplace, InRichTextKeepsTheFormatOfTheReplacedRun)
{
    TRichDocument doc;
    Load(doc, R"({\rtf1{\fonttbl{\f0 Arial;}}\f0 plain {\b bold cat} and cat\par})");
    bool found = false;
    doc.FindOrReplace("cat", "lion", froReplace, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(doc.Text(), "plain bold lion and lion");
    QTextCursor c(&doc.Document());
    // A cursor reports the format of the character before it, so one past the start of the match
    // probes its first letter. The first "lion" is the one that took the place of the bold "cat".
    c.setPosition(doc.Document().find("lion").selectionStart() + 1);
    EXPECT_GE(c.charFormat().fontWeight(), QFont::Bold);
    // The end of "and lion" probes the last letter of the second replacement, which must not have
    // picked up the bold of the first.
    c.setPosition(doc.Document().find("and lion").selectionEnd());
    EXPECT_LT(c.charFormat().fontWeight(), QFont::Bold);

    // A fresh flag is needed here, because the earlier one is already true and would hide a miss.
    // "lio" occurs only inside "lion", so the whole-word search finds nothing.
    bool inWord = false;
    doc.FindOrReplace("lio", "x", froReplace | froWholeWord, inWord);
    EXPECT_FALSE(inWord);
    bool caseFound = false;
    // Without froReplace the empty replacement is not used, so this would delete nothing even on a
    // match.
    doc.FindOrReplace("LION", "", froMatchCase, caseFound);
    EXPECT_FALSE(caseFound);
}

TEST(RichDocReplaceText, FirstOrEveryOccurrence)
{
    TRichDocument doc;
    doc.SetText("[name] and [NAME]");
    // The result is the number of replacements made. Only the first place changes, although
    // "[NAME]" would match as well once case is ignored.
    EXPECT_EQ(doc.ReplaceText("[name]", "Ann"), 1);
    EXPECT_EQ(doc.Text(), "Ann and [NAME]");
    doc.SetText("[name] and [NAME]");
    // The replacement contains the search text. The search has to go on behind what it inserted;
    // starting over from the front would find "[name]" again without end. Two matches give 2.
    EXPECT_EQ(doc.ReplaceTextAll("[name]", "[name] Ann"), 2);
    EXPECT_EQ(doc.Text(), "[name] Ann and [name] Ann");
    EXPECT_EQ(doc.ReplaceText("absent", "x"), 0);
}

TEST(RichDocLines, ParagraphsWithoutAFinalEmptyOne)
{
    // A \par ends a paragraph, so one at the end of the text adds no line, and a missing one loses
    // none. In the third row the blank line between a and b counts, but the two closing \par add
    // nothing. \line breaks within a paragraph and therefore stays inside one entry as "\r\n". A
    // text without content has no lines at all, not one empty line.
    struct Case {
        const char *Rtf;
        QStringList Lines;
    } cases[] = {
        {R"({\rtf1 a\par b\par})", {"a", "b"}},
        {R"({\rtf1 a\par b})", {"a", "b"}},
        {R"({\rtf1 a\par\par b\par\par})", {"a", "", "b"}},
        {R"({\rtf1 a\line b\par})", {"a\r\nb"}},
        {R"({\rtf1 })", {}},
    };
    for (const Case &c : cases) {
        TRichDocument doc;
        Load(doc, c.Rtf);
        EXPECT_EQ(doc.Lines(), c.Lines) << c.Rtf;
        EXPECT_EQ(doc.LineCount(), c.Lines.size());
    }
    TRichDocument doc;
    Load(doc, R"({\rtf1 ab\par cde\par f\par})");
    // Positions count one character for each paragraph break: "ab" takes 0 and 1, its break 2, so
    // "cde" starts at 3 and "f" at 3 + 3 + 1 = 7. A line number past the end gives -1 here and an
    // empty string from Line.
    EXPECT_EQ(doc.LinePos(0), 0);
    EXPECT_EQ(doc.LinePos(1), 3);
    EXPECT_EQ(doc.LinePos(2), 7);
    EXPECT_EQ(doc.LinePos(3), -1);
    EXPECT_EQ(doc.Line(5), "");
    doc.DeleteLine(1);
    EXPECT_EQ(doc.Lines(), QStringList({"ab", "f"}));
    // AddParagraph opens a new line for "g", while AddLine goes on in the last paragraph, which is
    // why the two calls end as the single line "gh".
    doc.AddParagraph("g");
    doc.AddLine("h");
    EXPECT_EQ(doc.Lines(), QStringList({"ab", "f", "gh"}));
}

// The readers of the text's ends walk from the end they read; what they say must be what the whole line list
// says, for texts that end in blank lines, a final empty paragraph, a picture, a table or nothing.
TEST(RichDocLines, EndsReadFromTheEndAgreeWithTheLines)
{
    const QByteArray png = rtftest::Fixture("png.rtf");
    // Cuts from the start of the picture group up to, but not including, the brace that closes the
    // whole file, so the piece can be set into another RTF group.
    const QByteArray pictureBody = png.mid(png.indexOf("{\\pict"), png.lastIndexOf('}') - png.indexOf("{\\pict"));
    const QByteArray table = rtftest::Fixture("table.rtf");
    const QByteArray tableBody = table.mid(table.indexOf("\\trowd"), table.lastIndexOf('}') - table.indexOf("\\trowd"));
    const QList<QByteArray> texts = {
        R"({\rtf1 })",
        R"({\rtf1 a\par})",
        R"({\rtf1 \par\par a\par\par\par})",
        R"({\rtf1 \par\par\par})",
        R"({\rtf1 a\par \par\par b})",
        "{\\rtf1 a\\par\\par " + pictureBody + "\\par\\par\\par}",
        "{\\rtf1 \\par " + pictureBody + "\\par}",
        "{\\rtf1 \\par\\par " + tableBody + "\\par\\par}",
    };
    for (const QByteArray &text : texts) {
        TRichDocument doc;
        Load(doc, text);
        const QStringList lines = doc.Lines();
        // Blank by the lines: no text, and no picture in its paragraph.
        const auto blank = [&](int i) {
            if (!lines[i].isEmpty())
                return false;
            // An empty line may still stand for a paragraph with a picture, so its fragments have
            // to be looked at too.
            const QTextBlock b = doc.Document().findBlock(doc.LinePos(i));
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    return false;
            return true;
        };
        // Both walks stop at the number of lines, so in a text made of blank lines alone each of
        // them counts every line.
        int leading = 0, trailing = 0;
        while (leading < lines.size() && blank(leading))
            ++leading;
        while (trailing < lines.size() && blank(int(lines.size()) - 1 - trailing))
            ++trailing;
        EXPECT_EQ(doc.LeadingBlankLines(), leading) << text.constData();
        EXPECT_EQ(doc.TrailingBlankLines(), trailing) << text.constData();
        EXPECT_EQ(doc.LastLine(), lines.isEmpty() ? QString() : lines.last()) << text.constData();
        // Runs from -1 to one past the last line, so both neighbours outside the range are asked
        // for as well.
        for (int i = -1; i <= lines.size(); ++i)
            EXPECT_EQ(doc.HasLine(i), i >= 0 && i < lines.size()) << text.constData() << " line " << i;
        if (lines.isEmpty())
            continue;
        // A second copy loses its last line by number, which gives DeleteLastLine a result to be
        // compared with.
        TRichDocument byNumber;
        Load(byNumber, text);
        byNumber.DeleteLine(int(lines.size()) - 1);
        doc.DeleteLastLine();
        EXPECT_EQ(doc.Lines(), byNumber.Lines()) << text.constData();
        // Asks for fewer lines, not for exactly one fewer, since a blank line that becomes the
        // last one may drop out of the list too.
        EXPECT_LT(doc.LineCount(), lines.size()) << text.constData();
    }
}

TEST(RichDocAppend, KeepsParagraphFormatsAndEndsWithAFreshParagraph)
{
    TRichDocument report;
    TRichDocument part;
    Load(part, R"({\rtf1{\fonttbl{\f0 Arial;}}\pard\li720\fi-360\tx720\f0 first\par\pard\qc {\i second}\par})");
    // The second append shows that the first one left a fresh paragraph at the end. Without it
    // "first" would run on behind "second" and take its centred format.
    report.Append(part);
    report.Append(part);
    EXPECT_EQ(report.Lines(), QStringList({"first", "second", "first", "second"}));
    // Blocks 0 and 2 are the two copies of "first". 720 twips are half an inch, or 48 pixels at 15
    // twips each, and the indent of -360 becomes -24.
    for (int i : {0, 2}) {
        const QTextBlockFormat f = report.Document().findBlockByNumber(i).blockFormat();
        EXPECT_EQ(f.leftMargin(), 48) << i;
        EXPECT_EQ(f.textIndent(), -24) << i;
        EXPECT_EQ(f.tabPositions().size(), 1) << i;
    }
    EXPECT_EQ(report.Document().findBlockByNumber(3).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    QTextCursor c(report.Document().findBlockByNumber(3));
    // At the start of a block there is no character of that block before the cursor, so it moves
    // one on before asking for the format.
    c.movePosition(QTextCursor::NextCharacter);
    EXPECT_TRUE(c.charFormat().fontItalic());

    // Appending to text that is already there: the first paragraph joins the last one.
    TRichDocument joined;
    joined.SetText("label: ");
    TRichDocument value;
    value.SetText("value");
    joined.Append(value);
    EXPECT_EQ(joined.Lines(), QStringList({"label: value"}));
}

TEST(RichDocAppend, CarriesPictures)
{
    TRichDocument report;
    TRichDocument picture;
    Load(picture, rtftest::Fixture("png.rtf"));
    // A picture is an image format in the text plus image data kept as a resource of its document;
    // the save and reload below need both to have come across.
    report.Append(picture);
    EXPECT_EQ(rtftest::ImageCount(report.Document()), 1);
    TRichDocument back;
    Load(back, report.SaveRtf());
    EXPECT_EQ(rtftest::ImageCount(back.Document()), 1);
    EXPECT_EQ(back.SaveRtf(), report.SaveRtf());
}

TEST(RichDocAppend, CarriesTables)
{
    TRichDocument report;
    report.SetText("Heading");
    // Gives the table an empty paragraph to land in, apart from the heading.
    report.AddParagraph("");
    TRichDocument table;
    Load(table, rtftest::Fixture("table.rtf"));
    report.Append(table);
    EXPECT_EQ(report.Lines(),
              QStringList({"Heading", "Name", "Score", "Note", "Ann", "12.5", "first", "line", "After the table"}));
    TRichDocument back;
    Load(back, report.SaveRtf());
    // Comparing the saved bytes as well as the lines catches a loss of cell or row structure that
    // the plain lines do not show.
    EXPECT_EQ(back.Lines(), report.Lines());
    EXPECT_EQ(back.SaveRtf(), report.SaveRtf());
}

TEST(RichDocStreams, PlainTextModeReadsAndWritesText)
{
    TRichDocument doc;
    // In this mode the braces and control words of the stream are ordinary characters.
    doc.SetPlainText(true);
    doc.LoadFromStream(R"({\rtf1 x})");
    EXPECT_EQ(doc.Text(), R"({\rtf1 x})");
    doc.SetText("caf\u00e9\nline");
    // Going out, a line break becomes CR LF and the accented letter a single byte, E9, not the two
    // bytes of UTF-8.
    EXPECT_EQ(doc.SaveToStream(), QByteArray("caf\xe9\r\nline"));
}

} // namespace
