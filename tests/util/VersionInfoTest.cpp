/*
 * Checks that version texts split into fields, that version information is found for the running
 * program but not for another file, how Windows version numbers map to known systems, and that
 * listing a missing resource folder changes nothing. The tests share no state. Expected version
 * numbers come from the TH_VERSION macros, so they follow the build, while the names are spelled
 * out.
 */
#include "util/VersionInfo.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

TEST(VersionInfoField, SplitsAndNormalises)
{
    struct Case {
        const char *text;
        int index;
        bool normalise;
        const char *expected;
    };
    // Normalising takes leading zeros off "007" but leaves "00" as it is. An index below zero or
    // past the last field gives an empty text, not an error.
    const Case cases[] = {
        {"3.1", 0, true, "3"},      {"3.1", 1, true, "1"},       {"3.1.1.1798", 3, true, "1798"},
        {"007.02", 0, true, "7"},   {"007.02", 0, false, "007"}, {"0.00.7a", 0, true, "0"},
        {"0.00.7a", 1, true, "00"}, {"0.00.7a", 2, true, "7a"},  {"3.1", -1, true, ""},
        {"3.1", 5, true, ""},       {"", 0, true, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetVersionField(c.text, c.index, c.normalise), QString(c.expected)) << c.text << " " << c.index;
}

TEST(VersionInfoReader, CompiledInStringsMatchExactKeys)
{
    const TOvVersionInfo info;
    EXPECT_EQ(info.CompanyName(), "Orvendel");
    EXPECT_EQ(info.ProductName(), "Tollhaven");
    EXPECT_EQ(info.ProductVersion(), TH_VERSION_STRING);
    EXPECT_EQ(GetVersionField(info.FileVersion(), 0, true), QString::number(TH_VERSION_MAJOR));
    EXPECT_EQ(info.GetValue("productname"), ""); // keys compare with case
    EXPECT_EQ(info.GetValue("Url"), "");
    // The major number fills the upper 16 bits and the minor the lower: 3.1 would be 3 * 65536 + 1
    // = 196609.
    EXPECT_EQ(info.FileVersionHigh(), (TH_VERSION_MAJOR << 16) | TH_VERSION_MINOR);
    EXPECT_EQ(info.ExecutableFileName(), QCoreApplication::applicationFilePath());
    EXPECT_TRUE(info.VerStrings().contains("CompanyName=Orvendel"));
    // The running program named explicitly is the same program.
    EXPECT_EQ(TOvVersionInfo(QCoreApplication::applicationFilePath()).ProductName(), "Tollhaven");
}

TEST(VersionInfoReader, OtherFilesHaveNoInformation)
{
    const TOvVersionInfo info("/bin/sh");
    // A missing key in the running program gives an empty text; a file without information gives a
    // fixed text instead, and -1 for the numbers, so a caller can tell the two apart.
    EXPECT_FALSE(info.HasData());
    EXPECT_EQ(info.CompanyName(), TOvVersionInfo::NotAvailable);
    EXPECT_EQ(info.GetValue("anything"), "--not available--");
    EXPECT_EQ(info.FileVersionHigh(), -1);
    EXPECT_EQ(info.ProductVersionLow(), -1);
    EXPECT_TRUE(info.VerStrings().isEmpty());
}

TEST(VersionInfoSystem, ClassifiesWindowsVersions)
{
    using P = TWinPlatformVersion;
    struct Case {
        P version;
        TWinVersion expected;
    };
    // Blanks in the extra text matter: 4.10 with " A " is wvWin98SE, with "A" it is wvWin98. For
    // NT, 6.2 still counts as wvWinVista, but 5.2 and 10.0 are unknown.
    const Case cases[] = {
        {{P::pfWindows9x, 4, 0, ""}, wvWin95},    {{P::pfWindows9x, 4, 10, " A "}, wvWin98SE},
        {{P::pfWindows9x, 4, 10, "A"}, wvWin98},  {{P::pfWindows9x, 4, 90, ""}, wvWinME},
        {{P::pfWindows9x, 5, 0, ""}, wvUnknown},  {{P::pfWindowsNT, 4, 0, ""}, wvWinNT},
        {{P::pfWindowsNT, 5, 0, ""}, wvWin2000},  {{P::pfWindowsNT, 5, 1, ""}, wvWinXP},
        {{P::pfWindowsNT, 5, 2, ""}, wvUnknown},  {{P::pfWindowsNT, 6, 2, ""}, wvWinVista},
        {{P::pfWindowsNT, 10, 0, ""}, wvUnknown}, {{P::pfWin32s, 3, 1, ""}, wvUnknown},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClassifyWinVersion(c.version), c.expected) << c.version.Major << "." << c.version.Minor;
    // This system is no Windows, yet meets the minimum every tag asks for.
    EXPECT_EQ(GetWinVersion(), wvLinux);
    // The order of the enum carries meaning: wvLinux has to rank above the Windows value.
    EXPECT_GT(GetWinVersion(), wvWin2000);
    EXPECT_FALSE(GetSystemDescription().isEmpty());
}

TEST(VersionInfoResources, MissingFolderLeavesListUnchanged)
{
    // Starts filled, so that clearing the list would show as well as adding to it.
    QStringList list{"kept"};
    ListResourceNames(":/no/such/folder/utilb", list);
    EXPECT_EQ(list, QStringList{"kept"});
}
