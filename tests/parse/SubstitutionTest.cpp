/*
 * Checks how TParser expands ${key:options} tags: escapes, tag counts, rescanning of inserted
 * values, limits on recursion and size, and the options that replace, test, include or save a
 * value. Definitions gather in the fixture's parser through Define, and Run hands a text to the
 * Sub helper and returns the expanded text. Tests that need the count or the error message call
 * the parser directly. The option conditions get a new parser for each case, since a key left over
 * from an earlier case would change the outcome. File options work inside the fixture's temporary
 * folder, which goes away with it.
 */
#include "parse/ParseError.h"
#include "tests/parse/ParseTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace parsetest;

namespace
{

// GoogleTest builds a new fixture for each test, so definitions and files from one test are not
// seen by the next.
class ParseSubstitution : public ::testing::Test
{
protected:
    void Define(const QString &AKey, const QString &AValue) { Parser.AddConfig(AKey, AValue); }
    QString Run(const QString &AText) { return Sub(Parser, AText); }

    QTemporaryDir Dir;
    TParser Parser;
};

TEST_F(ParseSubstitution, TagsEscapesAndRescan)
{
    Define("who", "me");
    Define("a", "${b}");
    Define("b", "B");
    // The value's escape resolves to the literal ${d}, which is found as a tag once inserted, so
    // ${c} ends as D.
    Define("c", "${{d}");
    Define("d", "D");
    Define("k:x", "never");
    Define("brace", "}");
    // A key runs to the first "}", so "${who ${who}" asks for the unknown key "who ${who" and
    // stays as written. An escape takes just its three characters: in "${{${who}" it leaves "${"
    // and the tag after it still expands, giving "${me".
    const std::pair<QString, QString> cases[] = {
        {"Use ${{name} for ${who}", "Use ${name} for me"},
        {"${{", "${"},
        {"${{${who}", "${me"},
        {"${}", "${}"},
        {"${:b}", "${:b}"},
        {"${who", "${who"},
        {"${who ${who}", "${who ${who}"},
        {"x ${who} ${who", "x me ${who"},
        {"${a}", "B"},
        {"${c}", "D"},
        {"${who}${who}", "meme"},
        {"$${who}}", "$me}"},
        // The key ends at the first ":", so a key holding one is never found.
        {"${k:x}", "${k:x}"},
        {"[${brace}]", "[}]"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(Run(text), expected) << text.toStdString();
}

TEST_F(ParseSubstitution, TagCount)
{
    Define("x", "1");
    Define("y", "${x}");
    // The count is not the number of replacements: an unknown key adds 1, a replaced tag adds 2,
    // and an escape or unclosed tag adds 0. So "${x} ${nope} ${x" gives 2 + 1 + 0 = 3.
    const std::pair<QString, int> cases[] = {
        {"plain", 0},
        {"${{x}", 0},
        {"${nope}", 1},
        {"${x}", 2},
        {"${x} ${nope} ${x", 3},
        // The inserted value is scanned again, and its own tag was replaced inside the value.
        {"${y}", 2},
        {"${}", 1},
    };
    for (const auto &[text, expected] : cases) {
        QString s = text;
        EXPECT_EQ(Parser.ParseText(s), expected) << text.toStdString();
    }
}

TEST_F(ParseSubstitution, ParseLinesKeepsTagsToOneLineAndResolvesEscapesEverywhere)
{
    Define("x", "X");
    // The first two lines would form a tag if joined; both must stay as they are. Only the third
    // line counts, with 2 for its replaced tag, while the escape in the fourth is resolved without
    // counting.
    QStringList lines{"a ${x", "} b", "${x}", "literal ${{x}", "none"};
    EXPECT_EQ(Parser.ParseLines(lines), 2);
    EXPECT_EQ(lines, (QStringList{"a ${x", "} b", "X", "literal ${x}", "none"}));
}

TEST_F(ParseSubstitution, SelfReferenceStopsWithAnError)
{
    const std::pair<QString, QString> loops[] = {
        {"self", "${self}"},
        {"ping", "${pong}"},
        {"pong", "x${ping}"},
        // Resolved to a literal tag inside the value, found again after insertion.
        {"esc", "${{esc}"},
    };
    for (const auto &[k, v] : loops)
        Define(k, v);
    // ping and pong refer to each other, so the loop shows only after two steps, and each round
    // would add another "x".
    for (const char *key : {"self", "ping", "esc"}) {
        QString text = QStringLiteral("${%1}").arg(key);
        try {
            Parser.ParseText(text);
            ADD_FAILURE() << key << " gave " << text.toStdString();
        } catch (const EParseError &e) {
            // Only the start of the message is compared, which leaves open which key of a loop is
            // named.
            EXPECT_TRUE(e.Message().startsWith("Recursive value: ")) << e.Message().toStdString();
        }
    }
    // A deep but finite chain of values is fine.
    for (int i = 0; i < 40; ++i)
        Define(QStringLiteral("n%1").arg(i), QStringLiteral("${n%1}").arg(i + 1));
    // Ends the chain n0 to n39, where each value is a tag for the next key. Nesting depth alone
    // must not be taken for recursion.
    Define("n40", "end");
    EXPECT_EQ(Run("${n0}"), "end");
}

TEST_F(ParseSubstitution, ValuesThatMultiplyEachOtherStopAtTheValueLimit)
{
    // Each level doubles the one below: level n holds 1000 * 2^n characters, past the limit from level 15.
    Define("k0", QString(1000, u'x'));
    // Fully expanded, k40 would hold 1000 * 2^40 characters, so the limit has to act while values
    // are being built, not on the finished text.
    for (int n = 1; n <= 40; ++n)
        Define(QStringLiteral("k%1").arg(n), QStringLiteral("${k%1}${k%1}").arg(n - 1));
    // Many tags in one value grow it the same way, without any value referring to another twice.
    Define("wide", QStringLiteral("${k14} ").repeated(3));
    // k14 holds 16,384,000 characters and passes alone; wide holds it three times with a space
    // after each, 49,152,003 in all, and must be refused.
    for (const char *tag : {"${k40}", "${k15}", "${wide}"}) {
        QString text = QString::fromLatin1(tag);
        try {
            Parser.ParseText(text);
            ADD_FAILURE() << tag << " gave " << text.size() << " characters";
        } catch (const EParseError &e) {
            // Starting from k40 the error names k15, the first level past the limit, and not the
            // key the text asked for.
            EXPECT_TRUE(e.Message() == "Recursive value: k15" || e.Message() == "Recursive value: wide")
                << tag << ": " << e.Message().toStdString();
        }
    }
    // Just under the limit a value is whole.
    EXPECT_EQ(Run("${k14}").size(), 1000 * (1 << 14));
    // Empty values that double give nothing at any level, and take no longer for it.
    Define("e0", "");
    // Expanding both halves anew at each level would take about 2^40 steps, and a size limit would
    // not stop it because the values stay empty.
    for (int n = 1; n <= 40; ++n)
        Define(QStringLiteral("e%1").arg(n), QStringLiteral("${e%1}${e%1}").arg(n - 1));
    EXPECT_EQ(Run("[${e40}]"), "[]");
}

TEST_F(ParseSubstitution, ReplaceAndClear)
{
    Define("path", R"(C:\a\b)");
    Define("csv", "a;b");
    Define("tabs", "x y");
    // Replacements run in order, each on the result of the one before: a;b becomes b;b and then
    // c;c. Matching is case-sensitive, and a missing second argument, an empty search text or an
    // unknown option leaves the value alone. The backslash in r(\,/) is itself the search text and
    // does not escape the comma.
    const std::pair<QString, QString> cases[] = {
        {R"(${path:r(\,/)})", "C:/a/b"},    {R"(${csv:r(;,\n)})", "a\nb"}, {R"(${tabs:r( ,\t)})", "x\ty"},
        {R"(${csv:r(A,x)})", "a;b"},        {R"(${csv:r(;)})", "a;b"},     {R"(${csv:r(,x)})", "a;b"},
        {R"(${csv:r(a,b),r(b,c)})", "c;c"}, {R"(${csv:clear})", ""},       {R"(${csv:clear,r(,x)})", ""},
        {R"(${csv:unknown(z),a})", "a;b"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(Run(text), expected) << text.toStdString();
    // A backslash has no escape of its own: in the final \\n the first one stays and the second
    // forms a line feed with the n. The unknown \R is kept whole.
    EXPECT_EQ(TParser::UnescapeText(R"(\r\n\t\R\\n)"), QString("\r\n\t\\R\\\n"));
}

// The parser reads each options text once and keeps a bounded number of them: past that bound, and when texts
// alternate, every tag still takes its own options.
TEST_F(ParseSubstitution, ManyOptionsTextsEachApplyTheirOwn)
{
    Define("n", "x");
    QString text, expected;
    // The second round asks again for each replacement text after thousands of others. For i = 7
    // the three tags give "7", nothing, and "x", since the unknown option b changes nothing:
    // "7x|".
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 5000; ++i) {
            text += QStringLiteral("${n:r(x,%1)}${n:clear}${n:b}|").arg(i);
            expected += QStringLiteral("%1x|").arg(i);
        }
    EXPECT_EQ(Run(text), expected);
}

TEST_F(ParseSubstitution, Conditions)
{
    const QString folder = Dir.path();
    const QString file = WriteFile(Dir, "f.txt", "x");
    // Values are the keys defined besides v; Kept tells whether v's value stays or is replaced by
    // nothing.
    struct TCase {
        QString Tag;
        std::vector<std::pair<QString, QString>> Values;
        bool Kept;
    };
    // if compares whole values without regard to case, while find looks for a case-sensitive part.
    // Spaces in find's alternatives count: "debug " is not in "-debug" but is in "-debug x". An
    // undefined key fails the plain condition and so meets the negated one. Tags in the tested
    // value are expanded first, so ${six} compares as 6.
    const TCase cases[] = {
        {"${v:if(version=6)}", {{"version", "6"}}, true},
        {"${v:if(version=6)}", {{"version", "7"}}, false},
        {"${v:if(version=6)}", {}, false},
        {"${v:!if(version=6)}", {{"version", "6"}}, false},
        {"${v:!if(version=6)}", {}, true},
        {"${v:if(version=5|6|7)}", {{"version", "7"}}, true},
        {"${v:if(version=5|6|7)}", {{"version", "8"}}, false},
        {"${v:if(name=ABC)}", {{"name", "abc"}}, true},
        {"${v:if(version)}", {{"version", "x"}}, true},
        {"${v:if(version)}", {{"version", ""}}, false},
        {"${v:if(version=6)}", {{"version", "${six}"}, {"six", "6"}}, true},
        {"${v:find(arg.flags,debug |internal)}", {{"arg.flags", "-debug"}}, false},
        {"${v:find(arg.flags,debug |internal)}", {{"arg.flags", "-debug x"}}, true},
        {"${v:find(arg.flags,debug |internal)}", {{"arg.flags", "xinternaly"}}, true},
        {"${v:find(arg.flags,debug |internal)}", {{"arg.flags", "INTERNAL"}}, false},
        {"${v:find(arg.flags)}", {{"arg.flags", "y"}}, true},
        {"${v:!find(arg.flags,zz)}", {{"arg.flags", "y"}}, true},
        {"${v:isdir(p)}", {{"p", folder}}, true},
        {"${v:isdir(p)}", {{"p", file}}, false},
        {"${v:isfile(p)}", {{"p", file}}, true},
        {"${v:isfile(p)}", {{"p", folder}}, false},
        {"${v:isfile(p)}", {}, false},
        {"${v:!isfile(p)}", {{"p", folder + "/none"}}, true},
        {"${v:!isdir(p)}", {{"p", folder}}, false},
    };
    for (const TCase &c : cases) {
        TParser parser;
        parser.AddConfig("v", "VALUE");
        for (const auto &[k, val] : c.Values)
            parser.AddConfig(k, val);
        EXPECT_EQ(Sub(parser, c.Tag), c.Kept ? "VALUE" : "") << c.Tag.toStdString();
    }
}

TEST_F(ParseSubstitution, FileIncludesTextWithCrLfAndItsTags)
{
    Define("who", "me");
    Define("inc", WriteFile(Dir, "inc.txt", "\xEF\xBB\xBFline ${who}\nsecond"));
    Define("missing", Dir.filePath("none.txt"));
    // The byte order mark is dropped, the bare LF becomes CR LF, and the last line gains a CR LF
    // it did not have in the file.
    EXPECT_EQ(Run("[${inc:file}]"), "[line me\r\nsecond\r\n]");
    EXPECT_THROW(Run("${missing:file}"), EParseError);
}

TEST_F(ParseSubstitution, SaveAndUsaveWriteFilesAndLeaveNothing)
{
    Define("notes", "first\nsecond \xC3\xA9");
    // Neither deep nor er exists yet, so saving has to create the missing folders.
    Define("out.file", Dir.filePath("deep/er/notes.txt"));
    Define("uout.file", Dir.filePath("u/notes.txt"));
    Define("dir", Dir.path());
    Define("named", "${dir}/named.txt");
    EXPECT_EQ(Run("[${notes:save(out.file),r(,x)}]"), "[]");
    // save writes one byte per character and puts "?" for the é it cannot hold; the last line is
    // ended with CR LF too.
    EXPECT_EQ(ReadBytes(Dir.filePath("deep/er/notes.txt")), QByteArray("first\r\nsecond ?\r\n"));

    EXPECT_EQ(Run("[${notes:usave(uout.file)}]"), "[]");
    const QString unicode = QString::fromUtf8("first\r\nsecond \xC3\xA9\r\n");
    QByteArray expected("\xFF\xFE");
    // Builds UTF-16 with the low byte first, after the FF FE mark, so é becomes E9 00.
    for (QChar c : unicode)
        expected.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    EXPECT_EQ(ReadBytes(Dir.filePath("u/notes.txt")), expected);

    // The file name's own tags are substituted; an existing file is replaced.
    WriteFile(Dir, "named.txt", "old old old old");
    EXPECT_EQ(Run("${notes:save(named)}"), "");
    EXPECT_EQ(ReadBytes(Dir.filePath("named.txt")), QByteArray("first\r\nsecond ?\r\n"));

    // An unknown key writes nothing, and the value is still gone.
    EXPECT_EQ(Run("[${notes:save(nokey)}]"), "[]");

    WriteFile(Dir, "blocker", "a file where a folder should be");
    Define("blocked", Dir.filePath("blocker/x.txt"));
    // The parent of the target is a regular file, so no folder can be made there, and the failure
    // must surface as EParseError.
    EXPECT_THROW(Run("${notes:save(blocked)}"), EParseError);
}

} // namespace
