// A bank's column layout as the settings rows hold it: rows written by an earlier build (every column away from
// its default, two flags and two category levels among them) load into the same columns, widths and places, and
// the columns written from what was loaded are the very same rows.
#include "data/DatabaseIniFile.h"
#include "data/Defaults.h"

#include "tests/common/TestSupport.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "tests/dbsupport/SettingsRows.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace
{

const QString kBank = QStringLiteral("bank9.qbk");

using testsupport::TSettingsRow;

bool IsColumnRow(const TSettingsRow &row)
{
    return row[1].startsWith(QLatin1String("Column "));
}

// Every column setting the object holds, flags and category levels included.
std::vector<TShowType *> AllColumns(TDefaults &d)
{
    std::vector<TShowType *> columns = d.StandardColumns();
    for (const auto &c : d.ColumnFlags())
        columns.push_back(c.get());
    for (const auto &c : d.ColumnCategories())
        columns.push_back(c.get());
    return columns;
}

class ColumnSettingsTest : public SchemaDbTest
{
protected:
    void TearDown() override
    {
        fStarts.End();
        SchemaDbTest::TearDown();
    }

    // The bank opened by its administrator, with the category levels the chooser last showed.
    TDefaults &Open(const QString &bank, int categoryLevels)
    {
        TDefaults &d = fStarts.Fresh(Db(), QStringLiteral("admin"), bank);
        d.CategoryLevels = categoryLevels;
        d.LoadSettings(false);
        return d;
    }

    std::vector<TSettingsRow> StoredColumnRows(const QString &root)
    {
        std::vector<TSettingsRow> rows;
        for (TSettingsRow &row : testsupport::StoredSettingsRows(Db(), {{kBank, root}}))
            if (IsColumnRow(row))
                rows.push_back(std::move(row));
        return rows;
    }

    // Writing the rows afresh is how the checked-in file was made; it is never done by a normal run. They are
    // made under a root of their own and written out as the bank's.
    void WriteFixture(const QString &fileName)
    {
        const QString made = QStringLiteral("made ") + kBank;
        TDefaults &d = Open(made, 0);
        d.Flags.Clear();
        for (const char *flag : {"Reviewed", "Checked"})
            d.Flags.AddObject(flag, std::make_unique<TFlagType>(flag, true));
        d.SaveSettings();
        d.LoadBankSettings(true);
        for (int n = 0; n < 2; ++n)
            d.ColumnCategories().push_back(std::make_unique<TShowType>(QStringLiteral("category%1").arg(n), ctString));
        int k = 0;
        for (TShowType *c : AllColumns(d)) {
            c->sVisible = k % 3 != 1;
            c->sPosition = (k * 7) % 37;
            c->sWidth = 60 + 3 * k;
            c->sExamWidth = k % 2 == 0 ? 150 + k : 0;
            c->sPreviewWidth = k % 3 == 0 ? 250 + k : 0;
            ++k;
        }
        d.SaveSettings();
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const TSettingsRow &row : testsupport::StoredSettingsRows(Db(), {{kBank, made}}))
            if (IsColumnRow(row) || row[1] == QLatin1String("Flag"))
                file.write(row.join(QLatin1Char('\t')).toUtf8() + '\n');
    }

    testsupport::TSettingsStarts fStarts;
};

QString FixtureFile()
{
    return testsupport::FixturePath(QStringLiteral("data/column-rows.tsv"));
}

TEST_P(ColumnSettingsTest, RowsOfAnEarlierBuildLoadTheSameColumnsAndSaveTheSameRows)
{
    if (const QString out = qEnvironmentVariable("TOLLHAVEN_WRITE_COLUMN_ROWS"); !out.isEmpty())
        WriteFixture(out);
    const std::vector<TSettingsRow> fixture = testsupport::SettingsRowsFrom(FixtureFile());
    ASSERT_FALSE(fixture.empty());
    testsupport::InsertSettingsRows(Db(), fixture, {{kBank, kBank}});
    TDefaults &d = Open(kBank, 2);

    // Section by section, the keys the file gives each column.
    std::map<QString, std::map<QString, int>> stored;
    for (const TSettingsRow &row : fixture)
        if (IsColumnRow(row))
            stored[row[1]][row[2]] = row[3].toInt();
    ASSERT_EQ(stored.size(), 35u) << "31 standard columns, 2 flags and 2 category levels";
    for (const auto &[section, keys] : stored) {
        const TShowType *c = d.Column(section.mid(int(qstrlen("Column "))));
        ASSERT_NE(c, nullptr) << section.toStdString();
        const auto value = [&keys = keys](const char *key) {
            const auto found = keys.find(QString::fromLatin1(key));
            return found == keys.end() ? 0 : found->second;
        };
        EXPECT_EQ(c->sVisible, value("Visible") != 0) << section.toStdString();
        EXPECT_EQ(c->sPosition, value("Position")) << section.toStdString();
        EXPECT_EQ(c->sWidth, value("Width")) << section.toStdString();
        EXPECT_EQ(c->sExamWidth, value("Exam Width")) << section.toStdString();
        EXPECT_EQ(c->sPreviewWidth, value("Preview Width")) << section.toStdString();
    }

    // Written afresh under another root, what was loaded gives back the file's rows of those columns, no more
    // and no fewer (a column added since writes its own section besides).
    const QString copy = QStringLiteral("copy of ") + kBank;
    TDatabaseIniFile ini(Db().connectionName());
    ini.ChangeRoot(copy, true);
    d.SaveSelectionSettings(&ini);
    std::vector<TSettingsRow> expected, written;
    for (const TSettingsRow &row : fixture)
        if (IsColumnRow(row))
            expected.push_back(row);
    for (TSettingsRow &row : StoredColumnRows(copy))
        if (stored.count(row[1]))
            written.push_back(std::move(row));
    testsupport::ExpectSameSettingsRows(written, expected);
}

