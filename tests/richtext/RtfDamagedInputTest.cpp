// Stored and imported RTF is outside input: damaged or hostile text must load what it can and never crash.
#include "richtext/RichDocument.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"
#include "tests/common/Mutation.h"
#include "tests/richtext/RtfTestUtil.h"

#include <QTextDocument>
#include <gtest/gtest.h>
#include <random>

namespace
{

// The bytes are a QByteArray and not a plain pointer because some inputs hold a NUL inside or at
// the end, which a C string could not carry.
struct DamagedCase {
    const char *Name;
    QByteArray Bytes;
    const char16_t *Text;
};

class RtfDamaged : public ::testing::TestWithParam<DamagedCase>
{
};

// Each input goes through two checks: the text that survives, and a save, load and save again that
// must settle at once.
TEST_P(RtfDamaged, LoadsWhatCanBeRead)
{
    TRichDocument doc;
    // Goes through the stream entry, while the writer's own output below is loaded by LoadRtf
    // directly.
    doc.LoadFromStream(GetParam().Bytes);
    EXPECT_EQ(doc.Text(), QString::fromUtf16(GetParam().Text));
    // Whatever was read can be written and read again, and is then written the same.
    TRichDocument back;
    back.LoadRtf(doc.SaveRtf());
    EXPECT_EQ(back.Text(), doc.Text());
    EXPECT_EQ(back.SaveRtf(), doc.SaveRtf());
}

// Each row breaks one rule of the format. In "BinWithBraces" the \bin3 takes three closing braces
// as data, so the fourth one ends the group and "b" is text again; counting all four as braces
// would end the document early. "TooManyClosingBraces" shows that nothing after the end of the
// outermost group is read. Unknown control words vanish while the text around them stays, but a
// group marked with \* and an unknown name is dropped with its content. Cell and row marks outside
// a table leave just their text.
INSTANTIATE_TEST_SUITE_P(
    RtfInputs, RtfDamaged,
    ::testing::Values(
        DamagedCase{"TruncatedGroup", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\pard\f0 Hello {\b bold)", u"Hello bold"},
        DamagedCase{"TruncatedPicture", R"({\rtf1 a{\pict\pngblip\picw2\pich2 89504e47)", u"a"},
        DamagedCase{"UnknownWords", R"({\rtf1\zork7\plugh a\xyzzy-3 b{\*\unknowndest hidden}c})", u"abc"},
        DamagedCase{"TrailingNul", QByteArray("{\\rtf1 text\\par}\0", 17), u"text"},
        DamagedCase{"NulInside", QByteArray("{\\rtf1 te\0xt}", 13), u"text"},
        DamagedCase{"TooManyClosingBraces", R"({\rtf1 one}} two})", u"one"},
        DamagedCase{"BackslashAtEnd", R"({\rtf1 x\)", u"x"}, DamagedCase{"HexEscapeAtEnd", R"({\rtf1 x\')", u"x"},
        DamagedCase{"BadHexEscape", R"({\rtf1 x\'zz y})", u"xzz y"},
        DamagedCase{"HugeNumbers", R"({\rtf1\fs99999999999\uc99999 a\u99999999 b\li-99999999999 c})", u"a"},
        DamagedCase{"BinLongerThanInput", R"({\rtf1 a{\pict\bin999999 xx}})", u"a"},
        DamagedCase{"BinWithBraces", "{\\rtf1 a{\\*\\junk\\bin3 }}}}b}", u"ab"},
        DamagedCase{"ColourOutOfRange", R"({\rtf1{\colortbl;\red1\green2\blue3;}\cf99 a\cf-4 b})", u"ab"},
        DamagedCase{"FontNotInTable", R"({\rtf1{\fonttbl{\f0 Arial;}}\f77 a})", u"a"},
        DamagedCase{"CellOutsideTable", R"({\rtf1 a\cell b\row c\par})", u"abc"},
        DamagedCase{"LeadingBlanks", "  \r\n{\\rtf1 x}", u"x"},
        DamagedCase{"PictureAfterTextOfItsGroup", R"({\rtf1 a{\pictdibitmap0 b\pict 00}c})", u"abc"},
        DamagedCase{"BorderWithoutWidth",
                    R"({\rtf1{\colortbl;\red255\green0\blue0;}\trowd\clbrdrt\brdrs\brdrw0\brdrcf1\cellx900)"
                    R"(\pard\intbl a\cell\row\pard z\par})",
                    u"a\r\nz"},
        DamagedCase{"CellEdgeAtTheRowStart",
                    R"({\rtf1\trowd\clvmgf\cellx0\cellx900\pard\intbl a\cell b\cell\row\pard z\par})", u"a\r\nb\r\nz"},
        DamagedCase{"ListLevelBeyondTheTable",
                    R"({\rtf1{\*\listtable{\list{\listlevel\levelnfc0{\leveltext\'02\'00.;}})"
                    R"(\listid1}}{\*\listoverridetable{\listoverride\listid1\ls1}}\pard\ls1\ilvl7 a\par})",
                    u"a"}),
    [](const ::testing::TestParamInfo<DamagedCase> &info) { return std::string(info.param.Name); });

TEST(RtfDamaged, DeepNestingIsCut)
{
    // With 20000 open groups, a reader that called itself for each one could run out of stack.
    QByteArray deep = "{\\rtf1 a";
    for (int i = 0; i < 20000; ++i)
        deep += "{\\b ";
    deep += "deep";
    for (int i = 0; i < 20000; ++i)
        deep += "}";
    // Stands after all the inner groups are closed. It is found only if the reader goes on
    // counting braces in the part it cuts; losing count would misplace the end of the document.
    deep += "z}";
    TRichDocument doc;
    doc.LoadRtf(deep);
    // Nothing is said about "deep" in the middle, which lies beyond any sensible depth and may be
    // dropped.
    EXPECT_TRUE(doc.Text().startsWith("a"));
    EXPECT_TRUE(doc.Text().endsWith("z"));
}

// Seeded random mutations of the fixtures: a fixed count, so every run checks the same inputs whatever the
// machine's load.
TEST(RtfFuzz, MutatedFixturesNeverCrash)
{
    // Between them the fixtures bring in pictures, tables, lists, fields, footnotes and several
    // character sets, so that mutations start from deep inside each part of the reader.
    const char *files[] = {"wordpad.rtf", "word.rtf",   "cp1251.rtf",    "png.rtf",        "jpeg.rtf",   "metafile.rtf",
                           "dib.rtf",     "table.rtf",  "tabs.rtf",      "pagebreaks.rtf", "fields.rtf", "updn.rtf",
                           "lslists.rtf", "symbol.rtf", "footnotes.rtf", "rtl.rtf",        "tables2.rtf"};
    std::vector<QByteArray> corpus;
    for (const char *f : files)
        corpus.push_back(rtftest::Fixture(f));
    // Pieces of RTF syntax for the mutator. Each entry has room for 12 characters including its
    // closing NUL, so a longer token needs a larger bound.
    const char tokens[][12] = {"{",       "}",       "\\",       "\\par",    "\\cell",   "\\row",     "\\intbl",
                               "\\pict",  "\\bin5 ", "\\'",      "\\u-1",    "\\uc9",    "{\\*",      "\\pn",
                               "\\trowd", "\\page",  "\0",       "\\ls1",    "\\ilvl1",  "\\clvmrg",  "\\clmrg",
                               "\\up3",   "\\chftn", "\\rtlpar", "\\cellx9", "{\\field", "\\nestcell"};
    QByteArrayList tokenList;
    for (const char *t : tokens)
        tokenList.append(QByteArray(t));
    const mutation::TMutator mutator(corpus, tokenList);
    // The seed is fixed and the output of mt19937 is laid down by the C++ standard, so the same
    // numbers come out on every platform.
    std::mt19937 rng(20240517);
    constexpr int kMutations = 500;
    for (int runs = 0; runs < kMutations; ++runs) {
        // Each call moves the generator on, so a given run number can be reached again only by
        // going through the runs before it. The failure messages therefore print the input itself.
        const QByteArray bytes = mutator.Next(rng);
        // Both documents are new in each run, so nothing read from one input can leak into the
        // next.
        QTextDocument doc;
        rtf::ReadRtf(bytes, doc);
        const QByteArray written = rtf::WriteRtf(doc);
        QTextDocument back;
        rtf::ReadRtf(written, back);
        // What the writer makes of any input is a text the reader takes back unchanged.
        ASSERT_EQ(back.toRawText(), doc.toRawText()) << "run " << runs << "\n"
                                                     << bytes.toStdString() << "\n"
                                                     << doc.toRawText().toUtf8().toHex().constData() << "\n"
                                                     << back.toRawText().toUtf8().toHex().constData() << "\n"
                                                     << written.toStdString();
        // Equal text alone would let lost formatting pass. Writing the reread document must give
        // the same bytes, which also covers fonts, tables and pictures as far as the writer puts
        // them out.
        ASSERT_EQ(rtf::WriteRtf(back), written) << "run " << runs << "\n" << bytes.toStdString();
    }
}

} // namespace
