// Printing from the question editor through its window: the print-options dialog driven by object names, the
// output read back from outside (the RTF through the program's RTF reader, the PDF the preview saves through
// pdftotext, the HTML page and its pictures, the CSV files by their bytes), and the edited question unchanged.
#include "bankui/QuestionPrint.h"
#include "data/SqlDialect.h"
#include "document/OvRichEdit.h"
#include "document/PrintOptions.h"
#include "document/PrinterRegistry.h"
#include "document/QuestionExport.h"
#include "document/QuestionReport.h"
#include "document/RichEditPreview.h"
#include "model/MTFQuestion.h"
#include "model/SCAQuestion.h"
#include "richtext/RichDocument.h"
#include "shell/PleaseWait.h"
#include "shell/ScriptedDialogService.h"
#include "tests/bankui/EditorTestSupport.h"
#include "tests/bankui/QuestionPrintTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/document/CupsTestServer.h"
#include "tests/document/PrintTestSupport.h"
#include "tests/shell/ShellTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{

using printui::Click;
using printui::RtfText;

// The print-options dialog set to a file output of a type (rbFileRTF, rbFileHTML, rbFileCSV) and OK.
std::function<void(QDialog &)> FileOutput(const char *type, const QString &file, bool linked = false)
{
    // The values are copied into the handler because it runs later, when the dialog opens. The
    // type is kept as a bare pointer, which suits the string literals passed in.
    return [type, file, linked](QDialog &form) {
        Click(form, "rbFile");
        Click(form, type);
        form.findChild<QLineEdit *>(QStringLiteral("edtFileName"))->setText(file);
        if (linked) {
            auto &options = static_cast<TfrmPrintOptions &>(form);
            QCheckBox *box = options.Check(QStringLiteral("chkIncludeLinked"));
            // A click toggles the box, so it is made only when the box is clear; clicking a ticked
            // one would switch the option off. A dialog that lacks the box is left as it is.
            if (box && !box->isChecked())
                box->click();
            if (QCheckBox *newPage = options.Check(QStringLiteral("chkQnNewPage")); newPage && !newPage->isChecked())
                newPage->click();
        }
        Click(form, "btnOK");
    };
}

// The stem combines a picture with the words "Stem with a picture", which the tests can search for
// in the output.
QByteArray PngPict()
{
    return printtest::PictureRtf("Stem with a picture");
}

// Sets up printing around an editor form: report, export and preview are installed, and the
// outputs go to temporary folders that vanish with the fixture.
class EditorPrint : public EditorFormTest
{
protected:
    void SetUp() override
    {
        EditorFormTest::SetUp();
        if (IsSkipped())
            return;
        InstallQuestionReport();
        InstallQuestionExport();
        InstallRichEditPrinting();
        // The preview gets a folder of its own. Its working files would otherwise turn up in fDir,
        // where the tests look for leftovers.
        TOvRichEditPreview::SetTempFolder(fPreviewDir.path());
        // File names without a folder and the preview's PDF are expected in this folder.
        Defaults->SetExportFolder(fDir.path());
        fUser.SetUserName(QStringLiteral("writer"));
    }
    // A stored question of the style with its link to question 2 (stored as a single correct answer).
    std::unique_ptr<TQuestion> Stored(TQuestionStyle style, int number)
    {
        auto q = MakeEditorQuestion(style, number);
        // Whatever links the ready-made question has are dropped, so that question 2 is the only
        // one. It is merely named here; a test that wants it in the bank calls StoreLinked as
        // well.
        q->Linked().Clear();
        q->Linked().Add(QStringLiteral("2"));
        InsertQuestion(*q);
        // The question is read back and not returned as built, so a test starts from what the
        // database holds.
        return LoadQuestion(QStringLiteral("BANKA"), number);
    }
    void StoreLinked()
    {
        auto linked = MakeEditorQuestion(qsSingleCA, 2);
        // The linked question has no links of its own, so a report with linked questions consists
        // of exactly two.
        linked->Linked().Clear();
        linked->SetTitle(QStringLiteral("The linked one"));
        linked->Text(0)->SetText(Rtf(QStringLiteral("Linked stem")));
        InsertQuestion(*linked);
    }
    QString File(const QString &name) const { return fDir.filePath(name); }

