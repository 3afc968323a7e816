/*
 * Drives the database maintenance dialog as a user would, ticking jobs and clicking OK, and then
 * checks the message boxes, the audit lines, the backup folder and the data left behind. A
 * scripted dialog service has to be set up before the click, because the backup name, the choice
 * of file and the message boxes are answered while the click is still being handled. Timers that
 * poll for the progress window run during that same click, which is how a test cancels a job or
 * watches it wait. The second fixture builds on the first and reroutes the program's connection
 * through a proxy, so that a server can fall silent or lose an answer. Global state that the
 * fixtures swap is put back in TearDown.
 */
#include "shell/DatabaseMaintenance.h"
#include "data/Backup.h"
#include "data/DbConnection.h"
#include "data/Defaults.h"
#include "data/ServerWatch.h"
#include "data/SqlUtils.h"
#include "data/UdlFile.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "shell/OvdButtons.h"
#include "shell/PleaseWait.h"
#include "shell/ScriptedDialogService.h"
#include "tests/common/FakeServices.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "tests/dbsupport/ServerProxy.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>

namespace
{

// Common ground for the maintenance tests. It puts its own object behind the global Defaults, and
// a test that calls UseUdlOfTestDatabase also changes the schema check hook and, on the server,
// PGPASSFILE. These outlive a single test, so anything else global that is changed here needs its
// counterpart in TearDown.
class MaintenanceDialogTest : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        // A skip or a fatal failure in the base SetUp does not end this function by itself, so
        // both are tested before going on: the insert below needs a working database.
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Replace hands back the object that was in use, which TearDown needs. The global points
        // at a member of this fixture until then.
        fPrevious = Defaults.Replace(&fDefaults);
        fDefaults.LastUser = "admin";
        fDefaults.ComputerName = "here";
        fDefaults.QuestLabel = "Question";
        fDefaults.BankLabel = "Bank";
        fDefaults.ExamLabel = "Exam";
        fAdmin.SetUserLevel(ulAdministrator);
        fAdmin.Privileges().CanBackup = true;
        // The folder is only named here, not made. Tests rely on that: one creates it itself, and
        // another puts a plain file in its place to make the backup fail.
        fFolder = TempPath("backups");
        // The row the restore tests look at. They back up while the name is 'Anatomy', change it
        // to 'Changed', and tell from the name read later whether the backup's data came back.
        Sql("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES ('ANAT', 'Anatomy', 1)");
    }
    void TearDown() override
    {
        SchemaCheckHook = fPreviousCheck;
        // qgetenv gives an empty value both for an unset variable and for an empty one, so the
        // flag, not the saved value, tells whether the variable was touched. An empty saved value
        // is put back by unsetting it.
        if (fPassFileSet) {
            if (fPreviousPassFile.isEmpty())
                qunsetenv("PGPASSFILE");
            else
                qputenv("PGPASSFILE", fPreviousPassFile);
        }
        // Must happen before the fixture is destroyed, or the global would be left pointing at the
        // dead fDefaults member.
        Defaults.Replace(fPrevious);
        SchemaDbTest::TearDown();
    }
    // Shows the dialog without a modal loop, so control comes back to the test, which ticks boxes
    // and clicks OK itself. The dialog is handed pointers to the user and to fBank, so a test's
    // own TUser has to outlive the dialog made for it. The caller owns the dialog.
    std::unique_ptr<TfrmMaintain> NewDialog(const TUser *user)
    {
        auto dlg = std::make_unique<TfrmMaintain>();
        dlg->SetCurrentUser(user);
        dlg->SetCurrentBank(&fBank);
        dlg->SetBackupFolder(fFolder);
        dlg->show();
        return dlg;
    }
    // Looks a box up by its object name; findChild gives null for an unknown name and the callers
    // use the result unchecked, so renaming a box in the dialog means renaming it here too.
    QCheckBox *Box(QWidget &dlg, const char *name) { return dlg.findChild<QCheckBox *>(QString::fromLatin1(name)); }
    // The ticked jobs run within this click, so the tests can check results on the next line.
    void ClickOK(QWidget &dlg) { QTest::mouseClick(dlg.findChild<QPushButton *>("btnOK"), Qt::LeftButton); }
    // A restore's dialogs: the backup chosen by its name, the warning of other sessions answered Yes, the outcome OK.
    static void ScriptRestoreOf(TScriptedDialogService &script, const QString &backup)
    {
        // The lambda keeps its own copy of the name because it runs later, during ClickOK, long
        // after this function has returned. The two message answers must stay in the order in
        // which the boxes appear.
        script
            .DriveDialog([backup](QDialog &select) {
                select.findChild<QLineEdit *>("edSelectedBackup")->setText(backup);
                QTest::mouseClick(select.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
            })
            .AnswerMessage(mrYes)
            .AnswerMessage(mrOK);
    }
    // Ordered by id, so the comments come in the order of their rows and a test may compare the
    // whole list, not just look for one line.
    QStringList AuditLines()
    {
        QStringList lines;
        QSqlQuery q = ExecSql(Db(), "SELECT [comment] FROM [dbo].[audit] ORDER BY [id]");
        while (q.next())
            lines << q.value(0).toString();
        return lines;
    }
    // Gives a null string when the row is missing, so a comparison with an expected name fails
    // instead of reading from an empty result.
    QString BankName()
    {
        QSqlQuery q = ExecSql(Db(), "SELECT [name] FROM [dbo].[banks] WHERE [filename] = 'ANAT'");
        return q.next() ? q.value(0).toString() : QString();
    }
    // The data link file of the test database, as the program would reopen it. On the shared server it names a
    // role that must give its password, and the password file has a line for this database alone; the program's
    // own connection is then reopened from it, as at a start.
    void UseUdlOfTestDatabase()
    {
        // The ASSERT macros leave a function with a plain return, so this helper has to return
        // void.
        TUdlFile udl;
        if (IsSQLite()) {
            udl.SetProviderName("SQLite");
            udl.SetDataSource(DatabaseLocation());
        } else {
            const QString guarded = qEnvironmentVariable("TOLLHAVEN_TEST_PG_GUARDED");
            ASSERT_FALSE(guarded.isEmpty()) << "the test server names no role with a password";
            const QSqlDatabase &db = Db();
            const QString user = testsupport::ConnectionSetting(guarded, "user");
            udl.SetProviderName("PostgreSQL");
            // Host and port go into one field, joined by a colon: host dbhost and port 5432 give
            // "dbhost:5432".
            udl.SetDataSource(db.hostName() + ":" + QString::number(db.port()));
            udl.SetInitialCatalog(db.databaseName());
            udl.SetIntegratedSecurity(QString());
            // The link file names the user but gets no password; that is left to the password file
            // written below.
            udl.SetValue("User ID", user);
            const QString pgpass = TempPath("pgpass");
            // libpq reads a password file line as host, port, database, user and password
            // separated by colons, so the order of this list matters. The first four have to match
            // the connection being opened, or the line is passed over.
            ASSERT_TRUE(testsupport::WriteFileBytes(
                pgpass, QStringList{db.hostName(), QString::number(db.port()), db.databaseName(), user,
                                    testsupport::ConnectionSetting(guarded, "password")}
                            .join(':')
                            .toUtf8()));
            // On Unix, libpq ignores a password file that the group or others may read, so access
            // is cut down to the owner before the file is used.
            QFile::setPermissions(pgpass, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            // The old value is read before it is overwritten below, and the flag tells TearDown to
            // put it back.
            fPreviousPassFile = qgetenv("PGPASSFILE");
            fPassFileSet = true;
            qputenv("PGPASSFILE", pgpass.toUtf8());
            // Being asked for a password at all is a test failure here. Returning false declines
            // the request, so the test goes on to its end without waiting for input.
            fServices.Password = [](const QString &, const QString &, const QString &, QString &) {
                ADD_FAILURE() << "asked for the password that the password file gives";
                return false;
            };
        }
        const QString file = TempPath("test.udl");
        udl.SaveToFile(file);
        fDefaults.Connection = "File Name=" + file;
        // Counts the schema checks and passes each one on to the default check, so the outcome is
        // that of the default. The restore test uses the count to see that the reopened database
        // was checked exactly once.
        SchemaCheckHook = [this](QSqlDatabase &db, const QString &product, const QString &upgrade, bool &isNew) {
            ++fSchemaChecks;
            return DefaultSchemaCheck(db, product, upgrade, isNew);
        };
        if (!IsSQLite()) {
            // Reopens the program's connection from the link file. The empty password on the open
            // connection shows that the password was not kept there, so a later reopening depends
            // on the password file as well.
            dmTHADOData->SetDatabase(fDefaults.Connection, QString(), QString());
            ASSERT_TRUE(Db().isOpen());
            ASSERT_TRUE(Db().password().isEmpty());
        }
    }

    TDefaults fDefaults;
    TDefaults *fPrevious = nullptr;
    TUser fAdmin;
    TMaintainBank fBank{"ANAT", {}, {}};
    QString fFolder;
    int fSchemaChecks = 0;
    // Read when the fixture is constructed, before a test can install its own hook, so TearDown
    // can write it back whether or not the test replaced it.
    TSchemaCheckHook fPreviousCheck = SchemaCheckHook;
    TFakeServices fServices;
    QByteArray fPreviousPassFile;
    bool fPassFileSet = false;
};

// Checks three kinds of user: the administrator may do everything, the author has the backup right
// but none of the administrator's jobs, and the viewer, whose privileges are reset to their
// defaults, gets no job at all.
TEST_P(MaintenanceDialogTest, RightsDecideWhichJobsCanBeTicked)
{
    TUser author;
    author.SetUserLevel(ulAuthor);
    author.Privileges().CanBackup = true;
    TUser viewer;
    viewer.SetUserLevel(ulViewer);
    viewer.SetPrivileges(TUserPrivs{});
    const struct {
        const TUser *user;
        bool backup, adminJobs;
    } cases[] = {{&fAdmin, true, true}, {&author, true, false}, {&viewer, false, false}};
    // Each user gets a new dialog, so no box keeps a state left by the user before.
    for (const auto &c : cases) {
        auto dlg = NewDialog(c.user);
        EXPECT_EQ(Box(*dlg, "chkBackup")->isEnabled(), c.backup);
        for (const char *name : {"chkRestore", "chkReindex", "cbDeleteQuestions", "cbRemoveLocks", "cbDeleteBanks",
                                 "cbDeleteExaminations"})
            EXPECT_EQ(Box(*dlg, name)->isEnabled(), c.adminJobs) << name;
    }
    // The words "Question" and "Bank" in these captions are the labels that SetUp put into
    // fDefaults; changing them there changes what is expected here.
    auto dlg = NewDialog(&fAdmin);
    EXPECT_EQ(Box(*dlg, "cbDeleteQuestions")->text(), "Remove Deleted Questions from current Bank");
    EXPECT_EQ(Box(*dlg, "cbRemoveLocks")->text(), "Remove Question Locks from current Bank");
}

// The name question is answered with a refusal. The job still writes its starting and finishing
// audit lines, and the exact comparison shows that nothing else was logged, while the folder lists
// no backup.
TEST_P(MaintenanceDialogTest, CancellingTheBackupNameRunsNothing)
{
    TScriptedDialogService script;
    script.AnswerInput(false);
    auto dlg = NewDialog(&fAdmin);
    Box(*dlg, "chkBackup")->setChecked(true);
    ClickOK(*dlg);
    EXPECT_TRUE(ListBackups(fFolder).isEmpty());
    EXPECT_EQ(AuditLines(),
              (QStringList{"Database Maintenance: Backing up", "Database Maintenance: Finished Backing up"}));
    const auto input = script.RequestsOf(TScriptedDialogService::TKind::Input);
    // Stops the test unless exactly one question was asked, since the lines below index the first
    // one.
    ASSERT_EQ(input.size(), 1u);
    EXPECT_EQ(input[0].Caption, "Please choose a backup name");
    EXPECT_TRUE(input[0].InputText.endsWith(".bak"));
}

TEST_P(MaintenanceDialogTest, BackupThenRestoreGivesTheDataBackAfterWarningOfOthers)
{
    UseUdlOfTestDatabase();
    {
        // The block ends the first script and its dialog before the second pair is created, so the
        // restore starts with a script of its own.
        TScriptedDialogService script;
        script.AnswerInput(true, "C:\\server\\first.bak").AnswerMessage(mrOK);
        auto dlg = NewDialog(&fAdmin);
        Box(*dlg, "chkBackup")->setChecked(true);
        ClickOK(*dlg);
        ASSERT_EQ(ListBackups(fFolder).size(), 1);
        // The name typed was a path, and the file keeps its characters without the colon and the
        // backslashes: "C:\server\first.bak" becomes "Cserverfirst.bak" inside the backup folder.
        // The restore below has to ask for the shortened name.
        EXPECT_EQ(QFileInfo(ListBackups(fFolder)[0].FileName).fileName(), "Cserverfirst.bak");
        EXPECT_TRUE(script.RequestsOf(TScriptedDialogService::TKind::Message)[0].Text.startsWith(
            "Database backed up to file\r\n"));
    }
    // Made after the backup, so that the restored name differs from the current one and a restore
    // that did nothing would be noticed.
    Sql("UPDATE [dbo].[banks] SET [name] = 'Changed' WHERE [filename] = 'ANAT'");
    // Someone else at work on the database.
    QSqlDatabase other = OpenSecondConnection();
    // On the server the second open connection is enough to stand for another session. The
    // embedded database also gets a login row, from a computer whose name differs from the "here"
    // in fDefaults.
    if (IsSQLite())
        ExecSql(other, "INSERT INTO [dbo].[login] ([username], [computername]) VALUES ('clerk', 'desk7')");

    TScriptedDialogService script;
    ScriptRestoreOf(script, "Cserverfirst.bak");
    auto dlg = NewDialog(&fAdmin);
    Box(*dlg, "chkRestore")->setChecked(true);
    // Read after the dialog is set up and just before the click, so the difference counts the
    // checks made by the restore alone.
    const int checksBefore = fSchemaChecks;
    ClickOK(*dlg);
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join("; ").toStdString();
    const auto boxes = script.RequestsOf(TScriptedDialogService::TKind::Message);
    // Two boxes are expected, in order: the warning about others, answered Yes, and the report of
    // the outcome.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Type, mtWarning);
    EXPECT_EQ(boxes[1].Text, "Database restored from file\r\n" + QDir(fFolder).filePath("Cserverfirst.bak"));
    EXPECT_TRUE(dlg->DatabaseRestored());
    EXPECT_EQ(fSchemaChecks, checksBefore + 1);
    // The restore has to leave the program's connection open again, because BankName and
    // AuditLines read through it.
    ASSERT_TRUE(Db().isOpen());
    EXPECT_EQ(BankName(), "Anatomy");
    EXPECT_TRUE(AuditLines().contains("Database Maintenance: Finished Restoring"));
}

// The same start as a real restore, but the warning is answered No. The name changed after the
// backup has to survive, which shows that the backup's data was not brought in.
TEST_P(MaintenanceDialogTest, DecliningTheWarningRestoresNothing)
{
    BackupDatabase(Db(), fFolder, "kept.bak", QString());
    Sql("UPDATE [dbo].[banks] SET [name] = 'Changed' WHERE [filename] = 'ANAT'");
    QSqlDatabase other = OpenSecondConnection();
    if (IsSQLite())
        ExecSql(other, "INSERT INTO [dbo].[login] ([username], [computername]) VALUES ('clerk', 'desk7')");
    TScriptedDialogService script;
    script
        .DriveDialog([](QDialog &select) {
            select.findChild<QLineEdit *>("edSelectedBackup")->setText("kept.bak");
            QTest::mouseClick(select.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        })
        .AnswerMessage(mrNo);
    auto dlg = NewDialog(&fAdmin);
    Box(*dlg, "chkRestore")->setChecked(true);
    ClickOK(*dlg);
    EXPECT_FALSE(dlg->DatabaseRestored());
    EXPECT_EQ(BankName(), "Changed");
}

TEST_P(MaintenanceDialogTest, TheBackupListOffersOnlyThisDatabasesBackupsUntilTheBoxIsCleared)
{
    // A real backup creates the folder and supplies the server and database names that the two
    // made-up records below copy, so that each differs from it in one respect only.
    const TBackupInfo own = BackupDatabase(Db(), fFolder, "own.bak", QString());
    // Of the same name: the other backend's kind of file, and this kind from another server.
    const QByteArray otherKind = IsSQLite() ? QByteArray("PGDMP") : QByteArray("SQLite format 3", 16);
    // Writes a backup file together with its description, which has the same name with ".ini"
    // added: "otherkind.bak" gets "otherkind.bak.ini". The database name is that of the real
    // backup in both records.
    auto record = [&](const QString &file, const QByteArray &content, const QString &server) {
        ASSERT_TRUE(testsupport::WriteFileBytes(QDir(fFolder).filePath(file), content));
        ASSERT_TRUE(testsupport::WriteFileBytes(QDir(fFolder).filePath(file + ".ini"),
                                                ("[Backup]\r\nServer=" + server + "\r\nDatabase=" + own.DatabaseName +
                                                 "\r\nFinished=2001-01-01 10:00:00\r\n")
                                                    .toUtf8()));
    };
    // Right server and right database, but the content starts with the other backend's signature.
    // An SQLite file starts with 15 characters and a zero byte, hence the explicit length of 16
    // above, which keeps that zero byte.
    record("otherkind.bak", otherKind + QByteArray(64, 'x'), own.ServerName);
    // The reverse case: the bytes are those of the genuine backup and only the server's name
    // differs, so the content alone cannot rule it out.
    record("otherserver.bak", testsupport::ReadFileBytes(own.FileName), "elsewhere");

    QStringList onlyOwn, all;
    // Takes the file names from column 10, which holds the whole path, and sorts them, so the
    // order of rows in the grid does not matter to the comparison.
    auto files = [](QDialog &select) {
        auto *grid = select.findChild<QTableWidget *>("grdBackups");
        QStringList names;
        for (int r = 0; r < grid->rowCount(); ++r)
            names << QFileInfo(grid->item(r, 10)->text()).fileName();
        names.sort();
        return names;
    };
    int fileColumn = 0, fileText = 0;
    TScriptedDialogService script;
    // All measurements are copied into the test's variables while the selection dialog is open,
    // since its grid cannot be relied on afterwards. The list is read before and after the box is
    // clicked.
    script.DriveDialog([&](QDialog &select) {
        onlyOwn = files(select);
        auto *grid = select.findChild<QTableWidget *>("grdBackups");
        fileColumn = grid->columnWidth(10);
        fileText = grid->fontMetrics().horizontalAdvance(grid->item(0, 10)->text());
        select.findChild<QCheckBox *>("cbOnlyCurrentDatabase")->click();
        all = files(select);
        // Leaves the selection without choosing a file, so no restore follows and no message box
        // needs an answer.
        select.reject();
    });
    auto dlg = NewDialog(&fAdmin);
    Box(*dlg, "chkRestore")->setChecked(true);
    ClickOK(*dlg);
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join("; ").toStdString();
    EXPECT_EQ(onlyOwn, QStringList{"own.bak"});
    EXPECT_GT(fileColumn, fileText) << "the file column shows the whole path";
    EXPECT_EQ(all, (QStringList{"otherkind.bak", "otherserver.bak", "own.bak"}));
}

TEST_P(MaintenanceDialogTest, AFailedRestoreSaysWhereTheFileWasAndLeavesTheBarShort)
{
    // No backup is made in this test, so the folder has to be created before the broken file can
    // be written into it.
    ASSERT_TRUE(QDir().mkpath(fFolder));
    ASSERT_TRUE(testsupport::WriteFileBytes(QDir(fFolder).filePath("broken.bak"), QByteArray(4096, 'x')));
    TScriptedDialogService script;
    // No second session is opened, so no warning is expected: the one message answered is the
    // error itself.
    script
        .DriveDialog([](QDialog &select) {
            select.findChild<QLineEdit *>("edSelectedBackup")->setText("broken.bak");
            QTest::mouseClick(select.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        })
        .AnswerMessage(mrOK);
    auto dlg = NewDialog(&fAdmin);
    Box(*dlg, "chkRestore")->setChecked(true);
    ClickOK(*dlg);
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join("; ").toStdString();
    const auto boxes = script.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Type, mtError);
    EXPECT_TRUE(
        boxes[0].Text.startsWith(IsSQLite() ? "The database could not be restored from the file: "
                                            : "The database could not be restored from a file located on the server: "))
        << boxes[0].Text.toStdString();
    EXPECT_FALSE(dlg->DatabaseRestored());
    auto *bar = dlg->findChild<QProgressBar *>("proUnlock");
    // The bar must not look complete after a failure; any value below the maximum will do.
    EXPECT_LT(bar->value(), bar->maximum());
    EXPECT_TRUE(dlg->isVisible()) << "the dialog stays open after a failure";
}

// While the backup waits inside its copy (another workstation holds the database), its progress window is up and
// the dialog's thread runs on; Cancel ends the backup and leaves no file.
// Scripted dialogs that run a step of the test once the backup's name is answered, just before the backup starts.
class TAfterNameDialogs : public TScriptedDialogService
{
public:
    // Left empty, the class behaves just like its base.
    std::function<void()> AfterName;
    bool InputQuery(const TInputRequest &request, QString &text) override
    {
        // The base answers first and the step runs afterwards, even if the scripted answer is a
        // refusal. The dialog gets its answer only when the step has returned, so what the step
        // sets up is in place before the backup begins.
        const bool answered = TScriptedDialogService::InputQuery(request, text);
        if (AfterName)
            AfterName();
        return answered;
    }
};

// Presses Cancel on the first progress window that shows, once, keeping its text and a picture of it (in the
// temporary folder under the name given), and then runs then (the test lets go of a hold there).
class TCancelFirstProgress
{
public:
    TCancelFirstProgress(const QString &picture, std::function<void()> then)
    {
        // The timer is a member, so the connection, which captures this, ends with the object. The
        // callback is copied into the lambda, but what it refers to in the test must live as long
        // as this object does.
        QObject::connect(&fTimer, &QTimer::timeout, [this, picture, then] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *wait = qobject_cast<TfrmPleaseWait *>(w);
                // A filled Shown marks the work as done, so later ticks and further windows are
                // passed over.
                if (!wait || !wait->isVisible() || !Shown.isEmpty())
                    continue;
                // The text is taken before the click, because cancelling may change or close the
                // window, and because it must already be set if another tick arrives during the
                // click.
                Shown = wait->Text();
                wait->grab().save(QDir::temp().filePath(picture));
                // Cancel comes before the callback: if the hold were released first, the job could
                // finish before it was told to stop.
                QTest::mouseClick(wait->fraButtons->btnCancel, Qt::LeftButton);
                if (then)
                    then();
            }
        });
        // Polls every 50 milliseconds; the ticks arrive only while the thread of the dialog
        // handles events.
        fTimer.start(50);
    }
    QString Shown;

private:
    QTimer fTimer;
};

