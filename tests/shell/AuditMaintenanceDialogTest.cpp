// The audit maintenance dialog: its count text and the archive it starts.
#include "data/Audit.h"
#include "data/Field.h"
#include "data/SqlUtils.h"
#include "shell/AuditMaintenance.h"
#include "shell/ScriptedDialogService.h"
#include "tests/dbsupport/DbTestEnv.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace
{

// Entries and months each choose singular or plural on their own; 0 takes the plural.
TEST(AuditMaintenanceText, CountsEntriesAndMonthsInTheirNumber)
{
    EXPECT_EQ(AuditFoundText(1, 3), "Found 1 Audit Log entry older than 3 months.");
    EXPECT_EQ(AuditFoundText(0, 3), "Found 0 Audit Log entries older than 3 months.");
    EXPECT_EQ(AuditFoundText(7, 1), "Found 7 Audit Log entries older than 1 month.");
}

class AuditMaintenanceDialog : public SchemaDbTest
{
};

TEST_P(AuditMaintenanceDialog, ArchivesTheOldEntriesToTheChosenFile)
{
    // The ages are counted from the database server's clock, so a difference to the local clock
    // cannot move an entry across the limit.
    QSqlQuery now = ExecSql(Db(), "SELECT " + TSqlDialect::ForDatabase(Db()).NowExpression());
    ASSERT_TRUE(now.next());
    const QDateTime serverNow = ParseStoredDateTime(now.value(0));
    // Ends the SELECT before the same connection writes.
    now.finish();
    ExecSql(Db(), "INSERT INTO [audit] ([datetime], [username], [comment]) VALUES (:a, 'u', 'old'), (:b, 'u', 'new')",
            {{":a", serverNow.addMonths(-5)}, {":b", serverNow.addDays(-1)}});
    TAudit audit(Db());
    TfrmAuditMaintain dialog;
    dialog.SetAudit(&audit);
    const QString file = TempPath("audit.txt");
    TScriptedDialogService dialogs;
    QString found, proposed;
    bool okWithNothing = true;
    // The steps are registered first and run while ExecDialog below has the dialog open, so the
    // results are collected in locals and checked afterwards.
    dialogs.DriveDialog([&](QDialog &d) {
        found = d.findChild<QLabel *>("lbFound")->text();
        proposed = d.findChild<QLineEdit *>("edFileName")->text();
        // The older entry is 5 months old, so a limit of 6 months finds nothing and the OK button
        // is disabled. Going back to 3 finds it again, which the click on OK further down needs.
        d.findChild<QSpinBox *>("seMonths")->setValue(6);
        okWithNothing = d.findChild<QPushButton *>("btnOK")->isEnabled();
        d.findChild<QSpinBox *>("seMonths")->setValue(2); // below the lower bound: stays at 3
        d.findChild<QLineEdit *>("edFileName")->setText(file);
        d.findChild<QPushButton *>("btnOK")->click();
    });
    EXPECT_EQ(DialogService().ExecDialog(dialog), mrOK);
    EXPECT_EQ(found, "Found 1 Audit Log entry older than 3 months.");
    EXPECT_TRUE(proposed.contains(" Audit Log ") && proposed.endsWith(".txt"));
    EXPECT_FALSE(okWithNothing);
    EXPECT_EQ(dialog.Months(), 3);
    // Archiving also removes the entries from the table: only the one from yesterday is left.
    QSqlQuery rest = ExecSql(Db(), "SELECT [comment] FROM [audit]");
    ASSERT_TRUE(rest.next());
    EXPECT_EQ(rest.value(0).toString(), "new");
    EXPECT_FALSE(rest.next());
    EXPECT_TRUE(QFile::exists(file));
}

TH_INSTANTIATE_DB_TEST(AuditMaintenanceDialog);

} // namespace