    QTemporaryDir fDir;
    QTemporaryDir fPreviewDir;
};

// Each style gets its own question number and file, counted up from 10, so the outputs of the
// rounds lie side by side and do not overwrite each other.
TEST_P(EditorPrint, EveryStyleToRtfWithItsPaperAndTheQuestionUnchanged)
{
    int number = 10;
    for (TQuestionStyle style : EditedStyles()) {
        SCOPED_TRACE(QuestionStyleNames[style].toStdString());
        auto q = Stored(style, number);
        auto form = Open(*q);
        TQuestion before;
        // A copy from before the print, to compare the edited question with afterwards.
        before.Assign(q.get());
        const QString file = File(QStringLiteral("q%1.rtf").arg(number));
        TScriptedDialogService dialogs;
        // The export ends by asking whether to open the document. No is the answer, so no other
        // program is started.
        dialogs.DriveDialog(FileOutput("rbFileRTF", file)).AnswerMessage(mrNo);
        form->findChild<QAction *>(QStringLiteral("actPrint"))->trigger();
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
        ASSERT_TRUE(QFile::exists(file));
        const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Text, QStringLiteral("Export complete.\r\n\r\n") + file +
                                        QStringLiteral("\r\n\r\nWould you like to open this document?"));
        QFile raw(file);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        EXPECT_TRUE(bytes.contains("\\psz9")) << "paper code in the file";
        // RTF measures in twips, 1440 to the inch: 11907 by 16840 is A4 in portrait, and the
        // margins of 1800 are 1.25 inches.
        EXPECT_TRUE(bytes.contains("\\paperw11907\\paperh16840\\margl1800\\margr1800")) << "A4 and the margins";
        EXPECT_TRUE(RtfText(file).contains(QStringLiteral("Stem of sheet 0")));
        // Only folders are listed, hidden ones too, because the finished files of earlier rounds
        // are still there and are meant to be.
        EXPECT_TRUE(QDir(fDir.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
            << "no staging folder is left";
        // The bank's defaults fill unset scores in the report only; the edited question keeps its own.
        for (int t = 0; t < int(q->Texts().size()); ++t) {
            // Sheets of other styles fail the cast and are passed over.
            if (auto *sca = dynamic_cast<TSCAQuestion *>(q->Text(t))) {
                // An unset score is held as NaN. NaN equals nothing, not even itself, so it has to
                // be asked for with isnan.
                EXPECT_TRUE(std::isnan(sca->Correct()));
            }
        }
        EXPECT_EQ(q->Title(), before.Title());
        ++number;
    }
}

// The report of a question with linked ones shows its progress with Cancel; cancelled, it writes nothing and the
// file that was there stays as it was.
TEST_P(EditorPrint, ALinkedReportCancelledLeavesTheOldFileWhole)
{
    StoreLinked();
    auto q = Stored(qsSingleCA, 21);
    auto form = Open(*q);
    const QString file = File(QStringLiteral("kept.rtf"));
    {
        // A file with known content is there beforehand; only against it can the test see that the
        // cancelled report replaced nothing.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old report");
    }
    QTimer cancel;
    int cancelled = 0;
    // Looks through the top-level windows for a visible progress window and presses its Cancel.
    // One that has been cancelled already is passed over, so the counter goes up once per window.
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *wait = qobject_cast<TfrmPleaseWait *>(w); wait && wait->isVisible() && !wait->Cancelled()) {
                wait->btnCancelClick();
                ++cancelled;
            }
    });
    // An interval of 0 fires each time the event queue is worked off. The timer has to run before
    // the action is triggered, because trigger() comes back only when the print is over.
    cancel.start(0);
    TScriptedDialogService dialogs;
    // No answer for a message is provided, because a cancelled report must not announce anything.
    dialogs.DriveDialog(FileOutput("rbFileRTF", file, true));
    form->findChild<QAction *>(QStringLiteral("actPrint"))->trigger();
    cancel.stop();
    // Proves that the progress window appeared and was cancelled. Without it the unchanged file
    // could also mean that the print never began.
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    EXPECT_TRUE(dialogs.RequestsOf(TScriptedDialogService::TKind::Message).empty()) << "no export message";
    // The progress window is the one modeless window the report asked for.
    ASSERT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Modeless).size(), 1u);
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the old report"));
    EXPECT_TRUE(QDir(fDir.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "no staging folder is left";
}

TEST_P(EditorPrint, LinkedQuestionsFollowOnANewPageAndCsvIsOneFilePerStyle)
{
    StoreLinked();
    // Question 20 is a true-false question and its link leads to a single-answer one, so the two
    // belong to different styles. The CSV part below depends on that.
    auto q = Stored(qsMultipleTF, 20);
    auto form = Open(*q);
    {
        const QString file = File(QStringLiteral("linked.rtf"));
        TScriptedDialogService dialogs;
        dialogs.DriveDialog(FileOutput("rbFileRTF", file, true)).AnswerMessage(mrNo);
        form->findChild<QAction *>(QStringLiteral("actPrint"))->trigger();
        QFile raw(file);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        // The stem of the main question has to come before the page break and the linked stem
        // after it, which shows both the order and the new page.
        const qsizetype page = bytes.indexOf("\\page");
        ASSERT_GE(page, 0) << "a page break between the questions";
        EXPECT_LT(bytes.indexOf("Stem of sheet 0"), page);
        EXPECT_GT(bytes.indexOf("Linked stem"), page);
    }
    {
        // Two styles: one file per style, named from the chosen name; "/" in a style name never makes a folder.
        const QString file = File(QStringLiteral("rows.csv"));
        // Records what would be opened, so that answering Yes below starts no real program.
        shelltest::TRecordingLauncher launcher;
        TScriptedDialogService dialogs;
        dialogs.DriveDialog(FileOutput("rbFileCSV", file, true)).AnswerMessage(mrYes);
        form->findChild<QAction *>(QStringLiteral("actPrint"))->trigger();
        const QString mtf = File(QStringLiteral("rows Multiple True-False.csv"));
        const QString sca = File(QStringLiteral("rows Single Correct Answer.csv"));
        EXPECT_FALSE(QFile::exists(file));
        ASSERT_TRUE(QFile::exists(mtf));
        ASSERT_TRUE(QFile::exists(sca));
        // The single-answer file is named first, although the printed question is the true-false
        // one. Only this first file is opened.
        EXPECT_EQ(dialogs.Last().Text, QStringLiteral("Export complete.\r\n\r\n") + sca + QStringLiteral("\r\n") + mtf +
                                           QStringLiteral("\r\n\r\n\r\nWould you like to open this document?"));
        EXPECT_EQ(launcher.Opened, QStringList{sca});
        QFile rows(mtf);
        ASSERT_TRUE(rows.open(QIODevice::ReadOnly));
        const QByteArray bytes = rows.readAll();
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "plain text fits Windows-1252";
        // A row holds the stem, the item's number and the item's text. The texts are in quotes,
        // the number is bare, and the line ends with CR LF.
        EXPECT_TRUE(bytes.contains("\"Stem of sheet 0\",1,\"Item 1 of sheet 0\"\r\n")) << bytes.toStdString();
    }
    {
        // A folder that is not there: each file's error, and no confirmation.
        const QString file = File(QStringLiteral("missing/rows.csv"));
        TScriptedDialogService dialogs;
        // Two styles mean two files, and each failure brings its own message, so two answers are
        // needed.
        dialogs.DriveDialog(FileOutput("rbFileCSV", file, true)).AnswerMessage(mrNo).AnswerMessage(mrNo);
        form->Print();
        const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_TRUE(messages[0].Text.startsWith(QStringLiteral("Error creating file: ") +
                                                File(QStringLiteral("missing/rows Single Correct Answer.csv"))))
            << messages[0].Text.toStdString();
        EXPECT_TRUE(messages[1].Text.startsWith(QStringLiteral("Error creating file: ") +
                                                File(QStringLiteral("missing/rows Multiple True-False.csv"))));
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    }
    {
        // One question alone: its one file under exactly the chosen name.
        q->Linked().Clear();
        // With no links and without the linked option a single style remains, so no style name is
        // added to the file name.
        const QString file = File(QStringLiteral("alone.csv"));
        TScriptedDialogService dialogs;
        dialogs.DriveDialog(FileOutput("rbFileCSV", file)).AnswerMessage(mrNo);
        form->Print();
        EXPECT_TRUE(QFile::exists(file));
        // The pattern would also catch a file such as "alone Multiple True-False.csv", so a count
        // of one rules out an extra file.
        EXPECT_EQ(QDir(fDir.path()).entryList({QStringLiteral("alone*")}).size(), 1);
    }
}

// Prints two links and then six while counting the SQL statements. If the questions are read
// together, each statement runs equally often both times; reading them one by one would make the
// counts grow with the links.
TEST_P(EditorPrint, LinkedQuestionsAreReadTogetherAndPrintedInTheLinksOrder)
{
    // Questions 2 to 7, of which 5 is no longer in the bank.
    for (int number : {2, 3, 4, 6, 7}) {
        auto q = MakeEditorQuestion(qsSingleCA, number);
        q->Linked().Clear();
        q->Text(0)->SetText(Rtf(QStringLiteral("Linked stem %1").arg(number)));
        InsertQuestion(*q);
    }
    // The questions leave their correct score to the bank.
    Exec("UPDATE [dbo].[banks] SET [correct] = 2 WHERE [filename] = 'BANKA'");
    // Both ways of printing take the same options, so a difference between the texts can only come
    // from how the questions were read. The page size is taken from the report that is printed
    // into.
    const auto optionsFor = [](const TOvRichEdit &report) {
        TReportOptions options;
        options.OutputDevice = sodFile;
        options.BankName = QStringLiteral("BANKA");
        options.QuestionText = options.Title = options.ShowScores = options.ShowCorrect = true;
        options.PrinterRect = report.PageRect();
        return options;
    };
    const auto print = [&](const QStringList &links, std::map<QString, long long> &profile) {
        // This question is not loaded; it only carries the list of links for the print.
        TQuestion first(QStringLiteral("BANKA"), -1, 1);
        for (const QString &link : links)
            first.Linked().Add(link);
        TOvRichEdit report(nullptr);
        report.setVisible(false);
        const TReportOptions options = optionsFor(report);
        // Counting is on just for the print itself. It is switched off again directly afterwards,
        // so that statements of the test are not counted and the pointer to the map is not kept.
        SetStatementProfile(&profile);
        EXPECT_TRUE(TQuestionPrint::PrintLinkedQuestions(first, report, options, nullptr, {}));
        SetStatementProfile(nullptr);
        return report.Text();
    };
    std::map<QString, long long> two, six;
    // The scores the bank gives are those each question's report shows when it is printed alone.
    {
        // Loads and prints questions 2 and 3 one after the other into a single report, which the
        // linked print of the same two has to match word for word.
        TOvRichEdit alone(nullptr);
        alone.setVisible(false);
        const TReportOptions options = optionsFor(alone);
        for (int number : {2, 3}) {
            TQuestion q(QStringLiteral("BANKA"), -1, number);
            ASSERT_TRUE(q.PartialLoadFromDatabase(llAll));
            q.PrintToFile(alone, options);
        }
        EXPECT_EQ(print({QStringLiteral("2"), QStringLiteral("3")}, two), alone.Text());
        // The questions have no score of their own, so this 2 can only be the one written to the
        // bank above.
        EXPECT_TRUE(alone.Text().contains(QStringLiteral("Correct Score:\t2"))) << alone.Text().toStdString();
    }
    const QString text = print({QStringLiteral("7"), QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("4"),
                                QStringLiteral("3"), QStringLiteral("6")},
                               six);
    // Every read of the questions is shared, their bank's settings for their scores too.
    QString grown;
    // Compares the counts statement by statement. One that ran only in the larger print reads as 0
    // in the smaller, because the map creates the missing entry, and is reported as well.
    for (const auto &[sql, count] : six)
        if (count != two[sql])
            grown += QStringLiteral("%1 then %2 x %3\n").arg(two[sql]).arg(count).arg(sql.left(200));
    EXPECT_TRUE(grown.isEmpty()) << "the linked questions are read together, not one by one:\n" << grown.toStdString();
    // Starting from -1, each stem must lie behind the one before it. A stem that is missing is
    // found at -1 and fails the same check.
    qsizetype at = -1;
    // The order of the links 7, 2, 5, 4, 3, 6 without the 5, which is not in the bank.
    for (int number : {7, 2, 4, 3, 6}) {
        const qsizetype found = text.indexOf(QStringLiteral("Linked stem %1").arg(number));
        EXPECT_GT(found, at) << number << ": " << text.toStdString();
        at = found;
    }
    EXPECT_FALSE(text.contains(QStringLiteral("Linked stem 5")));
}

TEST_P(EditorPrint, HtmlHasItsBomAndItsPicturesAndNoEmptyPictureFolder)
{
    auto q = Stored(qsSingleCA, 30);
    // The picture is put into the loaded question and not stored, so the page can show it only if
    // the print works from the edited question.
    q->Text(0)->SetText(PngPict());
    auto form = Open(*q);
    const QString sub = File(QStringLiteral("out"));
    // The page gets a folder of its own, so that the entries in it can be counted exactly at the
    // end.
    QDir().mkpath(sub);
    const QString file = sub + QStringLiteral("/page.html");
    TScriptedDialogService dialogs;
    dialogs.DriveDialog(FileOutput("rbFileHTML", file)).AnswerMessage(mrNo);
    form->Print();
    QFile page(file);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray bytes = page.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("Stem with a picture"));
    // The pictures are named after the page, in the export picture format of the settings.
    const QRegularExpressionMatch src =
        QRegularExpression(QStringLiteral("src=\"(page1\\.\\w+)\"")).match(QString::fromUtf8(bytes));
    ASSERT_TRUE(src.hasMatch()) << bytes.toStdString();
    // The size of a file that does not exist is 0, so this also shows that the picture named in
    // the page is there.
    EXPECT_GT(QFileInfo(sub + QLatin1Char('/') + src.captured(1)).size(), 0);
    // Folders and hidden entries are counted too, so an empty picture folder would make it three.
    EXPECT_EQ(QDir(sub).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2)
        << "the page and its picture, nothing else";
    EXPECT_TRUE(dialogs.Last().Text.startsWith(QStringLiteral("Export complete.")));

    // A folder that does not exist: the error, and no confirmation.
    TScriptedDialogService failing;
    failing.DriveDialog(FileOutput("rbFileHTML", File(QStringLiteral("missing/page.html")))).AnswerMessage(mrOK);
    form->Print();
    EXPECT_EQ(failing.Last().Text, QStringLiteral("Cannot create file: ") + File(QStringLiteral("missing/page.html")));
    EXPECT_EQ(failing.Last().Type, mtError);
}