TEST_P(MaintenanceDialogTest, TheBackupRunsUnderAProgressWindowWhoseCancelEndsIt)
{
    QSqlDatabase other = OpenSecondConnection();
    // Starts false, so the test fails if the lock was never taken, when the job would have had
    // nothing to wait for.
    bool held = false;
    TAfterNameDialogs script;
    script.AnswerInput(true, "held.bak").AnswerMessage(mrOK);
    // Held from the name on (the job's audit line is written before), so the copy waits inside.
    script.AfterName = [&] {
        // PostgreSQL allows LOCK TABLE only inside a transaction, hence the BEGIN before it.
        // ACCESS EXCLUSIVE conflicts even with the lock of a plain read, so a copy that reads the
        // banks table has to wait.
        QSqlQuery hold(other);
        held = IsSQLite() ? hold.exec("BEGIN EXCLUSIVE")
                          : hold.exec("BEGIN") && hold.exec("LOCK TABLE banks IN ACCESS EXCLUSIVE MODE");
    };
    // The embedded copy waits for the lock, which no cancel interrupts.
    TCancelFirstProgress cancel(QStringLiteral("backup-progress.png"), [&] { QSqlQuery(other).exec("ROLLBACK"); });
    auto dlg = NewDialog(&fAdmin);
    Box(*dlg, "chkBackup")->setChecked(true);
    ClickOK(*dlg);
    // Lets go of the hold in case the cancelling callback never ran. If it did, no transaction is
    // open any more and the result of this statement is ignored.
    QSqlQuery(other).exec("ROLLBACK");
    EXPECT_TRUE(held);
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join("; ").toStdString();
    EXPECT_TRUE(cancel.Shown.startsWith("Backing up the database to held.bak")) << cancel.Shown.toStdString();
    const auto boxes = script.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "The backup was cancelled; no backup file was written.");
    // Hidden files are listed too, so a partly written file under a hidden name would also be
    // noticed.
    EXPECT_TRUE(QDir(fFolder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(dlg->isVisible());
}

// The restore runs under a progress window as the backup does (here the embedded one waits for another
// workstation's hold on the database; the server's takes the time of its client tool and its statements); Cancel
// ends it, the user is told the database is as it was, and it is.
TEST_P(MaintenanceDialogTest, TheRestoreRunsUnderAProgressWindowWhoseCancelLeavesTheDatabaseAsItWas)
{
    UseUdlOfTestDatabase();
    {
        TScriptedDialogService script;
        script.AnswerInput(true, "before.bak").AnswerMessage(mrOK);
        auto dlg = NewDialog(&fAdmin);
        Box(*dlg, "chkBackup")->setChecked(true);
        ClickOK(*dlg);
        ASSERT_EQ(ListBackups(fFolder).size(), 1);
    }
    Sql("UPDATE [dbo].[banks] SET [name] = 'Changed' WHERE [filename] = 'ANAT'");
    // Someone else at work on the database, who holds it (embedded) once the restore's audit line is written.
    QSqlDatabase other = OpenSecondConnection();
    if (IsSQLite())
        ExecSql(other, "INSERT INTO [dbo].[login] ([username], [computername]) VALUES ('clerk', 'desk7')");
    // Starts true on the server, where this test takes no lock; with the embedded database it is
    // overwritten by the result of the BEGIN below.
    bool held = !IsSQLite();
    TCancelFirstProgress cancel(QStringLiteral("restore-progress.png"), [&] { QSqlQuery(other).exec("ROLLBACK"); });
    TScriptedDialogService script;
    script
        .DriveDialog([&](QDialog &select) {
            // BEGIN IMMEDIATE reserves writing for this connection while others may still read. It
            // comes after the login row has been inserted on the same connection, so the ROLLBACK
            // that ends the hold does not take that row away.
            if (IsSQLite())
                held = QSqlQuery(other).exec("BEGIN IMMEDIATE");
            select.findChild<QLineEdit *>("edSelectedBackup")->setText("before.bak");
            QTest::mouseClick(select.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        })
        .AnswerMessage(mrYes)
        .AnswerMessage(mrOK);
    auto dlg = NewDialog(&fAdmin);
    Box(*dlg, "chkRestore")->setChecked(true);
    ClickOK(*dlg);
    QSqlQuery(other).exec("ROLLBACK");
    EXPECT_TRUE(held);
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join("; ").toStdString();
    EXPECT_TRUE(cancel.Shown.startsWith("Restoring the database from ")) << cancel.Shown.toStdString();
    const auto boxes = script.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_FALSE(boxes.empty());
    // The last box tells the outcome; the warning about the other session comes before it.
    EXPECT_EQ(boxes.back().Text, "The restore was cancelled; the database is as it was.");
    EXPECT_FALSE(dlg->DatabaseRestored());
    ASSERT_TRUE(Db().isOpen());
    EXPECT_EQ(BankName(), "Changed");
    EXPECT_TRUE(dlg->isVisible());
}

// The embedded database's backup is a file of this computer: a failure never says it is on a server.
TEST_P(MaintenanceDialogTest, AFailedBackupSaysWhereTheFileWas)
{
    // The backup folder cannot be made: a file stands in its place.
    ASSERT_TRUE(testsupport::WriteFileBytes(fFolder, "in the way"));
    TScriptedDialogService script;
    script.AnswerInput(true, "blocked.bak").AnswerMessage(mrOK);
    auto dlg = NewDialog(&fAdmin);
    Box(*dlg, "chkBackup")->setChecked(true);
    ClickOK(*dlg);
    const auto boxes = script.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Type, mtError);
    // The whole text is compared: an opening that depends on the backend, then the reason with the
    // path of the folder.
    EXPECT_EQ(boxes[0].Text, (IsSQLite() ? QString("The database could not be backed up to the file: ")
                                         : QString("The database could not be backed up to a file located on the "
                                                   "server: ")) +
                                 "Cannot create the backup folder " + fFolder);
    EXPECT_TRUE(dlg->isVisible()) << "the dialog stays open after a failure";
}

TEST_P(MaintenanceDialogTest, PurgeProblemsAreShownAndJobsReported)
{
    // Two questions with the same status, of which exam 12 uses number 1. The purge has to keep
    // number 1 and report it, and delete number 2, so the count goes from 2 to 1.
    Sql("INSERT INTO [dbo].[qn] ([bank], [number], [version], [status]) VALUES ('ANAT', 1, -1, 3)");
    Sql("INSERT INTO [dbo].[qn] ([bank], [number], [version], [status]) VALUES ('ANAT', 2, -1, 3)");
    Sql("INSERT INTO [dbo].[examqn] ([examno], [examqnno], [bankname], [bankqnno], [version]) "
        "VALUES (12, 1, 'ANAT', 1, -1)");
    // A lock row for question 2, the one that is purged in the same run.
    Sql("INSERT INTO [dbo].[locks] ([type], [object], [lockedby], [lockedon]) "
        "VALUES ('qn', 'ANAT_2', 'u', '2026-01-01 10:00:00.000')");
    TScriptedDialogService script;
    // Closes the window that lists the problems; without problems to show, this scripted step
    // would not be used.
    script.DriveDialog([](QDialog &viewer) { viewer.done(mrOK); });
    auto dlg = NewDialog(&fAdmin);
    Box(*dlg, "cbDeleteQuestions")->setChecked(true);
    Box(*dlg, "cbRemoveLocks")->setChecked(true);
    ClickOK(*dlg);
    // The set of jobs holds what was ticked and leaves out a job that was not.
    EXPECT_TRUE(dlg->Jobs().Contains(mjRemoveLocks));
    EXPECT_TRUE(dlg->Jobs().Contains(mjRemoveDeletedQuestions));
    EXPECT_FALSE(dlg->Jobs().Contains(mjRemoveDeletedBanks));
    EXPECT_EQ(dlg->Log(),
              QStringList{"Question 1 from bank ANAT was not removed because it is in use by exam(s): 12."});
    const auto shown = script.RequestsOf(TScriptedDialogService::TKind::Dialog);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Caption, "Database Maintenance Problems");
    QSqlQuery left = ExecSql(Db(), "SELECT COUNT(*) FROM [dbo].[qn]");
    ASSERT_TRUE(left.next());
    EXPECT_EQ(left.value(0).toInt(), 1);
    EXPECT_TRUE(AuditLines().contains("Permanently deleting Question 2 from Bank ANAT"));
}

