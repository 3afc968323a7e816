// The manifest windows' work: adding examinations with their refusals, the numbers the add dialog names, the
// bundle for the delivery product read from outside with unzip, and the manifest view's order saved on OK.
#include "exam/ManifestChild.h"
#include "bankui/HigherWindows.h"
#include "exam/ExamAdd.h"
#include "exam/ManifestEdit.h"
#include "exam/ManifestView.h"
#include "model/exam/Manifest.h"
#include "shell/OvdButtons.h"
#include "shell/ScriptedDialogService.h"
#include "tests/common/TestSupport.h"
#include "tests/exam/ExamTestSupport.h"
#include "util/DateTime.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace
{

// Waits up to 30 seconds and returns standard output only, so what the tool writes to its error
// channel does not reach the comparisons. A crash is reported as -999.
QByteArray Tool(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -999;
    return p.readAllStandardOutput();
}

// The entry names of a zip in stored order, read by unzip.
QStringList ZipEntries(const QString &zip)
{
    // With -Z1 unzip prints one bare entry name on each line. The empty piece after the last line
    // end is skipped, and trimming drops a carriage return if there is one.
    QStringList names = QString::fromUtf8(Tool("unzip", {"-Z1", zip})).split(u'\n', Qt::SkipEmptyParts);
    for (QString &n : names)
        n = n.trimmed();
    return names;
}

// Writes "EXM <number>" where the exchange library would write the exchange file, or fails as asked.
class TFakeExchange : public THigherWindows
{
public:
    // Only the manifest export is offered, so code that asks for another of these windows is told
    // it is missing.
    bool Available(THigherWindow window) const override { return window == hwManifestExport; }
    bool WriteManifestExchangeFile(QWidget *, int examNo, TQuestionStyle, const QString &path, QString &error) override
    {
        if (examNo == FailOn) {
            error = QStringLiteral("Question 3 of Exam %1 is missing.").arg(examNo);
            return false;
        }
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(QByteArrayLiteral("EXM ") + QByteArray::number(examNo));
        return true;
    }
    // The exam number whose exchange file fails. 0 fails none, because the tests number their
    // examinations from 3.
    int FailOn = 0;
};

// A picture of the window for a person to look at, when the run asks for them.
void Shot(QWidget &w, const char *name)
{
    if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
        w.grab().save(dir + "/" + QLatin1String(name) + ".png");
}

class ManifestWindows : public ExamDbTest
{
protected:
    void SetUp() override
    {
        ExamDbTest::SetUp();
        if (!fSettings)
            return;
        Defaults->ManifestLabel = QStringLiteral("Manifest");
    }
    // A stored examination, locked or not, with one question placed.
    void LockedExam(int examNo, bool locked = true, TQuestionStyle style = qsSingleCA, const QString &name = {})
    {
        // The question number is 100 plus the exam number, so examinations in one test do not
        // share a question: exam 3 gets question 103. Status and name are updated in the row after
        // the model has stored it, so the code under test has to read them from the database.
        auto exam = StoreExam(examNo, style);
        auto q = StoreQuestion(qsSingleCA, 100 + examNo, 4);
        Place(*exam, *q, 1);
        Sql("UPDATE [dbo].[exams] SET [status] = ?, [examname] = ? WHERE [examno] = ?",
            {int(locked ? esActive : esInactive), name.isEmpty() ? QStringLiteral("Finals %1").arg(examNo) : name,
             examNo});
    }
    std::unique_ptr<TManifest> NewManifest(const QString &name = QStringLiteral("Summer"))
    {
        // The manifest is saved before it is returned because the tests look up its stored rows by
        // ManifestNo. It starts with no examinations, and ExamsRead is set by hand to mark that
        // list as already read.
        auto m = std::make_unique<TManifest>(Db());
        m->ManifestName = name;
        m->ExamDate = EncodeDate(2027, 6, 14);
        m->ExamsRead = true;
        m->SaveToFile(true, true);
        return m;
    }
    TScriptedDialogService fDialogs;
};

TEST_P(ManifestWindows, AddingRefusesWhatIsNotLockedAlreadyInOrMissingAndSavesTheRest)
{
    LockedExam(3);
    LockedExam(4, false);
    LockedExam(5);
    auto m = NewManifest();
    // One refusal does not stop the rest: 3 goes in, 4 is not locked, the second 3 is a duplicate
    // of the one just added, 6 has no row, and 5 still goes in.
    const TManifestAddResult result = AddExamsToManifest(*m, {3, 4, 3, 6, 5});
    EXPECT_EQ(result.Added, QList<int>({3, 5}));
    EXPECT_EQ(result.Refused, QStringList({"Exam number 4 cannot be added to Manifest.\nIt is not locked.",
                                           "Exam number 3 already in Manifest", "Exam number 6 does not exist."}));
    // Each row reads as exam number, colon, position. Refused numbers use up no position, so 5
    // follows 3 directly at 2. With one question placed in each examination the total is 2.
    EXPECT_EQ(ManifestExamRows(m->ManifestNo), QStringList({"3:1", "5:2"}));
    EXPECT_EQ(m->NoOfQuestions, 2);

    // A manifest listed by the pane holds only its header; the check still sees what is stored.
    auto listed = TManifest::ListManifests(Db());
    ASSERT_EQ(listed.size(), 1u);
    const TManifestAddResult again = AddExamsToManifest(*listed[0], {5});
    EXPECT_TRUE(again.Added.isEmpty());
    EXPECT_EQ(again.Refused, QStringList({"Exam number 5 already in Manifest"}));
    EXPECT_EQ(ManifestExamRows(m->ManifestNo), QStringList({"3:1", "5:2"}));
}

TEST(ManifestAddDialog, NumbersComeFromLinesOrARange)
{
    // Blank lines and text are dropped, spaces and carriage returns around a number are ignored,
    // and 99999999999 is left out because it does not fit a 32-bit int. The typed order is kept,
    // so 3 comes last.
    EXPECT_EQ(ExamNumbersFromLines("12\n\nabc\r\n 7 \n99999999999\n3"), QList<int>({12, 7, 3}));
    struct Case {
        const char *first, *last;
        QList<int> numbers;
    };
    // Both ends belong to the range, so 8 to 8 gives one number. A reversed range, text or an
    // empty end gives an empty list rather than an error.
    const Case cases[] = {{"3", "5", {3, 4, 5}}, {"5", "3", {}}, {"x", "5", {}}, {"4", "", {}}, {"8", "8", {8}}};
    for (const Case &c : cases)
        EXPECT_EQ(ExamNumbersFromRange(c.first, c.last), c.numbers) << c.first << ".." << c.last;
}

TEST_P(ManifestWindows, TheBundleHoldsTheExchangeFilesThenTheListAndTheIniAndLeavesTheFolderAlone)
{
    LockedExam(3, true, qsSingleCA, QStringLiteral("Prüfung 3"));
    LockedExam(5, true, qsExtended);
    auto m = NewManifest();
    // Added in the order 5, 3 so that the bundle can be seen to follow the manifest's order and
    // not the exam numbers.
    AddExamsToManifest(*m, {5, 3});
    TFakeExchange exchange;
    THigherWindowsScope scope(exchange);
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    // The user's own files of those names stay as they are.
    for (const char *name : {"manifest.txt", "finals-photos.jpg"}) {
        QFile f(folder + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    QString error;
    ASSERT_TRUE(ExportManifestBundle(nullptr, *m, folder + "Summer.mft", error)) << error.toStdString();
    EXPECT_EQ(ZipEntries(folder + "Summer.mft"),
              QStringList({"Finals 5.exm", "Prüfung 3.exm", "manifest.txt", "manifest.ini"}));
    EXPECT_EQ(Tool("unzip", {"-p", folder + "Summer.mft", "Finals 5.exm"}), "EXM 5");
    // The list holds ü as the single byte FC, while the entry name above is read as UTF-8. The
    // literal is broken after \xFC because the f of "fung" would otherwise be taken as another hex
    // digit.
    EXPECT_EQ(Tool("unzip", {"-p", folder + "Summer.mft", "manifest.txt"}), QByteArray("Finals 5.exm\r\nPr\xFC"
                                                                                       "fung 3.exm\r\n"));
    EXPECT_EQ(Tool("unzip", {"-p", folder + "Summer.mft", "manifest.ini"}),
              QByteArray("[Manifest]\r\nNumber=1\r\nName=Summer\r\nDate=14/06/2027\r\n"));
    // Hidden files and folders are listed too, so a working file or folder left behind by the
    // export would show up here.
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, QStringList({"Summer.mft", "finals-photos.jpg", "manifest.txt"}));
    QFile mine(folder + "manifest.txt");
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), "mine");
}

