// A template file filled into a result file goes through line by line: whatever falls on the edge of a read
// (a CR LF, a character of several bytes, a tag) must come out as the whole-file route makes it.
#include "parse/ParseError.h"
#include "tests/common/TestSupport.h"
#include "tests/parse/ParseTestSupport.h"

#include <gtest/gtest.h>

using namespace parsetest;

namespace
{

// The whole-file route of the same template and configuration, the reference.
QByteArray FilledWhole(const QString &ATemplate, const QString &AResult)
{
    TParser parser;
    parser.AddConfig("k", "v\xC3\xA9");
    parser.Template() = textfile::SplitLines(textfile::ReadTextFile(ATemplate));
    parser.Parse(AResult, TParser::DetectEncoding(ATemplate));
    return ReadBytes(AResult);
}

QByteArray FilledByLines(const QString &ATemplate, const QString &AResult)
{
    TParser parser;
    parser.AddConfig("k", "v\xC3\xA9");
    parser.ParseFile(ATemplate, AResult, TParser::DetectEncoding(ATemplate));
    return ReadBytes(AResult);
}

} // namespace

TEST(ParseStream, WhatFallsOnTheEdgeOfAReadComesOutAsFromTheWholeFile)
{
    QTemporaryDir dir;
    constexpr int kRead = 1 << 16;
    struct Case {
        const char *name;
        QByteArray head; // written first, so the pieces below straddle the edge of the first read
        QByteArray tail;
    };
    const QByteArray filler(kRead - 1, 'x');
    const Case cases[] = {
        {"crlf", filler, "\r\nnext ${k}\r\n"},
        {"lone cr then lf", filler + "\r", "\nnext\r"},
        {"line of several reads, cr on the last edge", QByteArray(3 * kRead - 1, 'x') + "\r", "\nnext ${k}"},
        {"two-byte character", filler, "\xC3\xA9 ${k}\n"},
        {"three-byte character", QByteArray(kRead - 2, 'x'), "\xE2\x82\xAC${k}"},
        {"tag", QByteArray(kRead - 3, 'x'), "${k} ${{k}\n"},
        {"cut character at the end", "a${k}\n", "\xE2\x82"},
        {"utf-8 mark", "\xEF\xBB\xBF" + filler, "\xC3\xA9\r\n${k}"},
        {"empty", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString tmpl = WriteFile(dir, "t.txt", c.head + c.tail);
        EXPECT_EQ(FilledByLines(tmpl, dir.filePath("lines.out")), FilledWhole(tmpl, dir.filePath("whole.out")));
    }
    // UTF-16 a read's length apart, with a pair of surrogates on the edge.
    QByteArray utf16("\xFF\xFE");
    for (int i = 0; i < kRead / 2 - 2; ++i)
        utf16 += QByteArray("y\0", 2);
    utf16 += QByteArray("\x3D\xD8\x00\xDE\r\0\n\0$\0{\0k\0}\0", 16);
    const QString tmpl = WriteFile(dir, "t16.txt", utf16);
    EXPECT_EQ(FilledByLines(tmpl, dir.filePath("lines.out")), FilledWhole(tmpl, dir.filePath("whole.out")));
}

// A result the disk has no room for is refused, whether the template was filled from a file or from memory, and the
// old result stays as it was with nothing beside it.
TEST(ParseStream, AFullDiskLeavesTheOldResult)
{
    QTemporaryDir dir;
    const QString result = WriteFile(dir, "result.txt", "old");
    const QString tmpl = WriteFile(dir, "t.txt", QByteArray("${k}\r\n").repeated(400));
    TParser parser;
    parser.AddConfig("k", "a value long enough to fill the disk");
    parser.Template() = QStringList(400, QStringLiteral("${k}"));
    for (const bool fromFile : {true, false}) {
        bool thrown = false;
        {
            const testsupport::TFileSizeLimit full(256);
            ASSERT_TRUE(full.Active());
            try {
                if (fromFile)
                    parser.ParseFile(tmpl, result, TTextEncoding::teASCII);
                else
                    parser.Parse(result, TTextEncoding::teASCII);
            } catch (const EParseError &) {
                thrown = true;
            }
        }
        EXPECT_TRUE(thrown) << fromFile;
        EXPECT_EQ(ReadBytes(result), QByteArray("old")) << fromFile;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << fromFile;
    }
}

TEST(ParseStream, AFailedFillLeavesTheOldResult)
{
    QTemporaryDir dir;
    const QString result = WriteFile(dir, "result.txt", "old");
    const QString tmpl = WriteFile(dir, "t.txt", "fine\r\n${x:file}\r\n");
    TParser parser;
    parser.AddConfig("x", dir.filePath("missing.txt"));
    EXPECT_THROW(parser.ParseFile(tmpl, result, TTextEncoding::teASCII), EParseError);
    EXPECT_EQ(ReadBytes(result), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no half-written file is left behind";
}