TH_INSTANTIATE_DB_TEST(MaintenanceDialogTest);

// The server's case: its silence needs a proxy in front of it.
// The program's own connection goes through a proxy when a test says so, and straight to the server again at its
// end; the program's bounds on a silent server are a second each.
class MaintenanceServerTest : public MaintenanceDialogTest
{
protected:
    // Reads the host and port while the connection still goes straight to the server, since Direct
    // needs them later. The flag is set last, so TearDown undoes only a setup that was completed.
    void SetUp() override
    {
        MaintenanceDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The old limits are kept for TearDown. The first two become one second and the third ten
        // seconds, while Outcome keeps the value it had.
        fLimits = ServerWaitLimits();
        SetServerWaitLimits({std::chrono::milliseconds(1000), std::chrono::milliseconds(1000),
                             std::chrono::milliseconds(10000), fLimits.Outcome});
        fHost = Db().hostName();
        fPort = Db().port();
        fArranged = true;
    }
    void TearDown() override
    {
        if (fArranged) {
            // The limits go back first, so the reconnection runs under the usual ones. It has to
            // happen before the base TearDown, because the proxy was local to the test and is gone
            // by now. An exception becomes a test failure and does not stop the base from cleaning
            // up.
            SetServerWaitLimits(fLimits);
            EXPECT_NO_THROW(Direct());
        }
        MaintenanceDialogTest::TearDown();
    }
    // The proxy has to live as long as the connection is used through it.
    void ThroughProxy(const TServerProxy &proxy) { Route(QStringLiteral("127.0.0.1"), proxy.Port()); }
    void Direct() { Route(fHost, fPort); }
    QString fHost;
    int fPort = 0;

private:
    void Route(const QString &host, int port)
    {
        // QSqlDatabase is a handle to a shared connection, so changing this copy moves the
        // program's own connection. A new host and port take effect only on opening, hence the
        // close before and the opening after; callers expect that opening may throw.
        QSqlDatabase main = Db();
        main.close();
        main.setHostName(host);
        main.setPort(port);
        OpenConfigured(main);
    }
    TServerWaitLimits fLimits;
    bool fArranged = false;
};