TEST_P(EditorPrint, ARelativeFileNameIsTakenInTheExportFolderAndConfirmedWithItsWholePath)
{
    auto q = Stored(qsSingleCA, 35);
    q->Linked().Clear();
    auto form = Open(*q);
    const QString elsewhere = File(QStringLiteral("started-here"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The current folder belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere));
    // The HTML case writes into this folder, and a missing folder would be an error of its own.
    ASSERT_TRUE(QDir().mkpath(File(QStringLiteral("sub"))));
    struct TCase {
        const char *Type;
        QString Typed;
        QString Expected;
    };
    // Each typed name stands beside the full path it must become. The HTML name takes a detour
    // through "..", which must be gone from the path in the confirmation.
    const TCase cases[] = {
        {"rbFileRTF", QStringLiteral("relative.rtf"), File(QStringLiteral("relative.rtf"))},
        {"rbFileHTML", QStringLiteral("sub/../sub/page.html"), File(QStringLiteral("sub/page.html"))},
        {"rbFileCSV", QStringLiteral("rows.csv"), File(QStringLiteral("rows.csv"))},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Type);
        TScriptedDialogService dialogs;
        dialogs.DriveDialog(FileOutput(c.Type, c.Typed)).AnswerMessage(mrNo);
        form->Print();
        EXPECT_TRUE(QFile::exists(c.Expected));
        EXPECT_EQ(dialogs.Last().Text, QStringLiteral("Export complete.\r\n\r\n") + c.Expected +
                                           QStringLiteral("\r\n\r\nWould you like to open this document?"));
    }
    EXPECT_TRUE(QDir(elsewhere).isEmpty()) << "nothing lands in the folder the program was started from";
    QDir::setCurrent(previous);
}

