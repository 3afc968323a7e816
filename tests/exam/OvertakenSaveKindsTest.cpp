// Categories, objectives, banks, user accounts and examination templates that two workstations load at once: the
// save of the one that saves second writes nothing and says who saved first and when; read again, it saves. On
// both backends, in one process and with two program processes.
#include "data/DbTransaction.h"
#include "data/RowVersion.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "exam/ExamTemplateStore.h"
#include "model/CategoryStore.h"
#include "model/Course.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsupport/EditedKinds.h"
#include "tests/model/exam/ExamModelTestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace
{

// The fixture adds nothing to ExamDbTest. Each test makes the rows it needs through the stores or
// with SQL, and the class name is what ties the cases to the instantiation on the last line.
class OvertakenSaveKinds : public ExamDbTest
{
};

// Gives the first column of every row as text, in the order the query returns them. A caller that
// compares the whole list needs an ORDER BY in its SQL, as the category check further down has.
QStringList Stored(const QString &sql, const QVariantList &values)
{
    QStringList rows;
    QSqlQuery q = ExecSqlValues(MainConnection(), sql, values);
    while (q.next())
        rows << q.value(0).toString();
    return rows;
}

QString StoredText(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = ExecSqlValues(MainConnection(), sql, values);
    return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

// Every call opens a new table on the objectives of BANKA, so it sees what is stored at that
// moment. The caller still has to place it, with First, Append or FindCourse, before it reads or
// writes a row.
std::unique_ptr<TovBankTable> ObjectiveTable()
{
    auto table = std::make_unique<TovBankTable>(QStringLiteral("BANKA"));
    table->SetTableName(QStringLiteral("objective"));
    table->Open();
    return table;
}

TEST_P(OvertakenSaveKinds, TheSecondSaveWritesNothingAndSaysWhoAndWhen)
{
    const QString templateUser = QStringLiteral("admin");
    // The fields are filled by position: a name for messages, a step that stores the object, a
    // step that reads it and returns a function saving it under a new description, and a step that
    // reads the stored text back. The returned function holds the object through a shared_ptr, so
    // it outlives the reading step and every call saves the same loaded object.
    const std::vector<TEditedKind> kinds = {
        {"category",
         [] { TCategoryStore(MainConnection()).InsertRoot(QStringLiteral("BANKA"), QStringLiteral("made")); },
         [] {
             std::shared_ptr<TCategory> root;
             for (auto &c : TCategoryStore(MainConnection()).Load(QStringLiteral("BANKA")))
                 if (c->Number() == 1)
                     root = std::move(c);
             // EXPECT and not ASSERT, because a fatal assertion can be used only in a function
             // that returns void, and this lambda returns the saver.
             EXPECT_TRUE(root);
             return [root](const QString &name) {
                 root->SetDescription(name);
                 // Commit comes after Write, so a Write that throws leaves by the exception and
                 // nothing is committed.
                 TTransaction writing(MainConnection());
                 TCategoryStore(MainConnection()).Write(*root);
                 writing.Commit();
             };
         },
         [] {
             return StoredText("SELECT [description] FROM [dbo].[cat] WHERE [bank] = ? AND [catnumber] = 1", {"BANKA"});
         }},
        {"objective",
         [] {
             TCourse course;
             course.SetBankName(QStringLiteral("BANKA"));
             course.SetName(QStringLiteral("made"));
             auto table = ObjectiveTable();
             table->Append();
             course.SaveToFile(table.get());
         },
         [] {
             auto course = std::make_shared<TCourse>();
             auto table = ObjectiveTable();
             table->First();
             course->LoadFromFile(table.get());
             // The tree saves through a table read afresh, as the objectives window does.
             return [course](const QString &name) {
                 course->SetName(name);
                 // This table is opened at the moment of saving, so it already holds the other
                 // user's row. A refusal can therefore rest only on what the course kept from its
                 // own load. FindCourse must come before Edit, since it puts the table on the row
                 // to change.
                 auto rows = ObjectiveTable();
                 ASSERT_TRUE(course->FindCourse(rows.get()));
                 rows->Edit();
                 course->SaveToFile(rows.get());
             };
         },
         [] { return StoredText("SELECT [description] FROM [dbo].[objective] WHERE [bank] = ?", {"BANKA"}); }},
        {"bank", [] {},
         [] {
             auto bank = std::make_shared<TCustomBank>();
             // The step before this one is empty: BANKA has to be there from the fixture, which
             // this load checks. Unlike an objective, the bank is later saved through the dataset
             // it hands out itself.
             EXPECT_TRUE(bank->LoadFromDatabase(MainConnection(), QStringLiteral("BANKA")));
             return [bank](const QString &name) {
                 bank->SetDescription(name);
                 bank->Dataset()->Edit();
                 bank->SaveToFile(bank->Dataset());
             };
         },
         [] { return StoredText("SELECT [description] FROM [dbo].[banks] WHERE [filename] = ?", {"BANKA"}); }},
        {"user",
         [] {
             TUser made;
             made.SetUserName(QStringLiteral("writer"));
             made.SetDescription(QStringLiteral("made"));
             made.SaveToDatabase(MainConnection(), &made);
         },
         [] {
             auto user = std::make_shared<TUser>();
             EXPECT_TRUE(user->LoadFromDatabase(MainConnection(), QStringLiteral("writer")));
             return [user](const QString &name) {
                 user->SetDescription(name);
                 user->SaveToDatabase(MainConnection(), user.get());
             };
         },
         [] { return StoredText("SELECT [description] FROM [dbo].[admin] WHERE [username] = ?", {"writer"}); }},
        {"template",
         [templateUser] {
             TTemplateSettings made;
             made.Keyword = QStringLiteral("made");
             TExamTemplateStore(QStringLiteral("BANKA"), templateUser).SaveSettings(QStringLiteral("Alpha"), made);
         },
         [templateUser] {
             const TExamTemplateStore store(QStringLiteral("BANKA"), templateUser);
             // LoadSettings fills the version through the pointer, and the saver hands it back
             // with each save, keeping the new one that SaveSettings returns. A refused save
             // throws before that assignment, so the version read stays as it was.
             auto version = std::make_shared<qint64>(-1);
             auto settings =
                 std::make_shared<TTemplateSettings>(store.LoadSettings(QStringLiteral("Alpha"), version.get()));
             return [store, version, settings](const QString &name) {
                 settings->Keyword = name;
                 *version = store.SaveSettings(QStringLiteral("Alpha"), *settings, *version);
             };
         },
         [templateUser] {
             return TExamTemplateStore(QStringLiteral("BANKA"), templateUser)
                 .LoadSettings(QStringLiteral("Alpha"))
                 .Keyword;
         }},
    };
    // The kinds run one after the other on one database. They can share it because each writes to
    // rows of its own, so what one leaves behind does not touch the next.
    for (const TEditedKind &kind : kinds)
        ExpectTheSecondSaveRefused(kind, Db(), [this] { return OpenSecondConnection(); });
}

// A template read while it was not stored yet is not saved over one that someone else stored meanwhile.
TEST_P(OvertakenSaveKinds, ATemplateStoredMeanwhileIsNotReplacedByOneReadBeforeIt)
{
    const TExamTemplateStore store(QStringLiteral("BANKA"), QStringLiteral("admin"));
    // Starts at 0 and not at -1, so that the check below proves LoadSettings wrote the -1 that
    // stands for "not stored".
    qint64 version = 0;
    TTemplateSettings mine = store.LoadSettings(QStringLiteral("Beta"), &version);
    EXPECT_EQ(version, -1);
    {
        // The template store takes no connection and no name of the person saving. While this
        // object lives, what is saved counts as alice's; the block ends before the test saves, so
        // that save is the first user's again.
        TOtherSession alice(OpenSecondConnection(), QStringLiteral("alice"));
        TTemplateSettings theirs;
        theirs.Keyword = QStringLiteral("theirs");
        TExamTemplateStore(QStringLiteral("BANKA"), QStringLiteral("admin"))
            .SaveSettings(QStringLiteral("Beta"), theirs);
    }
    mine.Keyword = QStringLiteral("mine");
    try {
        // The version is -1 here, which claims that nothing was stored when the settings were
        // read. Alice's template is there by now, so the claim no longer holds and the save must
        // throw.
        store.SaveSettings(QStringLiteral("Beta"), mine, version);
        ADD_FAILURE() << "a template stored meanwhile was replaced";
    } catch (const EChangedByOther &e) {
        EXPECT_EQ(e.Who(), QStringLiteral("alice"));
    }
    EXPECT_EQ(store.LoadSettings(QStringLiteral("Beta")).Keyword, QStringLiteral("theirs"));
}

// A preset is deleted only as it was read: one another user saved since stays theirs, whole, and the refusal names
// them; a preset they deleted already is gone as both wanted.
TEST_P(OvertakenSaveKinds, APresetChangedSinceItWasReadIsNotDeleted)
{
    const TExamTemplateStore store(QStringLiteral("BANKA"), QStringLiteral("admin"));
    store.SaveSettings(QStringLiteral("Gamma"), TTemplateSettings());
    qint64 version = -1;
    store.LoadSettings(QStringLiteral("Gamma"), &version);
    // Runs one action as alice and ends her session on return. The store is still that of user
    // admin, because the preset is admin's; the name in a refusal comes from the session that
    // wrote, not from the owner of the preset.
    const auto asAlice = [this](const std::function<void(const TExamTemplateStore &)> &act) {
        TOtherSession alice(OpenSecondConnection(), QStringLiteral("alice"));
        act(TExamTemplateStore(QStringLiteral("BANKA"), QStringLiteral("admin")));
    };
    asAlice([](const TExamTemplateStore &theirs) {
        TTemplateSettings changed;
        changed.Keyword = QStringLiteral("theirs");
        theirs.SaveSettings(QStringLiteral("Gamma"), changed);
    });
    try {
        store.DeletePreset(QStringLiteral("Gamma"), version);
        ADD_FAILURE() << "a preset changed since it was read was deleted";
    } catch (const EChangedByOther &e) {
        EXPECT_EQ(e.Who(), QStringLiteral("alice"));
    }
    ASSERT_TRUE(store.PresetExists(QStringLiteral("Gamma")));
    // This load does two jobs: it shows that alice's text survived, and it refreshes version. The
    // delete that follows goes through only because of that second effect.
    EXPECT_EQ(store.LoadSettings(QStringLiteral("Gamma"), &version).Keyword, QStringLiteral("theirs"));

    // Read again, it goes, every row of it.
    store.DeletePreset(QStringLiteral("Gamma"), version);
    EXPECT_FALSE(store.PresetExists(QStringLiteral("Gamma")));
    // Counts the rows of the section itself, so that a setting left behind would be found even if
    // PresetExists no longer reported the preset.
    EXPECT_EQ(StoredText("SELECT COUNT(*) FROM [dbo].[userconfig] WHERE [configsection] = ?", {"Template_Gamma"}),
              QStringLiteral("0"));

    store.SaveSettings(QStringLiteral("Gamma"), TTemplateSettings());
    // Gamma has been made anew, so its version is read again. The delete below then fails to find
    // a preset it had really read, which is a different case from passing -1.
    store.LoadSettings(QStringLiteral("Gamma"), &version);
    asAlice([](const TExamTemplateStore &theirs) { theirs.DeletePreset(QStringLiteral("Gamma")); });
    EXPECT_NO_THROW(store.DeletePreset(QStringLiteral("Gamma"), version));
    EXPECT_FALSE(store.PresetExists(QStringLiteral("Gamma")));

    // Read while it was not there, it is someone else's when it is there now.
    store.LoadSettings(QStringLiteral("Gamma"), &version);
    // Stops the test if the load did not reset version to -1: with a version left from an earlier
    // step, the refusal below would prove something else.
    ASSERT_EQ(version, -1);
    asAlice(
        [](const TExamTemplateStore &theirs) { theirs.SaveSettings(QStringLiteral("Gamma"), TTemplateSettings()); });
    // For a delete, -1 does not mean "whatever is there". It says the preset was absent when read,
    // so one that exists now is refused like any other change.
    EXPECT_THROW(store.DeletePreset(QStringLiteral("Gamma"), version), EChangedByOther);
    EXPECT_TRUE(store.PresetExists(QStringLiteral("Gamma")));
}

// A preset deleted and made again by another user starts its count again; once the counts line up, a window still
// holding the old one must neither save over nor delete the new one.
TEST_P(OvertakenSaveKinds, APresetDeletedAndMadeAgainIsNotTakenForTheOneRead)
{
    const TExamTemplateStore store(QStringLiteral("BANKA"), QStringLiteral("admin"));
    store.SaveSettings(QStringLiteral("Delta"), TTemplateSettings());
    qint64 version = -1;
    // These settings and this version belong to the first Delta, which has been saved once. They
    // are kept unchanged to the end of the test and play the part of the window that still holds
    // the old preset.
    TTemplateSettings mine = store.LoadSettings(QStringLiteral("Delta"), &version);
    TTemplateSettings theirs;
    theirs.Keyword = QStringLiteral("theirs");
    {
        TOtherSession alice(OpenSecondConnection(), QStringLiteral("alice"));
        const TExamTemplateStore other(QStringLiteral("BANKA"), QStringLiteral("admin"));
        qint64 before = -1;
        other.LoadSettings(QStringLiteral("Delta"), &before);
        other.DeletePreset(QStringLiteral("Delta"), before);
        // Saved without a version, as a new preset. This is the one save of the second Delta, so
        // its count stands at 1, just as the first had a single save before it was read.
        other.SaveSettings(QStringLiteral("Delta"), theirs);
    }
    // The counts now agree: the anchor row is all that tells the two presets apart.
    EXPECT_EQ(StoredText("SELECT [rowversion] FROM [dbo].[userconfig] WHERE [configsection] = ? AND [configkey] = ?",
                         {"Template_Delta", "New"}),
              QStringLiteral("1"));
    mine.Keyword = QStringLiteral("mine");
    // Both rounds use the same old version. The save does not assign its result to it, so the
    // delete starts from the same state as the save did.
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "delete");
        try {
            if (save)
                store.SaveSettings(QStringLiteral("Delta"), mine, version);
            else
                store.DeletePreset(QStringLiteral("Delta"), version);
            ADD_FAILURE() << "the preset made again was taken for the one read";
        } catch (const EChangedByOther &e) {
            EXPECT_EQ(e.Who(), QStringLiteral("alice"));
        }
        ASSERT_TRUE(store.PresetExists(QStringLiteral("Delta")));
        EXPECT_EQ(store.LoadSettings(QStringLiteral("Delta")).Keyword, QStringLiteral("theirs"));
    }
}