TH_INSTANTIATE_DB_TEST(ColumnSettingsTest);

// The columns the rest of the program names are the settings of their fields, in the settings' container.
TEST(ColumnSettings, EachNamedColumnIsTheSettingOfItsField)
{
    TDefaults d;
    const struct {
        TShowType *(TDefaults::*Column)() const;
        const char *Field;
    } named[] = {
        {&TDefaults::ColumnNumber, "number"},
        {&TDefaults::ColumnTitle, "title"},
        {&TDefaults::ColumnStatus, "userst"},
        {&TDefaults::ColumnCrossRef, "crossref"},
        {&TDefaults::ColumnStyle, "style"},
        {&TDefaults::ColumnCourse, "course"},
        {&TDefaults::ColumnSkill, "skill"},
        {&TDefaults::ColumnSubject, "subject_memo"},
        {&TDefaults::ColumnObjective, "objective"},
        {&TDefaults::ColumnFeedback, "feedback"},
        {&TDefaults::ColumnSynopsis, "synopsis"},
        {&TDefaults::ColumnWriterCode, "writercode"},
        {&TDefaults::ColumnAccessNo, "accessno"},
        {&TDefaults::ColumnStage2Ref, "stage2ref"},
        {&TDefaults::ColumnProofReadingQA, "proofreadingqa"},
        {&TDefaults::ColumnSyllabusQA, "syllabusqa"},
        {&TDefaults::ColumnStructuralQA, "structuralqa"},
        {&TDefaults::ColumnTimesUsed, "timesused"},
        {&TDefaults::ColumnLastUsed, "lastused"},
        {&TDefaults::ColumnFacility, "facility"},
        {&TDefaults::ColumnBiserial, "biserial"},
        {&TDefaults::ColumnDiscrimination, "discrimination"},
        {&TDefaults::ColumnMeanFacility, "meanfacility"},
        {&TDefaults::ColumnMeanBiserial, "meanbiserial"},
        {&TDefaults::ColumnMeanDiscrimination, "meandiscrimination"},
        {&TDefaults::ColumnItemCount, "itemcount"},
        {&TDefaults::ColumnSelectedItems, "selecteditems"},
        {&TDefaults::ColumnAvailableItems, "availableitems"},
        {&TDefaults::ColumnTestQn, "testqn"},
        {&TDefaults::ColumnBankNo, "bankno"},
        {&TDefaults::ColumnBankName, "bankname"},
    };
    std::vector<TShowType *> seen;
    for (const auto &c : named) {
        TShowType *column = (d.*c.Column)();
        ASSERT_NE(column, nullptr) << c.Field;
        EXPECT_EQ(column->FieldName(), QLatin1String(c.Field));
        EXPECT_EQ(column, d.Column(QString::fromLatin1(c.Field).toUpper())) << c.Field;
        seen.push_back(column);
    }
    const std::vector<TShowType *> standard = d.StandardColumns();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "each names a column of its own";
    for (TShowType *column : seen)
        EXPECT_NE(std::find(standard.begin(), standard.end(), column), standard.end())
            << column->FieldName().toStdString();
    EXPECT_TRUE(d.ColumnFlags().empty());
    d.ColumnFlags().push_back(std::make_unique<TShowType>(QStringLiteral("flag0"), ctBoolean));
    EXPECT_EQ(d.Column(QStringLiteral("flag0")), d.ColumnFlags()[0].get());
    EXPECT_EQ(d.Column(QStringLiteral("flag1")), nullptr) << "a member not made";
    EXPECT_EQ(d.Column(QStringLiteral("nosuchcolumn")), nullptr);
}

} // namespace