TEST_P(ManifestWindows, ABundleThatCannotBeMadeLeavesNothingAndTheOldFileWhole)
{
    // The slash is dropped to make a file name, so "Cardio/Resp" and "CardioResp" both become
    // CardioResp.exm and collide.
    LockedExam(3, true, qsSingleCA, QStringLiteral("Cardio/Resp"));
    LockedExam(4, true, qsSingleCA, QStringLiteral("CardioResp"));
    LockedExam(5);
    LockedExam(6, true, qsOSCE);
    TFakeExchange exchange;
    THigherWindowsScope scope(exchange);
    QTemporaryDir dir;
    const QString target = dir.path() + "/Summer.mft";
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old bundle");
    }
    struct Case {
        QList<int> exams;
        int failOn;
        QString error;
    };
    // The first two cases are refused for what the manifest holds: a name clash, then an OSCE
    // examination beside a single-answer one. In the third the exchange file of exam 5 fails after
    // exam 3 has been written, so work already done has to be cleared away too.
    const Case cases[] = {
        {{3, 4}, 0, "Cannot export Manifest to Ferncast.\nTwo Exams would have the same file name \"CardioResp.exm\"."},
        {{5, 6}, 0, "Cannot export Manifest to Ferncast.\nThe Exams are not of the correct type."},
        {{3, 5}, 5, "Question 3 of Exam 5 is missing."},
    };
    for (const Case &c : cases) {
        auto m = NewManifest(QStringLiteral("Case %1").arg(c.exams.first()));
        AddExamsToManifest(*m, c.exams);
        exchange.FailOn = c.failOn;
        QString error;
        EXPECT_FALSE(ExportManifestBundle(nullptr, *m, target, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
                  QStringList({"Summer.mft"}));
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "old bundle");
    }
    // On a full disk the list files cannot be written whole: that is said and nothing is left.
    LockedExam(7, true, qsSingleCA, QStringLiteral("Finals"));
    auto m = NewManifest(QStringLiteral("Full"));
    AddExamsToManifest(*m, {7});
    exchange.FailOn = 0;
    QString error;
    bool made = true;
    {
        // The text list would be "Finals.exm" and a line end, 12 bytes, and the ini is longer,
        // since its first line alone takes 12. The check below accepts either file name. The block
        // ends the limit before the results are examined.
        const testsupport::TFileSizeLimit full(12);
        ASSERT_TRUE(full.Active());
        made = ExportManifestBundle(nullptr, *m, target, error);
    }
    EXPECT_FALSE(made);
    EXPECT_TRUE(error.startsWith("Cannot create file ") && error.contains("/manifest.")) << error.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList({"Summer.mft"}));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old bundle");
}