// The test reads these lines through a pipe, where the C library buffers output in blocks. Without
// the flush a line could stay in this process while both sides wait for each other.
void Say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Reads a workstation's lines until it says "done" or the deadline passes; a workstation still open then is
// named with what it had said, and stopped.
QStringList LinesUntilDone(QProcess &workstation, const QString &name, const QDeadlineTimer &deadline)
{
    QStringList lines;
    while (!deadline.hasExpired()) {
        // Takes all the lines that have already arrived before the process state is looked at, so
        // output written just before an exit is not lost.
        while (workstation.canReadLine()) {
            const QString line = QString::fromUtf8(workstation.readLine()).trimmed();
            if (line == QLatin1String("done"))
                return lines;
            lines << line;
        }
        if (workstation.state() == QProcess::NotRunning && !workstation.canReadLine()) {
            ADD_FAILURE() << name.toStdString() << " ended (exit code " << workstation.exitCode()
                          << ") before it was done, having said: " << lines.join(" | ").toStdString();
            return lines;
        }
        // Waits in slices of 200 ms, so the deadline and an early end of the process are noticed
        // soon. The call also lets QProcess take in output and state changes, as no event loop
        // runs here.
        workstation.waitForReadyRead(200);
    }
    ADD_FAILURE() << name.toStdString()
                  << " is still open at the deadline, waiting for \"done\" after: " << lines.join(" | ").toStdString();
    // A workstation that hangs is ended here, with up to five seconds to go. The caller gets the
    // lines said so far, and the failure is already recorded.
    workstation.kill();
    workstation.waitForFinished(5000);
    return lines;
}

} // namespace