// Scripted dialogs that run a step of the test once the warning of other sessions is answered, just before the
// restore starts.
class TAfterWarningDialogs : public TScriptedDialogService
{
public:
    std::function<void()> AfterWarning;
    int MessageDlg(const TMessageRequest &request) override
    {
        // The answer is fetched first, and the step runs before it is returned, so the restore has
        // not started yet. Only warnings set it off; the closing report of success or error does
        // not.
        const int answer = TScriptedDialogService::MessageDlg(request);
        if (request.Type == mtWarning && AfterWarning)
            AfterWarning();
        return answer;
    }
};

// The server falls silent while the restore opens its own connection, or once it holds the database: the window
// stays up and answers, its progress window saying what the restore does, the restore is given up within the
// program's bound on a silent server, the user is told why and that the database is as it was, and a newcomer
// then finds it so.
TEST_P(MaintenanceServerTest, ARestoreWhoseServerFallsSilentEndsWithinTheBoundWhileTheWindowAnswers)
{
    using Clock = std::chrono::steady_clock;
    // Taken once over the direct connection, before any proxy exists, and used by both cases.
    BackupDatabase(Db(), fFolder, "before.bak", QString());
    const struct {
        bool WhileConnecting;
        const char *Name;
        const char *Said;
    } cases[] = {{true, "while the restore connects", "the connection to the database could not be opened"},
                 {false, "once the restore holds the tables", "the connection to the database was lost"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The program's own connection goes through the proxy; the test looks at the server past it.
        TServerProxy proxy(fHost, fPort);
        ASSERT_GT(proxy.Port(), 0);
        // In the second round the connection still leads to the first round's proxy, which was
        // destroyed with that round. Going direct first makes the update independent of either
        // proxy.
        ASSERT_NO_THROW(Direct());
        Sql("UPDATE [dbo].[banks] SET [name] = 'Changed' WHERE [filename] = 'ANAT'");
        ASSERT_NO_THROW(ThroughProxy(proxy));
        // Serves twice: it is the other session that the dialog warns about, and in the second
        // case it watches the locks while the proxy is silent.
        QSqlDatabase look = OpenSecondConnection();

        int fired = 0, firedAtSilence = -1;
        Clock::time_point silentAt{};
        QString shownWhileSilent;
        bool cancelOffered = false;
        // Notes the time and the tick count at the moment of silence; the limits checked below are
        // measured from there. A silentAt still at its default value means that silence has not
        // begun.
        const auto silence = [&] {
            proxy.SetMode(TServerProxy::TMode::Silent);
            silentAt = Clock::now();
            firedAtSilence = fired;
        };
        TAfterWarningDialogs script;
        if (c.WhileConnecting)
            script.AfterWarning = silence;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++fired;
            TfrmPleaseWait *wait = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *found = qobject_cast<TfrmPleaseWait *>(w); found && found->isVisible())
                    wait = found;
            // Once silent, the handler only looks at the window and returns. Going on to the lock
            // query would call silence again and move the starting time, which would make the
            // measured wait too short.
            if (silentAt != Clock::time_point{}) {
                // Half a second into the silence the restore still waits for its connection.
                if (c.WhileConnecting && wait && shownWhileSilent.isEmpty() &&
                    Clock::now() - silentAt > std::chrono::milliseconds(500)) {
                    shownWhileSilent = wait->Text();
                    cancelOffered = wait->fraButtons->btnCancel->isVisible();
                    wait->grab().save(QDir::temp().filePath(QStringLiteral("restore-connecting.png")));
                }
                return;
            }
            if (c.WhileConnecting)
                return;
            // Counts granted locks only, so a restore still waiting for the table does not set off
            // the silence. The lock shows that the restore has taken hold of the tables, which is
            // the point this case is about.
            QSqlQuery held =
                ExecSql(look, "SELECT COUNT(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
                              "WHERE c.relname = 'banks' AND l.mode = 'AccessExclusiveLock' AND l.granted");
            if (held.next() && held.value(0).toInt() > 0)
                silence();
        });
        timer.start(50);
        ScriptRestoreOf(script, "before.bak");
        auto dlg = NewDialog(&fAdmin);
        Box(*dlg, "chkRestore")->setChecked(true);
        ClickOK(*dlg);
        const auto took = Clock::now() - silentAt;
        timer.stop();
        // Without this check the time taken would be counted from the clock's starting point and
        // mean nothing.
        ASSERT_NE(silentAt, Clock::time_point{}) << "the server never went silent";
        EXPECT_LT(took, std::chrono::seconds(8));
        // More than 10 ticks at 50 milliseconds means at least about half a second of events
        // handled during the silence; a blocked thread would have let hardly any through.
        EXPECT_GT(fired - firedAtSilence, 10) << "the window's timers stood still";
        if (c.WhileConnecting) {
            EXPECT_TRUE(shownWhileSilent.startsWith("Restoring the database from ") &&
                        shownWhileSilent.contains("taking hold of the database"))
                << shownWhileSilent.toStdString();
            EXPECT_TRUE(cancelOffered) << "nothing is changed yet: the restore may still be cancelled";
        }
        EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join("; ").toStdString();
        const auto boxes = script.RequestsOf(TScriptedDialogService::TKind::Message);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].Type, mtError);
        EXPECT_TRUE(boxes[1].Text.startsWith("The database could not be restored from a file located on the server: "))
            << boxes[1].Text.toStdString();
        EXPECT_TRUE(boxes[1].Text.contains(c.Said)) << boxes[1].Text.toStdString();
        EXPECT_TRUE(boxes[1].Text.contains("did not answer in time")) << boxes[1].Text.toStdString();
        EXPECT_TRUE(boxes[1].Text.contains("The database is as it was")) << boxes[1].Text.toStdString();
        EXPECT_FALSE(dlg->DatabaseRestored());
        EXPECT_TRUE(dlg->isVisible());

        proxy.SetMode(TServerProxy::TMode::Carrying);
        // A new connection sees only committed data, and its read would have to wait if the
        // restore's exclusive lock were still held. Finding 'Changed' therefore shows both that
        // nothing was committed and that the table is free.
        QSqlDatabase newcomer = OpenSecondConnection();
        QSqlQuery name = ExecSql(newcomer, "SELECT [name] FROM [dbo].[banks] WHERE [filename] = 'ANAT'");
        ASSERT_TRUE(name.next());
        EXPECT_EQ(name.value(0).toString(), "Changed");
    }
}

