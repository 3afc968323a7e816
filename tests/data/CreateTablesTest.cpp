// The script written from the tables' description is the whole schema: a database made by it alone has every table,
// column, key, index, view and trigger that the numbered steps give a new database, in the same order and with the
// same definitions. A column, index or trigger a step adds that the description lacks shows here by name.
#include "data/SchemaScripts.h"
#include "tests/common/TestSupport.h"
#include "tests/data/SchemaDescription.h"
#include "tests/dbsupport/DbTestEnv.h"
#include <gtest/gtest.h>

namespace
{

class CreateTablesTest : public DbTest
{
};

TEST_P(CreateTablesTest, TheDescriptionAloneGivesTheSchemaOfEveryStep)
{
    QString alone, stepped;
    try {
        ASSERT_TRUE(RunSchemaScript(Db(), "CreateTables", CreateTablesVersion));
        alone = schemadescription::Describe(Db(), true);
        InstallFreshSchema(Db());
        stepped = schemadescription::Describe(Db(), true);
    } catch (const std::exception &e) {
        FAIL() << e.what();
    }
    ASSERT_TRUE(alone.contains("table qn\n")) << alone.left(2000).toStdString();
    EXPECT_TRUE(alone == stepped) << schemadescription::Difference(alone, stepped, "description", "steps");
}

// A stored database takes a change of the schema only through a numbered step, so a new database's schema may change
// only with one: the schema at the highest step is recorded, and a table, column, key, index or trigger added to or
// taken from the description without a step giving it to stored databases shows here by name.
TEST_P(CreateTablesTest, TheDescriptionChangesOnlyWithASchemaStep)
{
    ASSERT_TRUE(RunSchemaScript(Db(), "CreateTables", CreateTablesVersion));
    const QString now = schemadescription::Describe(Db());
    const QString file = QStringLiteral("data/schema-at-step-%1-%2.txt")
                             .arg(HighestSchemaScript, 4, 10, QChar('0'))
                             .arg(IsSQLite() ? "sqlite" : "postgresql");
    const QString recorded = QString::fromUtf8(testsupport::ReadFileBytes(testsupport::FixturePath(file)));
    EXPECT_TRUE(testsupport::MatchesRecordedOutput(file, now.toUtf8()))
        << "the tables' description differs from the schema recorded at step " << HighestSchemaScript
        << ": give stored databases the change in a new step, then record the new schema (TH_RECORD_OUTPUTS=1)\n"
        << schemadescription::Difference(now, recorded, "description", "recorded");
}

TH_INSTANTIATE_DB_TEST(CreateTablesTest);

} // namespace