// A limit on the file size plays the part of the full disk. Each export has to fail while writing,
// keep the file that is there and give the reason.
TEST_P(EditorPrint, AFullDiskKeepsTheOldFileAndSaysWhyNothingWasWritten)
{
    auto q = Stored(qsSingleCA, 30);
    q->Linked().Clear();
    auto form = Open(*q);
    struct TCase {
        const char *Type;
        QString Name;
        QString Message; // how the error message starts
    };
    const TCase cases[] = {
        {"rbFileRTF", QStringLiteral("old.rtf"), QStringLiteral("Problem creating file: ")},
        {"rbFileHTML", QStringLiteral("old.html"), QStringLiteral("Cannot create file: ")},
        {"rbFileCSV", QStringLiteral("old.csv"), QStringLiteral("Error creating file: ")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Type);
        // One folder for each type, so that the listing at the end shows what this export alone
        // left behind.
        const QString folder = File(QStringLiteral("full-") + QLatin1String(c.Type));
        QDir().mkpath(folder);
        const QString file = folder + QLatin1Char('/') + c.Name;
        const QByteArray old = "The export of last week, which must survive.";
        ASSERT_TRUE(testsupport::WriteFileBytes(file, old));
        TScriptedDialogService dialogs;
        // Yes asks for the details when a message offers them, and OK closes what follows. How
        // many messages come is left open, so the checks below go through all of them.
        dialogs.DriveDialog(FileOutput(c.Type, file)).AnswerMessage(mrYes).AnswerMessage(mrOK);
        {
            // The old content is 44 bytes long, so the limit is 52: the old file fits, a new
            // export does not. The limit ends with the block, before the results are read.
            const testsupport::TFileSizeLimit full(old.size() + 8);
            ASSERT_TRUE(full.Active());
            form->Print();
        }
        EXPECT_EQ(testsupport::ReadFileBytes(file), old);
        const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
        ASSERT_FALSE(messages.empty());
        for (const auto &message : messages)
            EXPECT_FALSE(message.Text.contains(QStringLiteral("Export complete."))) << message.Text.toStdString();
        EXPECT_TRUE(messages.front().Text.startsWith(c.Message + file)) << messages.front().Text.toStdString();
        EXPECT_EQ(messages.front().Type, mtError);
        // The reason, in the message or in the details asked for.
        QString text;
        for (const auto &message : messages)
            text += message.Text;
        // "File too large" is the system's own text for this error, so the cause itself has to
        // come through to the user.
        EXPECT_TRUE(text.contains(QStringLiteral("too large"), Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{c.Name})
            << "nothing staged is left";
    }

    // The preview's PDF: the same, with the preview's own warning.
    const QString folder = File(QStringLiteral("full-pdf"));
    QDir().mkpath(folder);
    const QString pdf = folder + QStringLiteral("/old.pdf");
    const QByteArray old = "%PDF-1.4 of last week";
    ASSERT_TRUE(testsupport::WriteFileBytes(pdf, old));
    TScriptedDialogService dialogs;
    dialogs
        .DriveDialog([](QDialog &options) {
            Click(options, "rbPreview");
            Click(options, "btnOK");
        })
        .DriveDialog([&](QDialog &window) {
            // The limit is set only around the saving, inside the preview's handler, so that
            // building the preview beforehand is not held back by it.
            const testsupport::TFileSizeLimit full(old.size() + 8);
            ASSERT_TRUE(full.Active());
            static_cast<TOvRichEditPreview &>(window).SavePdfClick();
        })
        .AnswerFile({pdf})
        .AnswerMessage(mrOK);
    form->Print();
    EXPECT_EQ(testsupport::ReadFileBytes(pdf), old);
    ASSERT_FALSE(dialogs.RequestsOf(TScriptedDialogService::TKind::Message).empty());
    EXPECT_TRUE(dialogs.Last().Text.startsWith(QStringLiteral("Cannot write to: ") + pdf))
        << dialogs.Last().Text.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("old.pdf")});
}