// The restore's commit reaches the server but its answer is lost: while the restore learns what became of it, the
// progress window says that it is finishing and offers no Cancel, which could no longer undo it; the user is then
// told that the database was restored, and it was.
TEST_P(MaintenanceServerTest, ARestoreWhoseCommitAnswerIsLostSaysItWasMadeAndOffersNoCancelMeanwhile)
{
    BackupDatabase(Db(), fFolder, "before.bak", QString());
    Sql("UPDATE [dbo].[banks] SET [name] = 'Changed' WHERE [filename] = 'ANAT'");
    TServerProxy proxy(fHost, fPort);
    ASSERT_GT(proxy.Port(), 0);
    ASSERT_NO_THROW(ThroughProxy(proxy));

    QString shown;
    // Starts true, so the later check that Cancel was not offered can pass only if the window was
    // really seen.
    bool cancelOffered = true;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Waits until the answer is lost, so the window is looked at while the outcome is still
        // being found out, and then takes the first text only.
        if (!proxy.AnswersLost() || !shown.isEmpty())
            return;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *wait = qobject_cast<TfrmPleaseWait *>(w);
            if (!wait || !wait->isVisible())
                continue;
            shown = wait->Text();
            cancelOffered = wait->fraButtons->btnCancel->isVisible();
            wait->grab().save(QDir::temp().filePath(QStringLiteral("restore-finishing.png")));
        }
    });
    timer.start(50);
    // A colleague at work, whom the window warns of; the window's own writes before the restore (its audit line)
    // go through.
    QSqlDatabase colleague = OpenSecondConnection();
    TAfterWarningDialogs script;
    // Armed only once the warning has been answered, so commits made earlier, such as that of the
    // audit line, are not the ones affected.
    script.AfterWarning = [&proxy] { proxy.LoseAnswersAfter("COMMIT"); };
    ScriptRestoreOf(script, "before.bak");
    auto dlg = NewDialog(&fAdmin);
    Box(*dlg, "chkRestore")->setChecked(true);
    ClickOK(*dlg);
    timer.stop();
    ASSERT_TRUE(proxy.AnswersLost()) << "the commit's answer was not lost";
    EXPECT_TRUE(shown.contains("finishing, which can no longer be cancelled")) << shown.toStdString();
    EXPECT_FALSE(cancelOffered);
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join("; ").toStdString();
    const auto boxes = script.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].Text, "Database restored from file\r\n" + QDir(fFolder).filePath("before.bak"));
    EXPECT_TRUE(dlg->DatabaseRestored());

    // Reads through a fresh connection, so the result does not depend on the one whose answer was
    // lost. 'Anatomy' is the backup's name for the bank, so the commit did take effect.
    QSqlDatabase newcomer = OpenSecondConnection();
    QSqlQuery name = ExecSql(newcomer, "SELECT [name] FROM [dbo].[banks] WHERE [filename] = 'ANAT'");
    ASSERT_TRUE(name.next());
    EXPECT_EQ(name.value(0).toString(), "Anatomy");
}

// Runs on PostgreSQL alone, since the embedded database has no server connection for a proxy to
// stand in.
INSTANTIATE_TEST_SUITE_P(MaintenanceServerTest, MaintenanceServerTest, ::testing::Values(TestBackend::PostgreSQL),
                         TestBackendName);

} // namespace
