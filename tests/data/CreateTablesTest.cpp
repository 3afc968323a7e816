// The script written from the tables' description is the whole schema: a database made by it alone has every table,
// column, key, index, view and trigger that the numbered steps give a new database, in the same order and with the
// same definitions. A column, index or trigger a step adds that the description lacks shows here by name.
#include "data/SchemaScripts.h"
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

TH_INSTANTIATE_DB_TEST(CreateTablesTest);

} // namespace
