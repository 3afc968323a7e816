// The bank and the settings object: loading or opening a bank makes it the current bank.
#include "data/SqlUtils.h"
#include "model/Bank.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "tests/model/BankTestSettings.h"

#include <gtest/gtest.h>

namespace
{

// Loads two banks from stored rows to show that LastBank in the settings object follows a TBank
// but not a TCustomBank, with the plain bank loaded first so that the later change can only come
// from the TBank.
class BankCurrent : public SchemaDbTest
{
};

TEST_P(BankCurrent, LoadingABankMakesItTheCurrentBankAndAPlainBankDoesNot)
{
    // Must stand before either load, because LastBank is read back through this object.
    TScopedTestSettings settings(Db().connectionName());
    Exec("INSERT INTO [banks] ([filename], [name], [qnstyle], [status]) VALUES ('CARD', 'Cardiology', 8, 2)");
    Exec("INSERT INTO [banks] ([filename], [name], [qnstyle], [status]) VALUES ('ANAT', 'Anatomy', 1, 2)");

    TCustomBank plain;
    ASSERT_TRUE(plain.LoadFromDatabase(Db(), "ANAT"));
    EXPECT_NE(settings->LastBank, "ANAT") << "only a TBank switches the settings";

    TBank bank;
    ASSERT_TRUE(bank.LoadFromDatabase(Db(), "CARD"));
    EXPECT_EQ(settings->LastBank, "CARD");
    EXPECT_EQ(bank.DefaultQnStyle(), qsOSCE);
}

TH_INSTANTIATE_DB_TEST(BankCurrent);

} // namespace