TEST_P(EditorPrint, PreviewShowsThePagesAndSavesThemAsPdf)
{
    // The question gets a picture and a set of statistics, both added before the form opens, so
    // the pages hold more than plain text.
    auto q = Stored(qsSingleCA, 40);
    q->Text(0)->SetText(PngPict());
    auto *sca = TextOf<TSCAQuestion>(*q);
    auto stats = std::make_unique<TSCAQnStats>(QStringLiteral("BANKA"));
    stats->SetTestNo(12);
    stats->SetTestDate(46000);
    stats->SetNoOfCands(100);
    stats->SetMean(0.5f);
    stats->SetAnswer(2);
    stats->SetFacility(0.6f);
    // The pentiles are numbered from 1 and the items below from 0. The values rise in steps of 18:
    // 18, 36, 54, 72, 90.
    for (int k = 1; k <= 5; ++k)
        stats->SetPentiles(k, 18.0f * float(k));
    const int responses[] = {20, 60, 10, 5};
    for (int i = 0; i < 4; ++i) {
        auto item = std::make_unique<TSCAItemStats>();
        item->SetItemNo(i);
        item->SetThisResp(responses[i]);
        item->SetItemDisc(0.1f * float(i));
        item->SetTestPCMean(40.0f + float(i));
        stats->Items().push_back(std::move(item));
    }
    sca->Stats().push_back(std::move(stats));
    auto form = Open(*q);

    const QString pdf = File(QStringLiteral("preview.pdf"));
    int pages = 0;
    TScriptedDialogService dialogs;
    dialogs
        .DriveDialog([](QDialog &options) {
            Click(options, "rbPreview");
            // All options are ticked, so that every part the report can show has to pass through
            // the preview.
            Click(options, "btnAll");
            Click(options, "btnOK");
        })
        .DriveDialog([&](QDialog &window) {
            auto &preview = static_cast<TOvRichEditPreview &>(window);
            // The number of pages is taken here because the window exists only while the dialog
            // runs. It is compared with the PDF later.
            pages = preview.PageCount();
            const QString shots = qEnvironmentVariable("TH_KEEP_TEST_OUTPUT");
            if (!shots.isEmpty()) {
                window.resize(900, 1000);
                // The new size is laid out only once events are processed; grabbing the window
                // before that could show the old layout.
                QApplication::processEvents();
                window.grab().save(shots + QStringLiteral("/QuestionPreview.png"));
                // Starts at 1 because the first page is already in the picture of the window. Page
                // index 1 is saved under the number 2.
                for (int p = 1; p < preview.PageCount(); ++p)
                    preview.RenderPage(p, 80).save(shots + QStringLiteral("/QuestionPreviewPage%1.png").arg(p + 1));
            }
            // Saving asks for a file name, which the file answer queued after this handler
            // supplies.
            preview.SavePdfClick();
        })
        .AnswerFile({pdf});
    form->Print();
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    EXPECT_GE(pages, 1);
    ASSERT_FALSE(dialogs.RequestsOf(TScriptedDialogService::TKind::File).empty());
    EXPECT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::File).back().InitialDir, Defaults->ExportFolder())
        << "the PDF is offered where the other outputs go";
    const printtest::TPdfInfo info = printtest::PdfInfo(pdf);
    EXPECT_EQ(info.Pages, pages);
    // PDF sizes are in points, 72 to the inch, and A4 is about 595 points wide. The tolerance
    // leaves room for rounding.
    EXPECT_NEAR(info.Width, 595.0, 2.0) << "A4";
    const QString text = printtest::PdfPages(pdf).join(QStringLiteral("\n"));
    EXPECT_TRUE(text.contains(QStringLiteral("Stem with a picture"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Title 40")));
    EXPECT_TRUE(text.contains(QStringLiteral("Item 1 of sheet 0")));
}

// A question printed from its editor to a queue of the test's own print service that refuses jobs: the print says
// so, naming the printer and the reason, and nothing goes to the other printer.
TEST_P(EditorPrint, APrintToAQueueThatRefusesJobsSaysSo)
{
    TCupsTestServer server;
    // A machine on which the service cannot be started skips the test and says why, so that it
    // does not count as a failure.
    if (!server.Running())
        GTEST_SKIP() << "no print service of the test's own: " << server.Why().toStdString();
    ASSERT_TRUE(server.AddQueue(QStringLiteral("office"), "A4"));
    ASSERT_TRUE(server.AddQueue(QStringLiteral("lab"), "A4"));
    // "lab" becomes the default queue and accepts jobs, while "office" refuses them and is the
    // chosen printer. A print that fell back on the default would therefore show up in "lab",
    // where the last check looks.
    ASSERT_TRUE(server.Run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("lab")}));
    ASSERT_TRUE(server.Run(QStringLiteral("cupsreject"), {QStringLiteral("office")}));
    ASSERT_TRUE(TPrinterRegistry::Instance().SetCurrentPrinter(QStringLiteral("office")));
    auto q = Stored(qsSingleCA, 41);
    auto form = Open(*q);
    TScriptedDialogService dialogs;
    dialogs.DriveDialog([](QDialog &options) {
        Click(options, "rbPrinter");
        Click(options, "btnOK");
    });
    // The output passes through the preview before it reaches the printer. The script follows that
    // order: options, preview, then the message about the refusal.
    printtest::DrivePrintThroughPreview(dialogs);
    dialogs.AnswerMessage(mrOK);
    form->Print();
    const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 1u) << dialogs.Problems().join("; ").toStdString();
    EXPECT_TRUE(messages[0].Text.startsWith(QStringLiteral("The print was not accepted by the printer \"office\": ")))
        << messages[0].Text.toStdString();
    // These words are the print service's own reason, and they have to be passed on with the
    // message.
    EXPECT_TRUE(messages[0].Text.contains(QStringLiteral("not accepting jobs"))) << messages[0].Text.toStdString();
    EXPECT_TRUE(server.JobTitles(QStringLiteral("lab")).isEmpty());
}

