// CSV files from outside: the bytes a spreadsheet or another tool reads.
#include "util/CsvFile.h"
#include "util/Exceptions.h"
#include "util/StringList.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

TStringList Lines(const QStringList &lines)
{
    TStringList list;
    list.AddStrings(lines);
    return list;
}

TEST(CsvFileTest, WindowsCodePageWhileEveryCharacterFitsElseUtf8WithBom)
{
    struct Case {
        QStringList Lines;
        QByteArray Bytes;
    };
    // The encoding is chosen for the file as a whole: the euro sign alone still fits the code page
    // as 0x80, but one Cyrillic line puts the plain line before it into UTF-8 as well. One empty
    // line gives a bare line end, while an empty list gives no bytes at all.
    const Case cases[] = {
        {{"a,b", "1,2"}, "a,b\r\n1,2\r\n"},
        {{QString::fromUtf8("caf\u00e9,\u20ac")}, "caf\xE9,\x80\r\n"},
        {{"plain", QString::fromUtf8("\u041C\u0438\u0440")}, "\xEF\xBB\xBFplain\r\n\xD0\x9C\xD0\xB8\xD1\x80\r\n"},
        {{QString::fromUtf8("\U0001F600")}, "\xEF\xBB\xBF\xF0\x9F\x98\x80\r\n"},
        {{""}, "\r\n"},
        {{}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CsvFileBytes(Lines(c.Lines)), c.Bytes) << c.Lines.join('|').toStdString();
}

TEST(CsvFileTest, SavingWritesTheBytesAndReportsAFileItCannotWrite)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("out.csv");
    SaveCsvFile(name, Lines({"x,y"}));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("x,y\r\n"));

    // The parent folder does not exist, so the file cannot be created.
    const QString missing = dir.filePath("no such folder/out.csv");
    try {
        SaveCsvFile(missing, Lines({"x"}));
        FAIL() << "no error for an unwritable file";
    } catch (const EFCreateError &e) {
        // Only the start is compared, which leaves the wording after the full stop open.
        EXPECT_TRUE(e.Message().startsWith("Cannot create file \"" + missing + "\"."));
    }
}

TEST(CsvFileTest, CaptionsInFileNames)
{
    // A slash would split the name into folder and file, so it becomes a hyphen.
    EXPECT_EQ(CsvFileNamePart("Multiple True/False"), "Multiple True-False");
    EXPECT_EQ(CsvFileNamePart("Single Correct Answer"), "Single Correct Answer");
}

} // namespace
