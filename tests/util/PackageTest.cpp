/*
 * Builds small zip files and XML snippets and checks that the package and XML readers turn away
 * hostile input while ordinary input still works. References and document types are checked as
 * plain strings. The size checks write an archive into a temporary directory and open it through
 * TZipPackage, so they cover both what opening refuses and what reading a part delivers.
 */
#include "util/Package.h"
#include "util/XmlGuard.h"

#include "tests/common/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A reference is taken from the folder of the part it stands in: "../customXml/item1.xml" in
// word/document.xml drops "word" and stays inside. A leading slash starts at the package root. An
// empty result is the refusal. Escapes and backslashes count as what they stand for:
// "a%2F..%2F..%2Fx.png" is a/../../x.png, one step above the root.
TEST(Package, PartNamesResolveInsideThePackageOnly)
{
    const struct {
        const char *From, *Reference, *Expected;
    } cases[] = {
        {"word/document.xml", "media/image1.png", "word/media/image1.png"},
        {"word/document.xml", "/word/media/image1.png", "word/media/image1.png"},
        {"word/document.xml", "../customXml/item1.xml", "customXml/item1.xml"},
        {"word/document.xml", "./media/./a%20b.png", "word/media/a b.png"},
        {"", "sub\\p.png", "sub/p.png"},
        {"", "media/a:b.png", "media/a:b.png"},
        // Leaving the package, however it is spelt.
        {"word/document.xml", "/../../outside.png", ""},
        {"word/document.xml", "../../outside.png", ""},
        {"xl/workbook.xml", "worksheets/../../../sheet1.xml", ""},
        {"", "a/../../b.png", ""},
        {"", "%2e%2e/x.png", ""},
        {"", "a%2F..%2F..%2Fx.png", ""},
        {"", "..\\x.png", ""},
        {"", "file:///etc/passwd", ""},
        {"", "C:\\pictures\\x.png", ""},
        {"", "", ""},
        {"", "/", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ResolvePartName(c.From, c.Reference), QString(c.Expected)) << c.From << " + " << c.Reference;
}

TEST(Package, ABombIsRefusedWhenOpenedWithAMessageSayingSo)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("bomb.zip");
    // The sum needs the LL: 3 * 1024 * 1024 * 1024 does not fit a 32-bit int.
    const struct {
        const char *Name;
        int Entries;
        qint64 Declared;
        const char *Why;
    } cases[] = {
        // 100 MB from about 100 KB: each entry alone is small and looks harmless.
        {"packed tight", 100, -1, "packed far tighter than any real package"},
        // One entry that claims more than any real package holds.
        {"claims too much", 1, 3LL * 1024 * 1024 * 1024, "more than 1024 MB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Both rows use the same path, so a failed write ends the test here; otherwise the archive
        // of the row before could be opened instead.
        ASSERT_TRUE(testsupport::WriteZipBomb(file, {{"a.xml", "<a/>"}}, c.Entries, 1024 * 1024, c.Declared));
        // Started after the archive is written, so that only opening it is timed.
        QElapsedTimer timer;
        timer.start();
        try {
            TZipPackage package(file);
            ADD_FAILURE() << "opened";
        } catch (const EPackageError &e) {
            EXPECT_TRUE(e.Message().contains(file)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(c.Why)) << e.Message().toStdString();
        }
        EXPECT_LT(timer.elapsed(), 5000) << "nothing is expanded to find out";
    }
    // Fewer and smaller, they are an ordinary package, read part by part.
    ASSERT_TRUE(testsupport::WriteZipBomb(file, {{"a.xml", "<a/>"}}, 3, 256 * 1024));
    // Declared after dir and so destroyed before the directory is removed.
    const TZipPackage package(file);
    EXPECT_EQ(package.Names(), QStringList({"a.xml", "bomb/0000.bin", "bomb/0001.bin", "bomb/0002.bin"}));
    EXPECT_EQ(package.Read("a.xml"), QByteArray("<a/>"));
    EXPECT_EQ(package.Read("bomb/0001.bin"), QByteArray(256 * 1024, '\0'));
}

TEST(Package, APartIsNeverReadPastTheSizeItsEntryDeclares)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("lying.zip");
    // The entry claims 10 bytes and holds a megabyte.
    ASSERT_TRUE(testsupport::WriteZipBomb(file, {}, 1, 1024 * 1024, 10));
    const TZipPackage package(file);
    const std::unique_ptr<QIODevice> part = package.Open("bomb/0000.bin");
    // An upper bound only: a reader that gives fewer bytes, or none, passes too.
    EXPECT_LE(part->readAll().size(), 10);
}

// The subset itself is refused, even an empty "[ ]", while a DOCTYPE that only names an external
// DTD passes. Brackets in comments, CDATA or quoted literals must neither open nor close a subset.
TEST(XmlGuard, AnInternalSubsetIsRefusedHoweverItIsHidden)
{
    const struct {
        const char *Text;
        bool Refused;
    } cases[] = {
        {"<q/>", false},
        {"<?xml version=\"1.0\"?><!DOCTYPE q SYSTEM \"ims_qtiasiv1p2.dtd\"><q/>", false},
        {"<!DOCTYPE q PUBLIC \"-//x//y\" \"a[1].dtd\"><q/>", false},
        {"<!-- <!DOCTYPE q [<!ENTITY a \"x\">]> --><q/>", false},
        {"<q><![CDATA[<!DOCTYPE q [<!ENTITY a \"x\">]>]]></q>", false},
        {"<!DOCTYPE q [<!ENTITY a \"x\">]><q>&a;</q>", true},
        {"<!DOCTYPE q [<!-- ] --><!ENTITY a \"x\">]><q>&a;</q>", true},
        {"<!DOCTYPE q [<!ATTLIST q b CDATA \"]\"><!ENTITY a \"x\">]><q>&a;</q>", true},
        {"<!DOCTYPE q [<!ENTITY % p \"x\">]><q/>", true},
        {"<!DOCTYPE q SYSTEM \"x]\" [<!ENTITY a SYSTEM \"file:///etc/passwd\">]><q>&a;</q>", true},
        {"<!DOCTYPE q [ ]><q/>", true},
    };
    // The guard answers with a text that is empty when the document is accepted; its wording is
    // not compared.
    for (const auto &c : cases)
        EXPECT_EQ(!RefusedDocumentType(QString::fromUtf8(c.Text)).isEmpty(), c.Refused) << c.Text;
}