TEST_P(EditorPrint, QuickPreviewShowsAllItemsOfAnUnfilteredQuestionWithoutMarkingThem)
{
    auto q = Stored(qsMultipleTF, 50);
    auto form = Open(*q);
    QString shown;
    TScriptedDialogService dialogs;
    // Just one dialog is expected: the quick preview opens its window at once, without the print
    // options in front of it.
    dialogs.DriveDialog([&](QDialog &window) {
        auto &preview = static_cast<TOvRichEditPreview &>(window);
        for (int p = 0; p < preview.PageCount(); ++p)
            shown += preview.RichEdit()->TrimText();
    });
    form->findChild<QAction *>(QStringLiteral("actPreview"))->trigger();
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    // Items 1 to 3 have to be in the preview although none of them was selected for it.
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(shown.contains(QStringLiteral("Item %1 of sheet 0").arg(i))) << i << shown.toStdString();
    auto *mtf = TextOf<TMTFQuestion>(*q);
    // The preview must not get its items by marking them in the question being edited, since a
    // mark would remain there after the window is closed.
    for (int i = 0; i < int(mtf->Items().size()); ++i)
        EXPECT_EQ(dynamic_cast<TItem *>(mtf->GetItem(i))->ExamStatus(), estNone) << "the edited question is not marked";
}

TH_INSTANTIATE_DB_TEST(EditorPrint);

} // namespace
