// The installation and upgrade dialog in front of the schema check, with the administrator's log-on.
#include "shell/SchemaUpgradeDialog.h"
#include "data/SchemaScripts.h"
#include "data/SchemaUpgrade.h"
#include "data/SqlUtils.h"
#include "shell/ScriptedDialogService.h"
#include "tests/dbsupport/DbTestEnv.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace
{

// These tests start from DbTest, not from the ready-made schema, because the first one needs a
// database without any version record; the others call InstallFreshSchema themselves.
class UpgradeDialog : public DbTest
{
protected:
    TUpgradeDialogs fDialogs;
    // Takes the address of fDialogs, so it has to stay declared after it: it is then built later
    // and destroyed earlier than the object it points to.
    TProgramServicesScope fInstalled{{&fDialogs, nullptr, nullptr, nullptr, nullptr}};
    // Builds a new TUpgradeDatabase for every question, so nothing an earlier object held can
    // affect the answer.
    bool HasVersion(int v) { return TUpgradeDatabase(Db(), 0, "", "").HasVersion("DB", v); }
    bool fNew = false;
};

TEST_P(UpgradeDialog, ANewDatabaseIsInstalledWithStart)
{
    TScriptedDialogService dialogs;
    QString caption, info;
    bool importantShown = true;
    int linesHeight = 0, shownHeight = 0;
    // The callback runs while the dialog is open. What it measures is copied into locals, since
    // the widgets are not at hand once the check has returned.
    dialogs.DriveDialog([&](QDialog &d) {
        caption = d.windowTitle();
        auto *label = d.findChild<QLabel *>("lbInfo");
        info = label->text();
        // Every line of the text is inside the dialog.
        linesHeight = label->heightForWidth(label->width());
        shownHeight = label->height();
        EXPECT_LE(label->geometry().bottom(), d.height());
        importantShown = d.findChild<QLabel *>("lbImportant")->isVisible();
        d.findChild<QPushButton *>("btnStart")->click();
    });
    ASSERT_TRUE(CheckAndUpgradeDatabase(Db(), 0, "", "", fNew));
    EXPECT_TRUE(fNew);
    EXPECT_EQ(caption, "Database Installation");
    EXPECT_TRUE(info.startsWith("The '" + GetSQLDatabaseName(Db()) + "' database is new and will be created.\r\n"))
        << info.toStdString();
    EXPECT_FALSE(info.contains("update")) << "a new database is not updated";
    // heightForWidth gives -1 for a widget whose height does not depend on its width; the
    // comparison below would then pass without proving anything.
    EXPECT_GT(linesHeight, 0);
    EXPECT_GE(shownHeight, linesHeight) << "the text's three lines are shown whole";
    EXPECT_FALSE(importantShown);
    EXPECT_TRUE(HasVersion(HighestSchemaScript));
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("|").toStdString();
}

TEST_P(UpgradeDialog, AnUpgradeAsksFirstAndNeedsAnAdministrator)
{
    InstallFreshSchema(Db());
    // Only the record of the scripts above 20 goes, the tables stay as they are. Script 21 is then
    // the first that counts as missing.
    ExecSql(Db(), "DELETE FROM [version] WHERE [module] = 'DB' AND [version] > 20");
    TScriptedDialogService dialogs;
    QString caption;
    // No: the dialog closes and the database is refused.
    dialogs.DriveDialog([&](QDialog &d) {
        caption = d.windowTitle();
        d.findChild<QPushButton *>("btnStart")->click();
    });
    // Answers are queued before the call because it blocks until its dialogs are closed.
    dialogs.AnswerMessage(mrNo);
    EXPECT_FALSE(CheckAndUpgradeDatabase(Db(), 0, "", "", fNew));
    EXPECT_EQ(caption, "Database Upgrade");
    EXPECT_TRUE(dialogs.Last().Text.startsWith("Are you sure you want to upgrade the "));
    EXPECT_FALSE(HasVersion(21));

    // Yes, and the administrator logs on: every missing script runs.
    dialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnStart")->click(); });
    dialogs.AnswerMessage(mrYes);
    // The log-on is the third step, after Start and Yes. It works with the initial password
    // because the schema was just installed.
    dialogs.DriveDialog([](QDialog &d) {
        d.findChild<QLineEdit *>("edtName")->setText("Administrator");
        d.findChild<QLineEdit *>("edtPassword")->setText(InitialAdministratorPassword());
        d.findChild<QPushButton *>("btnOK")->click();
    });
    EXPECT_TRUE(CheckAndUpgradeDatabase(Db(), 0, "", "", fNew));
    EXPECT_FALSE(fNew);
    // The numbers come from the scripts of this backend, so a gap in the numbering does no harm.
    // Script 20 and those below are passed over, as their records were not deleted.
    for (const QString &name : ListSchemaScripts(TSqlDialect::ForDatabase(Db()).Backend())) {
        if (const int v = SchemaScriptNumber(name); v >= 21) {
            EXPECT_TRUE(HasVersion(v)) << v;
        }
    }
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("|").toStdString();
}

TEST_P(UpgradeDialog, ARefusalIsShownAsAWarning)
{
    InstallFreshSchema(Db());
    // A recorded version far beyond the program's own scripts makes the database too new to be
    // opened.
    ExecSql(Db(), "INSERT INTO [version] ([module], [version]) VALUES ('DB', 9999)");
    TScriptedDialogService dialogs;
    dialogs.AnswerMessage(mrOK);
    EXPECT_FALSE(CheckAndUpgradeDatabase(Db(), 0, "", "", fNew));
    // The warning is the sole request. Stopping here also keeps Last() from being asked about an
    // empty list.
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Last().Type, mtWarning);
    EXPECT_TRUE(dialogs.Last().Text.contains("Please upgrade before connecting to it."));
}

TH_INSTANTIATE_DB_TEST(UpgradeDialog);

} // namespace
