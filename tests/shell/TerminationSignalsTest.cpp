// A program told to end by SIGTERM or SIGHUP: its locks go at once, an open dialog is cancelled and the main
// loop ends, so the program's close runs as it does for the user.
#include "shell/TerminationSignals.h"
#include "data/Lock.h"
#include "data/SqlUtils.h"
#include "tests/dbsupport/DbTestEnv.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>

namespace
{

class TerminationSignals : public SchemaDbTest
{
protected:
    void TearDown() override
    {
        RemoveTerminationSignals();
        SchemaDbTest::TearDown();
    }
    int LockRows()
    {
        QSqlQuery q = ExecSql(Db(), "SELECT COUNT(*) FROM [locks]");
        return q.next() ? q.value(0).toInt() : -1;
    }
};

TEST_P(TerminationSignals, EachSignalReleasesTheLocksCancelsTheDialogAndEndsTheLoops)
{
    for (const int signo : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signo);
        TLock editing(Db(), "Question", 0, "alice", "ANAT_12", "qn");
        TLock other(Db(), "Question", 0, "alice", "ANAT_13", "qn");
        ASSERT_TRUE(editing.Obtain());
        ASSERT_TRUE(other.Obtain());
        // Another workstation's lock.
        ExecSql(Db(),
                "INSERT INTO [dbo].[locks] ([type], [object], [lockedby], [lockedon]) VALUES ('qn', :object, 'bob', "
                ":on)",
                {{":object", QStringLiteral("ANAT_%1").arg(signo)}, {":on", QDateTime::currentDateTime()}});
        ASSERT_EQ(LockRows(), signo == SIGTERM ? 3 : 4);
        InstallTerminationSignals(CloseForTermination);

        // The signal comes while a modal editor waits inside the main loop.
        int rowsAtTheEnd = -1;
        int dialogResult = -1;
        QTimer::singleShot(0, [&] {
            QDialog editor;
            QTimer::singleShot(50, [signo] { ::raise(signo); });
            // Never answered: only the signal ends it.
            QTimer::singleShot(20000, &editor, &QDialog::accept);
            editor.show();
            dialogResult = editor.exec();
            rowsAtTheEnd = LockRows();
        });
        const int code = QApplication::exec();
        EXPECT_EQ(code, 0);
        EXPECT_EQ(dialogResult, QDialog::Rejected) << "the dialog was cancelled, not answered";
        EXPECT_EQ(rowsAtTheEnd, signo == SIGTERM ? 1 : 2)
            << "this program's locks went before anything else ran, the other workstation's stayed";
        EXPECT_FALSE(editing.Valid());
        EXPECT_FALSE(other.Valid());
    }
}

TH_INSTANTIATE_DB_TEST(TerminationSignals);

} // namespace