TEST_P(ManifestWindows, TheViewRemovesAndMovesAndOKRewritesTheOrder)
{
    for (int n : {3, 4, 5})
        LockedExam(n);
    auto m = NewManifest();
    AddExamsToManifest(*m, {3, 4, 5});
    TfrmManifestView view;
    view.SetManifest(m.get());
    view.show();
    Shot(view, "manifest-view");
    ASSERT_EQ(view.lvExams->topLevelItemCount(), 3);
    EXPECT_EQ(view.lvExams->headerItem()->text(1), "Exam No.");
    EXPECT_FALSE(view.actUp->isEnabled());
    // The last row cannot move down. Moving it up turns 3, 4, 5 into 3, 5, 4, and the selection
    // stays with the moved examination, so a further move would act on 5 again.
    view.lvExams->setCurrentItem(view.lvExams->topLevelItem(2));
    EXPECT_FALSE(view.actDown->isEnabled());
    view.actUp->trigger();
    EXPECT_EQ(view.lvExams->currentItem()->text(1), "5");
    view.lvExams->setCurrentItem(view.lvExams->topLevelItem(0));
    view.actRemove->trigger();
    ASSERT_EQ(view.lvExams->topLevelItemCount(), 2);
    // Column 0 is the position, counted afresh after the removal: 5 was second and now shows 1.
    EXPECT_EQ(view.lvExams->topLevelItem(0)->text(0), "1");
    EXPECT_EQ(view.lvExams->topLevelItem(0)->text(1), "5");
    // Nothing is stored before OK.
    EXPECT_EQ(ManifestExamRows(m->ManifestNo), QStringList({"3:1", "4:2", "5:3"}));
    // OK replaces the stored rows as a whole: 3 is gone, 5 and 4 get positions 1 and 2, and the
    // question total drops to 2.
    view.fraButtons->btnOK->click();
    EXPECT_EQ(ManifestExamRows(m->ManifestNo), QStringList({"5:1", "4:2"}));
    EXPECT_EQ(m->NoOfQuestions, 2);
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

// A range with nothing in it adds nothing and says so, rather than announcing additions.
TEST_P(ManifestWindows, AnEmptyRangeSaysThatNothingWasAdded)
{
    LockedExam(3);
    auto m = NewManifest();
    TfrmManifestView view;
    view.SetManifest(m.get());
    view.show();
    // The script and the message answer are set up before actAdd is triggered, because the dialog
    // opens and closes within that call. The cast is unchecked, so the first dialog to open has to
    // be TfrmAddExam.
    fDialogs.DriveDialog([](QDialog &d) {
        auto &add = static_cast<TfrmAddExam &>(d);
        add.rbRange->setChecked(true);
        add.edtFirst->setText("5");
        add.edtLast->setText("3");
        add.fraButtons->btnOK->click();
    });
    fDialogs.AnswerMessage(mrOK);
    view.actAdd->trigger();
    const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    // Stops the test here if the count is wrong, since the next line reads the first message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, QStringLiteral("No Exams were added to the Manifest."));
    EXPECT_EQ(view.lvExams->topLevelItemCount(), 0);
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

TEST(ManifestDialogs, TheDetailsAndAddDialogsTakeTheirCaptionsFromTheLabels)
{
    TScopedTestSettings settings{QString()};
    Defaults->ExamLabel = QStringLiteral("Exam");
    Defaults->ManifestLabel = QStringLiteral("Manifest");
    // No database is needed: the manifest gets an invalid connection and the fields the dialog
    // shows are filled in by hand.
    TManifest manifest{QSqlDatabase()};
    manifest.ManifestNo = 4;
    manifest.ManifestName = QStringLiteral("June delivery");
    manifest.Creator = QStringLiteral("Ada Admin");
    manifest.CreateDate = EncodeDate(2027, 5, 2);
    TfrmManifestEdit edit;
    edit.SetManifest(&manifest);
    edit.show();
    Shot(edit, "manifest-edit");
    EXPECT_EQ(edit.windowTitle(), "Edit Manifest Details");
    EXPECT_EQ(edit.lblCreated->text(), "Manifest created by Ada Admin on 2 May 2027");
    EXPECT_TRUE(edit.edtNumber->isReadOnly());
    TfrmAddExam add;
    add.show();
    Shot(add, "manifest-add");
    EXPECT_EQ(add.rbNumbers->text(), "Exam Numbers");
    EXPECT_TRUE(add.memNumbers->isEnabled());
    // The two radio buttons switch their own inputs, so choosing the range disables the number
    // list and enables the range fields.
    add.rbRange->setChecked(true);
    EXPECT_FALSE(add.memNumbers->isEnabled());
    EXPECT_TRUE(add.edtFirst->isEnabled());
}

} // namespace

// The TEST_P cases run only through this instantiation. The two plain TEST cases do not depend on
// it.
TH_INSTANTIATE_DB_TEST(ManifestWindows);
