/*
 * Saves and loads print options through a test database and checks which section they land in,
 * what comes back and what the stored rows say. The section name is built from the user, the
 * examination and export switches and the output device, so Save takes it from the record's device
 * while Load is told the device. ApplyFormatStyle is a separate step that turns the style's name
 * in a record into the style itself and its blank-line counts. The tests share the database and
 * defaults that the base fixture sets up.
 */
#include "document/PrintOptionsStore.h"
#include "data/DatabaseIniFile.h"
#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

namespace
{

class PrintOptionsStoreTest : public doctest::SettingsDbTest
{
protected:
    TPrintOptionsStore Store(bool exam, bool exportSection)
    {
        TPrintOptionsStore store;
        store.UserName = "alice";
        store.ExamPrint = exam;
        store.ExportSection = exportSection;
        return store;
    }
    // Every keyed field, as text, so that a failure names the field.
    static QStringList Keyed(const TReportOptions &o)
    {
        // These six are listed by hand because the loop below reaches only entries that have a
        // Flag.
        QStringList t{QString::number(o.OutputDevice),
                      PaperSizeNames[o.PaperSize],
                      QString::number(o.ShowMoreQuestion),
                      QString::number(o.ShowMoreStats),
                      o.FormatStyle,
                      QString::number(o.MostRecentStats)};
        for (const TReportOptionKey &k : ReportOptionKeys)
            if (k.Flag)
                t << QString::fromLatin1(k.Key) + "=" + QString::number(o.*k.Flag);
        return t;
    }
};

TEST_P(PrintOptionsStoreTest, SectionsNameUserExaminationPreviewAndExport)
{
    struct Case {
        bool exam, exportSection;
        TOvOutputDevice device;
        const char *section;
    };
    // An examination takes precedence over the preview: with exam set, sodPreview still gives
    // "ExamReports", while without it the preview has a section of its own. The other devices,
    // sodNone included, share the plain section.
    const Case cases[] = {
        {false, false, sodPrinter, "alice Reports"},      {false, false, sodPreview, "alice PreviewReports"},
        {false, false, sodNone, "alice Reports"},         {true, false, sodPreview, "alice ExamReports"},
        {true, false, sodFile, "alice ExamReports"},      {false, true, sodExcel, "alice Export"},
        {false, true, sodPreview, "alice PreviewExport"}, {true, true, sodFile, "alice ExamExport"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Store(c.exam, c.exportSection).Section(c.device), c.section) << c.section;
}

TEST_P(PrintOptionsStoreTest, EveryKeyedFieldSurvivesSaveAndLoadInItsOwnSection)
{
    // Two patterns that differ in every field, saved into different sections of one user.
    TReportOptions a, b;
    int n = 0;
    for (const TReportOptionKey &k : ReportOptionKeys)
        if (k.Flag) {
            // Neighbouring flags alternate in a, and b holds the opposite of each. A key written
            // to its neighbour's field, or a record read from the other's section, therefore shows
            // up in the comparison.
            a.*k.Flag = (n % 2) == 0;
            b.*k.Flag = !(a.*k.Flag);
            ++n;
        }
    a.OutputDevice = sodExcel;
    a.PaperSize = opsLegal;
    a.ShowMoreQuestion = true;
    a.FormatStyle = "Exam Paper";
    a.MostRecentStats = 1;
    b.OutputDevice = sodPreview;
    b.PaperSize = opsLetter;
    b.ShowMoreStats = true;
    b.MostRecentStats = 0;

    const TPrintOptionsStore store = Store(false, false);
    store.Save(a); // "alice Reports"
    store.Save(b); // "alice PreviewReports"
    TReportOptions readA, readB;
    // Set before Load to show that it leaves fields without a key as it found them.
    readA.FileName = "/home/alice/out.csv";
    readA.Language = 3;
    // The device passed here only picks the section. sodPrinter finds what was saved with
    // sodExcel, as both map to "alice Reports", and the record's device then comes back from the
    // stored row as sodExcel.
    store.Load(sodPrinter, readA);
    store.Load(sodPreview, readB);
    EXPECT_EQ(Keyed(readA), Keyed(a));
    EXPECT_EQ(Keyed(readB), Keyed(b));
    EXPECT_EQ(readA.FileName, "/home/alice/out.csv") << "unkeyed fields are the caller's";
    EXPECT_EQ(readA.Language, 3);

    const QStringList rows = StoredRows("Printing");
    EXPECT_TRUE(rows.contains("alice Reports|Paper Size=Legal")) << rows.join("\n").toStdString();
    EXPECT_TRUE(rows.contains("alice Reports|Show Most Recent=1"));
    EXPECT_TRUE(rows.contains("alice PreviewReports|Output Device=1"));
    EXPECT_FALSE(rows.filter("File").size()) << "the file name is never saved";
}

TEST_P(PrintOptionsStoreTest, MissingKeysReadAsTheirDefaultsAndOddPaperAsA4)
{
    TDatabaseIniFile ini(Db().connectionName());
    ini.SetRoot("Printing");
    // The only key stored: the paper name has the wrong case, and the other options are missing
    // from the section.
    ini.WriteString("alice Reports", "Paper Size", "letter");
    ini.UpdateFile();

    TReportOptions o;
    // Set beforehand to tell two kinds of default apart: the device and AllLanguages keep the
    // record's value when the key is missing, whereas Title and MostRecentStats are overwritten
    // with false and 0.
    o.OutputDevice = sodFile;
    o.AllLanguages = true;
    o.Title = true;
    o.MostRecentStats = 5;
    Store(false, false).Load(sodNone, o);
    EXPECT_EQ(o.PaperSize, opsA4);
    EXPECT_EQ(o.OutputDevice, sodFile) << "a missing device keeps the record's";
    EXPECT_TRUE(o.HeaderLine);
    EXPECT_TRUE(o.ExamQnNo);
    EXPECT_TRUE(o.QuestionText);
    EXPECT_TRUE(o.AllLanguages) << "All Languages defaults to the record's value";
    EXPECT_FALSE(o.Title);
    EXPECT_EQ(o.MostRecentStats, 0);

    // The fallback becomes permanent on saving: o still has sodFile, which maps to the same
    // section, so "letter" is replaced by "A4".
    Store(false, false).Save(o);
    EXPECT_TRUE(StoredRows("Printing").contains("alice Reports|Paper Size=A4"));
}

TEST_P(PrintOptionsStoreTest, ChosenStyleIsCopiedWithItsBlankLinesAndOutlivesTheList)
{
    auto style = std::make_unique<TFormat>();
    style->Name = "Exam Paper";
    style->BlankQuestions = 4;
    style->BlankQnItems = 2;
    style->BlankItems = 1;
    style->BlankOptions = 3;
    style->BlankDetails = 5;
    fDefaults->FormatStyles.AddObject("Exam Paper", std::move(style));

    TReportOptions o;
    // Differs in case from the listed name, which shows that styles are looked up without regard
    // to case.
    o.FormatStyle = "EXAM PAPER";
    TPrintOptionsStore::ApplyFormatStyle(o, fDefaults->FormatStyles);
    ASSERT_TRUE(o.Format);
    EXPECT_EQ(o.Format->Name, "Exam Paper");
    EXPECT_EQ(
        (QList<int>{o.BlankLines, o.BlankLinesQnItems, o.BlankLinesItems, o.BlankLinesOptions, o.BlankLinesDetails}),
        (QList<int>{4, 2, 1, 3, 5}));
    const TReportOptions copy = o;
    fDefaults->FormatStyles.Clear();
    // With the list cleared and the first record reset, copy is the last holder of the style and
    // must keep it alive by itself.
    o = TReportOptions();
    EXPECT_EQ(copy.Format->BlankQuestions, 4) << "a copy of the record keeps its style";

    // Starts with a style already set, so the failed lookup has to clear Format and not merely
    // leave it alone.
    TReportOptions gone = copy;
    TPrintOptionsStore::ApplyFormatStyle(gone, fDefaults->FormatStyles);
    EXPECT_FALSE(gone.Format);
    EXPECT_EQ(gone.BlankLines, 4) << "without the style the counts stay";
}

// TEST_P bodies run only for an instantiated suite; this supplies the database parameters.
TH_INSTANTIATE_DB_TEST(PrintOptionsStoreTest);

} // namespace