// A workstation of its own: arguments are the database and the user. It reads bank BANKA's category tree, the
// bank's details and the template "Finals" of user admin, says "loaded", and on a line from the test saves all
// three as their windows do, each named after the user: the tree in one transaction, the details, the template
// over the version it read. It says "saved <kind>", "refused <kind>\t<who>\t<when, ISO>\t<what was refused>" or
// "failed <kind>\t<message>" for each, then "done".
TH_TEST_CHILD(EditedObjectsWorkstation)
{
    try {
        AttachChildDatabase(arguments);
        Defaults->SetConnectionName(MainConnection().connectionName());
        // The database arguments take positions 0 and 1, and the test appends the user after them.
        // A missing argument gives an empty string, not an error.
        const QString user = arguments.value(2);
        Defaults->SetCurrentUser(user, false);
        const QString bank = QStringLiteral("BANKA");
        auto categories = TCategoryStore(MainConnection()).Load(bank);
        TCustomBank details;
        if (!details.LoadFromDatabase(MainConnection(), bank))
            throw EDatabaseError(QStringLiteral("bank BANKA could not be read"));
        const TExamTemplateStore templates(bank, QStringLiteral("admin"));
        qint64 version = -1;
        TTemplateSettings settings = templates.LoadSettings(QStringLiteral("Finals"), &version);
        // All three objects are in memory by now. The test waits for this line from both
        // workstations before it lets either of them save.
        Say(QStringLiteral("loaded"));
        // Eight characters hold "save", its line end and the closing zero. If the test goes away,
        // fgets meets the end of input and the process leaves with code 2, having saved nothing.
        char go[8];
        if (!std::fgets(go, sizeof go, stdin))
            return 2;

        // Each save is caught on its own, so a refusal of one does not keep the others from being
        // tried. Handlers are tried in order: EChangedByOther has to stand first, or a refusal
        // would be reported as "failed".
        const auto attempt = [](const QString &kind, const std::function<void()> &save) {
            try {
                save();
                Say(QStringLiteral("saved ") + kind);
            } catch (const EChangedByOther &e) {
                // Passing the four texts to one arg call replaces all the places in a single pass,
                // so a percent sign and digit inside a name or message is not taken for a place.
                Say(QStringLiteral("refused %1\t%2\t%3\t%4")
                        .arg(kind, e.Who(), e.When().toString(Qt::ISODate), QString::fromUtf8(e.what())));
            } catch (const std::exception &e) {
                Say(QStringLiteral("failed %1\t%2").arg(kind, QString::fromUtf8(e.what()).simplified()));
            }
        };
        attempt(QStringLiteral("categories"), [&] {
            TTransaction writing(MainConnection());
            // The first refused Write leaves the loop and skips the Commit, so the whole tree
            // gives one "refused" line, however many nodes it has. For anna, category 2 becomes
            // "anna 2".
            for (auto &c : categories) {
                c->SetDescription(QStringLiteral("%1 %2").arg(user).arg(c->Number()));
                TCategoryStore(MainConnection()).Write(*c);
            }
            writing.Commit();
        });
        attempt(QStringLiteral("bank"), [&] {
            details.SetDescription(user);
            details.Dataset()->Edit();
            details.SaveToFile(details.Dataset());
        });
        attempt(QStringLiteral("template"), [&] {
            settings.Keyword = user;
            version = templates.SaveSettings(QStringLiteral("Finals"), settings, version);
        });
        Say(QStringLiteral("done"));
        return 0;
    } catch (const std::exception &e) {
        // Written to stderr, to keep it apart from the lines of the exchange. Exit code 1 marks an
        // exception outside the three saves, such as a load that failed.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

// Two program processes, each with its own home and session, load the same category tree, bank details and
// template; anna saves, then ben: each of ben's saves is refused with anna's name and the moment she saved, and
// everything anna saved is what is stored. The whole run is bounded well within a minute.
TEST_P(OvertakenSaveKinds, OfTwoProgramsThatLoadedTheSameObjectsTheSecondToSaveIsRefusedEachTime)
{
    TCategoryStore(MainConnection()).InsertRoot(QStringLiteral("BANKA"), QStringLiteral("made"));
    // Categories 2 and 3 become children of the root, number 1. The tree has three nodes then,
    // which is why three texts are expected at the end.
    Sql("INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], [description], [status]) "
        "VALUES ('BANKA', 2, 1, 1, 1, 'made', 1), ('BANKA', 3, 1, 2, 1, 'made', 1)");
    TTemplateSettings made;
    made.Keyword = QStringLiteral("made");
    TExamTemplateStore(QStringLiteral("BANKA"), QStringLiteral("admin")).SaveSettings(QStringLiteral("Finals"), made);

    const QDeadlineTimer deadline(50000);
    // Declared before the workstations and therefore destroyed after them: a process still running
    // is ended by its QProcess before its home folder is removed.
    QTemporaryDir homes;
    ASSERT_TRUE(homes.isValid());
    const QStringList users = {QStringLiteral("anna"), QStringLiteral("ben")};
    std::vector<std::unique_ptr<QProcess>> workstations;
    for (const QString &user : users) {
        ASSERT_TRUE(QDir(homes.path()).mkpath(user));
        // Each workstation gets a home of its own. XDG_CONFIG_HOME has to go as well, since it
        // takes precedence over HOME for settings and would make both programs share one folder.
        const QStringList ownHome = {QStringLiteral("env"), QStringLiteral("-u"), QStringLiteral("XDG_CONFIG_HOME"),
                                     QStringLiteral("HOME=") + homes.filePath(user)};
        workstations.push_back(
            testsupport::StartTestChild("EditedObjectsWorkstation", ChildDatabaseArguments() << user, ownHome));
        ASSERT_TRUE(workstations.back()) << user.toStdString() << " did not start";
    }
    // Both must have loaded before anyone saves. If ben loaded after anna's save, he would hold
    // her version and his saves would rightly go in. When a process ends or the deadline passes,
    // readLine gives no "loaded" and the assertion names the user.
    for (size_t i = 0; i < workstations.size(); ++i) {
        while (!workstations[i]->canReadLine() && workstations[i]->state() == QProcess::Running &&
               !deadline.hasExpired())
            workstations[i]->waitForReadyRead(200);
        ASSERT_EQ(QString::fromUtf8(workstations[i]->readLine()).trimmed(), QStringLiteral("loaded"))
            << users[i].toStdString() << " did not load by the deadline";
    }
    const QDateTime annaSaving = QDateTime::currentDateTime();
    QList<QStringList> said;
    // One after the other: anna has said "done" before ben gets his line, so who is first does not
    // depend on timing. The order comes from the list of users.
    for (size_t i = 0; i < workstations.size(); ++i) {
        workstations[i]->write("save\n");
        workstations[i]->waitForBytesWritten(5000);
        said << LinesUntilDone(*workstations[i], users[i], deadline);
    }
    EXPECT_EQ(said[0], (QStringList{"saved categories", "saved bank", "saved template"}));
    ASSERT_EQ(said[1].size(), 3) << said[1].join(" | ").toStdString();
    const QStringList kinds = {"categories", "bank", "template"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(kinds[k].toStdString());
        // The second line, for example, splits into "refused bank", "anna", the moment and the
        // message. The size is asserted first because the fields are then taken by index.
        const QStringList fields = said[1][k].split('\t');
        ASSERT_EQ(fields.size(), 4) << said[1][k].toStdString();
        EXPECT_EQ(fields[0], "refused " + kinds[k]);
        EXPECT_EQ(fields[1], "anna");
        const QDateTime when = QDateTime::fromString(fields[2], Qt::ISODate);
        ASSERT_TRUE(when.isValid()) << fields[2].toStdString();
        // The text form carries whole seconds, and the moment need not fall exactly on the test's
        // own reading of the clock. A minute either way allows for that and still rules out an
        // unrelated time.
        EXPECT_LE(std::abs(annaSaving.secsTo(when)), 60);
        EXPECT_TRUE(fields[3].contains("anna on ")) << fields[3].toStdString();
    }
    // The remaining time is 0 once the deadline has passed; each process still gets at least a
    // second to end.
    for (auto &w : workstations)
        EXPECT_TRUE(w->waitForFinished(std::max<qint64>(deadline.remainingTime(), 1000)));
    EXPECT_EQ(workstations[1]->exitCode(), 0);

    EXPECT_EQ(Stored("SELECT [description] FROM [dbo].[cat] WHERE [bank] = ? ORDER BY [catnumber]", {"BANKA"}),
              (QStringList{"anna 1", "anna 2", "anna 3"}));
    EXPECT_EQ(Stored("SELECT [description] FROM [dbo].[banks] WHERE [filename] = ?", {"BANKA"}), QStringList{"anna"});
    EXPECT_EQ(TExamTemplateStore(QStringLiteral("BANKA"), QStringLiteral("admin"))
                  .LoadSettings(QStringLiteral("Finals"))
                  .Keyword,
              QStringLiteral("anna"));
}

// The TEST_P cases are patterns without parameters until this line supplies them.
TH_INSTANTIATE_DB_TEST(OvertakenSaveKinds);
