// The export dialog and the examination export dispatcher: which choices a set of questions or an examination
// offers, the file names they give, and each output written through the dialog as a user would choose it, over
// examinations made and locked through the model on both backends.
#include "data/User.h"
#include "document/OvRichEdit.h"
#include "document/QuestionExport.h"
#include "document/QuestionReport.h"
#include "exchange/ExamExport.h"
#include "exchange/QTIExport.h"
#include "exchange/delivery/FCtoTHPreview.h"
#include "model/SCAQuestion.h"
#include "shell/Options.h"
#include "shell/ScriptedDialogService.h"
#include "tests/common/TestSupport.h"
#include "tests/document/PrintTestSupport.h"
#include "tests/exchange/ExchangeExamTestSupport.h"
#include "util/ScopeGuard.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <zip.h>

#include <string_view>

namespace
{

// Works on plain functions, with no window and no database: InitialExportChoices decides which
// buttons are offered and which one starts out checked, ExportFormat gives extension, filter and
// caption by examination type, and the two name helpers build the proposed path.
TEST(ExportChoices, ThePreselectedChoiceIsAlwaysOneThatCanBeWritten)
{
    struct TCase {
        const char *What;
        // The rows fill this by position, so reordering or inserting a field in TQTIExportSetup
        // silently changes what the rows below mean wherever the types still convert.
        TQTIExportSetup Setup;
        const char *Visible; // R Q C V F, in that order: '1' shown and enabled, 'd' shown but disabled, '0' hidden
        // ecChoiceCount, one past the last real choice, stands for "nothing checked". The "several
        // stations" row has it because its three visible buttons are all disabled ("ddd00").
        TExportChoice Checked;
    };
    const TCase cases[] = {
        {"an examination of a delivery-product type", {true, 12, true, exsFerncast, false}, "11111", ecRichText},
        {"a station examination", {true, 3, false, exsOSCE, false}, "1dd0d", ecRichText},
        {"a mixed examination", {true, 3, true, exsNone, false}, "1111d", ecRichText},
        {"one bank question", {false, 1, true, exsNone, false}, "11100", ecRichText},
        {"several bank questions", {false, 2, true, exsNone, true}, "d1d00", ecQTI},
        // The old dialog checked the hidden delivery-product button here, so OK did nothing.
        {"several stations", {false, 2, false, exsNone, true}, "ddd00", ecChoiceCount},
        {"several stations, CSV allowed", {false, 2, false, exsNone, false}, "dd100", ecCSV},
    };
    for (const TCase &c : cases) {
        const TQTIExportChoices got = InitialExportChoices(c.Setup);
        QString shown;
        // Visibility is tested before Enabled, so a hidden choice gives '0' whatever its Enabled
        // flag says. A station examination comes out as "1dd0d": rich text usable, QTI, CSV and
        // the exchange file greyed, the fourth choice not shown.
        for (const TExportChoiceState &s : got.States)
            shown += !s.Visible ? QLatin1Char('0') : s.Enabled ? QLatin1Char('1') : QLatin1Char('d');
        EXPECT_EQ(shown, QLatin1String(c.Visible)) << c.What;
        EXPECT_EQ(got.Checked, c.Checked) << c.What;
        // OK has to be off exactly when nothing is checked; otherwise a press would have no output
        // to write.
        EXPECT_EQ(got.OkEnabled(), c.Checked != ecChoiceCount) << c.What;
    }
    // The exchange choice has no fixed extension: the examination type picks it, .exm for exsEMI
    // and .zip for exsOSCE. Extension, Filter and Caption have to agree on that for the same type.
    EXPECT_EQ(ExportFormat(ecFerncast).Extension(exsEMI), QStringLiteral(".exm"));
    EXPECT_EQ(ExportFormat(ecFerncast).Extension(exsOSCE), QStringLiteral(".zip"));
    EXPECT_EQ(ExportFormat(ecFerncast).Filter(exsEMI), QStringLiteral("KTR Files (*.exm)|*.exm"));
    EXPECT_EQ(ExportFormat(ecQTI).Filter(exsNone), QStringLiteral("QTI Files (*.xml)|*.xml"));
    EXPECT_EQ(ExportFormat(ecFerncast).Caption(exsOSCE), QStringLiteral("Ridgecast Export File (*.zip)"));
    // The characters : < > and ? are dropped from the examination's name, so "Finals: <2026>?"
    // becomes "Finals 2026". The folder here ends in a slash and the one in the next check does
    // not; both have to give exactly one separator.
    EXPECT_EQ(DefaultExportFileName(true, QStringLiteral("Finals: <2026>?"), QString(), 0, QStringLiteral("/x/")),
              QStringLiteral("/x/Finals 2026.rtf"));
    // Outside an examination the name is the bank's file name followed by the question number,
    // BANKA and 12 giving BANKA12.
    EXPECT_EQ(DefaultExportFileName(false, QString(), QStringLiteral("BANKA"), 12, QStringLiteral("/x")),
              QStringLiteral("/x/BANKA12.rtf"));
    // Just the last suffix of the file name is replaced: c.d.rtf keeps its inner dot and becomes
    // c.d.zip.
    EXPECT_EQ(WithExportExtension(QStringLiteral("/a.b/c.d.rtf"), QStringLiteral(".zip")),
              QStringLiteral("/a.b/c.d.zip"));
    // The dot in the folder /a.b must not be taken for the start of an extension. The name c has
    // none, so .csv is appended and the folder is left alone.
    EXPECT_EQ(WithExportExtension(QStringLiteral("/a.b/c"), QStringLiteral(".csv")), QStringLiteral("/a.b/c.csv"));
}

// TExamExportStyles is fed one question at a time through Add and asked for the result at the end.
// The exchange type and the QTI permission are worked out independently: a mix with MTF loses its
// type but keeps QTI, while stations have a type and no QTI.
TEST(ExamExportStyles, TheTypeFollowsTheReferenceStyle)
{
    struct TCase {
        const char *What;
        // The bool tells Add that the question takes several answers. It matters in the first two
        // rows: the same SCA and EM pair moves from exsFerncast to exsEMI when it is set.
        std::vector<std::pair<TQuestionStyle, bool>> Styles;
        TExamType Type;
        bool AllowQTI;
    };
    const TCase cases[] = {
        {"SCA with EM", {{qsSingleCA, false}, {qsExtended, false}}, exsFerncast, true},
        {"SCA with EM of several answers", {{qsSingleCA, false}, {qsExtended, true}}, exsEMI, true},
        {"MTF among SCA", {{qsSingleCA, false}, {qsMultipleTF, false}, {qsSingleCA, false}}, exsNone, true},
        {"MTF first", {{qsMultipleTF, false}, {qsSingleCA, false}}, exsNone, true},
        // QTI has no form for it, so it is not offered (it was, and the question was then left out).
        {"multiple correct answers", {{qsMultipleCA, false}}, exsNone, false},
        {"essay after SCA", {{qsSingleCA, false}, {qsEssay, false}}, exsNone, false},
        {"stations", {{qsOSCE, false}, {qsOSCE, false}}, exsOSCE, false},
        {"true/false", {{qsSingleTF, false}}, exsFerncast, true},
    };
    for (const TCase &c : cases) {
        // The object gathers state over its Add calls, so each case needs a fresh one. The counter
        // restarts with it, and the labels run from "Question 1".
        TExamExportStyles s;
        int n = 0;
        for (const auto &[style, several] : c.Styles)
            s.Add(style, several, QStringLiteral("Question %1").arg(++n));
        EXPECT_EQ(s.Type(), c.Type) << c.What;
        EXPECT_EQ(s.AllowQTI, c.AllowQTI) << c.What;
        // A refusal always says why; an output that is offered has no reason against it.
        EXPECT_EQ(s.NoQTIReason.isEmpty(), c.AllowQTI) << c.What;
        EXPECT_EQ(s.NoExchangeReason.isEmpty(), c.Type != exsNone) << c.What;
    }
}

// The reason names the first question that stops the output.
TEST(ExamExportStyles, TheReasonNamesTheQuestionWhoseStyleTheOutputCannotHold)
{
    // Defaults is shared by the whole test program and the reasons are worded with its
    // QuestionLabel. The label is pinned to a known word and put back on leaving the test, also
    // when a check fails; the saved copy is declared first so that it outlives the restoring
    // guard.
    const QString label = Defaults->QuestionLabel;
    Defaults->QuestionLabel = QStringLiteral("Question");
    TScopeExit restore([&] { Defaults->QuestionLabel = label; });
    TExamExportStyles s;
    s.Add(qsSingleCA, false, QStringLiteral("Question 1"));
    s.Add(qsSingleCA, false, QStringLiteral("Question 2"));
    s.Add(qsMultipleCA, false, QStringLiteral("Question 3"));
    s.Add(qsOSCE, false, QStringLiteral("Question 4"));
    // Question 4, a station, has no QTI form either, but the reason set by question 3 stays: later
    // refusals do not overwrite the first.
    EXPECT_EQ(s.NoQTIReason,
              QStringLiteral("Question 3 is a Multiple Correct Answer Question, which QTI has no form for."));
    // Question 1 sets the style the rest are compared with. Question 2 matches it and question 3
    // is the first to differ, so those two are named and question 4 is not.
    EXPECT_EQ(s.NoExchangeReason, QStringLiteral("The exchange file takes Questions of one style: Question 1 is "
                                                 "Single Correct Answer, Question 3 is Multiple Correct Answer."));
    TExamExportStyles essays;
    essays.Add(qsEssay, false, QStringLiteral("Question 1"));
    // With a single question there is no mixture to complain of, so the wording changes to one
    // about the style itself.
    EXPECT_EQ(essays.NoExchangeReason,
              QStringLiteral("Question 1 is a Modified Essay Question, which the exchange file has no records for."));
    // The article goes with the style's name as it is said.
    TExamExportStyles stations;
    stations.Add(qsOSCE, false, QStringLiteral("Question 1"));
    EXPECT_EQ(stations.NoQTIReason,
              QStringLiteral("Question 1 is an OSCE Station Question, which QTI has no form for."));
}

// Fixture for the exports that need stored questions. A test makes its examination with MakeExam,
// queues the user's actions on a TScriptedDialogService, then runs the dispatcher or
// ExportQuestionsWindow, which meets those actions when it opens its windows. Files land in fDir,
// which the base class also sets as the export folder.
class ExportDialog : public ExchangeExamTest
{
protected:
    // A locked examination of two SCA questions.
    void MakeExam(int examNo)
    {
        // Call this at most once in a test and before storing other questions: the placing loop
        // below takes elements 0 and 1 of fQuestions, which are the questions just stored only if
        // the vector was empty.
        for (int n = 1; n <= 2; ++n)
            fQuestions.push_back(StoreQuestion(qsSingleCA, n, 3));
        auto exam = LockedExam(examNo, QStringLiteral("Finals"));
        for (int n = 1; n <= 2; ++n)
            Place(*exam, *fQuestions[size_t(n - 1)], n);
    }

    // The dialog driven as the user would: the choice clicked, the file typed, OK pressed.
    std::function<void(QDialog &)> Choose(const char *button, const QString &file)
    {
        // The callback runs later, once the dialog is open, so the file name is captured by value.
        // The button name is captured as a bare pointer and must outlive the export; string
        // literals do.
        return [button, file](QDialog &d) {
            auto *rb = d.findChild<QRadioButton *>(QLatin1String(button));
            // A failed ASSERT leaves this callback and not the test, so the dialog is then left
            // without OK being pressed.
            ASSERT_NE(rb, nullptr);
            EXPECT_TRUE(rb->isEnabled()) << button;
            // The click has to come before the name is typed, because switching the choice
            // rewrites the file name box and would discard the typed text.
            rb->click();
            d.findChild<QLineEdit *>("edtFileName")->setText(file);
            d.findChild<QPushButton *>("btnOK")->click();
        };
    }

    // Owns the questions for the length of the test. Export requests take raw pointers to them,
    // which stay valid when the vector grows because the questions themselves do not move.
    std::vector<std::unique_ptr<TQuestion>> fQuestions;
};

TEST_P(ExportDialog, TheExaminationExportWritesTheChosenFile)
{
    MakeExam(21);
    TUser user;
    {
        // Each run gets its own service in its own block, so the requests and problems of one
        // export are not mixed with those of the next. The script follows the order in which the
        // windows open: the export dialog, then the closing message.
        TScriptedDialogService dialogs;
        dialogs.DriveDialog(Choose("rbFerncast", fDir.filePath("finals"))).AnswerMessage(mrOK);
        TExamExportDispatcher(nullptr, &user).Run(21);
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join('\n').toStdString();
        ASSERT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Message).size(), 1u);
        // The extension of the choice is put on the name.
        EXPECT_EQ(dialogs.Last().Text, QStringLiteral("Export Complete.\r\n") + fDir.filePath("finals.exm"));
    }
    QFile exm(fDir.filePath("finals.exm"));
    ASSERT_TRUE(exm.open(QIODevice::ReadOnly));
    EXPECT_EQ(exm.read(8), QByteArray("TLHVtoFC"));
    // Comes to 800 + 2 * 1862 = 4524 bytes, the factor 2 matching the two questions MakeExam
    // places. An exact size catches a dropped, doubled or resized record that the eight signature
    // bytes would not show.
    EXPECT_EQ(exm.size(), 265 + 535 + 2 * (536 + 262 + 4 * 266));
    EXPECT_TRUE(AuditLines.contains(QStringLiteral("Exam 21 exported to Ferncast file ") + fDir.filePath("finals.exm")))
        << AuditLines.join('\n').toStdString();

    {
        TScriptedDialogService dialogs;
        // This time the typed name already ends in the choice's extension, and it must not become
        // finals.zip.zip.
        dialogs.DriveDialog(Choose("rbQTI", fDir.filePath("finals.zip"))).AnswerMessage(mrOK);
        TExamExportDispatcher(nullptr, &user).Run(21);
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join('\n').toStdString();
        EXPECT_EQ(dialogs.Last().Text, QStringLiteral("Export Complete.\r\n") + fDir.filePath("finals.zip"));
    }
    int error = 0;
    zip_t *z = zip_open(fDir.filePath("finals.zip").toLocal8Bit().constData(), ZIP_RDONLY, &error);
    // Must stop the test here, as the calls below need an open archive.
    ASSERT_NE(z, nullptr);
    // The settings' form: one items.xml with both questions.
    ASSERT_EQ(zip_get_num_entries(z, 0), 1);
    EXPECT_STREQ(zip_get_name(z, 0, 0), "items.xml");
    // Closed after the name check, since the string zip_get_name returns belongs to the archive.
    zip_close(z);
}

TEST_P(ExportDialog, RichTextCsvAndTheVendorPackageGoThroughTheExaminationPrint)
{
    // Rich text, CSV and the package are produced by the print code, so these are installed before
    // the first export runs. The test above, which writes just the exchange and QTI files, does
    // without them.
    InstallQuestionReport();
    InstallQuestionExport();
    InstallRichEditPrinting();
    MakeExam(23);
    TUser user;
    // Set to known values so that the checks after the rbVarel run can tell whether the package
    // export put the settings back.
    Defaults->ExportTextStyle = tsRTF;
    Defaults->ExportImageStyle = 1;
    // The vendor's package first: the print options of the others read the settings again.
    for (const char *choice : {"rbVarel", "rbRichText", "rbCSV"}) {
        // The script differs by choice. For rbVarel it is the export dialog and the final OK; for
        // the other two it is the export dialog, the print options, No to opening the file, and
        // then the final OK.
        TScriptedDialogService dialogs;
        dialogs.DriveDialog(Choose(choice, fDir.filePath(QStringLiteral("out_%1").arg(QLatin1String(choice)))));
        // Rich text and CSV go through the print options, which the forced output fills in.
        // The print asks whether to open the file it wrote (No), then the export says it is complete.
        if (std::string_view(choice) != "rbVarel")
            dialogs.DriveDialog([](QDialog &options) { options.findChild<QPushButton *>("btnOK")->click(); })
                .AnswerMessage(mrNo);
        dialogs.AnswerMessage(mrOK);
        TExamExportDispatcher(nullptr, &user).Run(23);
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << choice << dialogs.Problems().join('\n').toStdString();
        ASSERT_FALSE(dialogs.Requests().empty()) << choice;
        EXPECT_TRUE(dialogs.Last().Text.startsWith(QStringLiteral("Export Complete.\r\n")))
            << choice << ": " << dialogs.Last().Text.toStdString();
        if (std::string_view(choice) == "rbVarel") {
            // The package's own text and picture styles were for its run only.
            EXPECT_EQ(Defaults->ExportTextStyle, tsRTF);
            EXPECT_EQ(Defaults->ExportImageStyle, 1);
            // The package is audited with the same "QTI file" wording as the QTI choice, and with
            // the .zip that was added to the typed name.
            EXPECT_TRUE(
                AuditLines.contains(QStringLiteral("Exam 23 exported to QTI file ") + fDir.filePath("out_rbVarel.zip")))
                << AuditLines.join('\n').toStdString();
        }
    }
    QFile rtf(fDir.filePath("out_rbRichText.rtf"));
    ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(rtf.read(5) == "{\\rtf");
    // The pattern leaves room between the chosen name and .csv, because CSV output can be split
    // into files with names of their own.
    EXPECT_FALSE(QDir(fDir.path()).entryList({QStringLiteral("out_rbCSV*.csv")}).isEmpty())
        << QDir(fDir.path()).entryList().join(' ').toStdString();
    // The vendor's package holds the rich text and the CSV rows.
    int error = 0;
    zip_t *z = zip_open(fDir.filePath("out_rbVarel.zip").toLocal8Bit().constData(), ZIP_RDONLY, &error);
    ASSERT_NE(z, nullptr);
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        names << QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
    zip_close(z);
    EXPECT_TRUE(names.contains("out_rbVarel.rtf")) << names.join(' ').toStdString();
    EXPECT_FALSE(names.filter(".csv").isEmpty()) << names.join(' ').toStdString();
    // Nothing of the package's own files is left beside it.
    EXPECT_TRUE(QDir(fDir.path()).entryList({QStringLiteral("out_rbVarel*")}).contains("out_rbVarel.zip"));
    // The count of one, together with the check above, means the .zip is the sole match: an .rtf
    // or .csv left over from building it would raise the count.
    EXPECT_EQ(QDir(fDir.path()).entryList({QStringLiteral("out_rbVarel*")}).size(), 1);
}

TEST_P(ExportDialog, WithShiftTheWrittenFileIsShownInTheViewer)
{
    MakeExam(24);
    TUser user;
    TScriptedDialogService dialogs;
    // Starts at -1 so that a viewer that was never opened cannot be mistaken for one with an empty
    // list.
    int questionRows = -1;
    QString purpose;
    dialogs.DriveDialog([&](QDialog &d) {
        // The cast is unchecked, so the viewer has to be the first window this call opens. Its
        // values are copied out here and checked after the export has returned.
        auto &viewer = static_cast<TfrmFCtoTHPreview &>(d);
        purpose = viewer.edPurpose->text();
        questionRows = viewer.lvQuestions->topLevelItemCount();
        d.findChild<QPushButton *>("btnOK")->click();
    });
    TExamExportDispatcher dispatcher(nullptr, &user);
    // Calls the exchange export directly and not through Run, so no choice dialog comes first and
    // the script holds the viewer alone.
    ASSERT_TRUE(dispatcher.ExportToFerncast(24, nullptr, fDir.filePath("shift.exm"), true, qsSingleCA, false, true));
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join('\n').toStdString();
    EXPECT_EQ(purpose, QStringLiteral("TLHVtoEM"));
    EXPECT_EQ(questionRows, 2);
    // The "Export Complete" message seen after Run is not shown by this call.
    EXPECT_TRUE(dialogs.RequestsOf(TScriptedDialogService::TKind::Message).empty());
}

// Goes through the same steps as an author and then as an administrator; the expected results are
// switched by comparing the pointer with &admin.
TEST_P(ExportDialog, ConfigureOpensTheExportPageForAnAdministratorOnly)
{
    TExam exam;
    exam.SetName(QStringLiteral("Finals"));
    TUser admin, author;
    admin.SetUserLevel(ulAdministrator);
    author.SetUserLevel(ulAuthor);
    for (TUser *user : {&author, &admin}) {
        TScriptedDialogService dialogs;
        TfrmQTIExport d;
        d.Exam = &exam;
        d.FromExam = true;
        d.AllowQTI = true;
        d.ExamType = exsFerncast;
        d.CurrentUser = user;
        d.show();
        d.rbQTI->click();
        EXPECT_EQ(d.btnConfigure->isEnabled(), user == &admin);
        // Each flag starts at the opposite of what the administrator's run expects, so the checks
        // fail if the options window never opens.
        bool onExport = false, qtiPanel = false, exchangePanel = true;
        dialogs.DriveDialog([&](QDialog &options) {
            auto &o = static_cast<TfrmOptions &>(options);
            onExport = o.ActivePage() == o.tbsExport && !o.ChangeTab();
            qtiPanel = o.grpQTIExport->isEnabled();
            // The QTI choice is checked in the export dialog, so the options window enables the
            // QTI group and leaves the exchange group disabled.
            exchangePanel = o.grpSubTests->isEnabled();
        });
        // Calling the handler directly gets past the disabled button. For the author it must still
        // open nothing, which the request count of 0 shows: the user level is checked in the
        // handler as well as on the button.
        d.btnConfigureClick();
        EXPECT_EQ(dialogs.Requests().size(), user == &admin ? 1u : 0u);
        if (user == &admin) {
            EXPECT_TRUE(onExport);
            EXPECT_TRUE(qtiPanel);
            EXPECT_FALSE(exchangePanel);
        }
        d.hide();
    }
}

TEST_P(ExportDialog, AFailedExchangeFileIsReportedNotCompleted)
{
    MakeExam(22);
    // A question the examination names but the bank no longer holds.
    Exec(QStringLiteral("UPDATE [dbo].[examqn] SET [bankqnno] = 99 WHERE [examno] = 22 AND [exqnno] = 2"));
    // An earlier export under the same name, so the test can tell whether a failed run damages
    // what was there.
    QFile old(fDir.filePath("finals.exm"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    TUser user;
    TScriptedDialogService dialogs;
    dialogs.DriveDialog(Choose("rbFerncast", fDir.filePath("finals.exm"))).AnswerMessage(mrOK);
    TExamExportDispatcher(nullptr, &user).Run(22);
    const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    // Exactly one message: the error, with no completion message after it and no question about
    // the existing file before it.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Type, mtError);
    EXPECT_TRUE(messages[0].Text.contains("Question 99 from Bank BANKA not found")) << messages[0].Text.toStdString();
    QFile kept(fDir.filePath("finals.exm"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The old content has to survive whole, so the target may not be emptied or replaced before
    // the new file has been written successfully.
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    EXPECT_TRUE(AuditLines.filter("exported").isEmpty()) << AuditLines.join('\n').toStdString();
}

// Every choice of the examination export onto a full disk: the failure is said, nothing is reported complete or
// audited as exported, and the folder holds what it held before.
TEST_P(ExportDialog, EveryChoiceOntoAFullDiskIsReportedAndLeavesTheFolderAsItWas)
{
    InstallQuestionReport();
    InstallQuestionExport();
    InstallRichEditPrinting();
    MakeExam(24);
    TUser user;
    const struct {
        const char *Choice, *Extension;
    } cases[] = {
        {"rbFerncast", ".exm"}, {"rbQTI", ".zip"}, {"rbVarel", ".zip"}, {"rbRichText", ".rtf"}, {"rbCSV", ".csv"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Choice);
        const QString target = fDir.filePath(QStringLiteral("full_%1").arg(QLatin1String(c.Choice)));
        // The target is typed without an extension, so the old file is planted under the name the
        // export will arrive at, for example full_rbCSV.csv.
        ASSERT_TRUE(testsupport::WriteFileBytes(target + QLatin1String(c.Extension), "old"));
        // Taken after the old file is planted and before the export starts. Hidden entries are
        // included so that a leftover temporary file with a leading dot shows up too.
        const QStringList before = QDir(fDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // The lines collect over the loop and include those of MakeExam, so they are cleared for
        // the check below to speak of this choice alone.
        AuditLines.clear();
        TScriptedDialogService dialogs;
        dialogs.DriveDialog(Choose(c.Choice, target));
        if (std::string_view(c.Choice) == "rbRichText" || std::string_view(c.Choice) == "rbCSV")
            dialogs.DriveDialog([](QDialog &options) { options.findChild<QPushButton *>("btnOK")->click(); });
        // Three answers are queued because the number of messages depends on where the choice
        // fails. Problems() is deliberately not part of this test's checks, unlike in the others.
        dialogs.AnswerMessage(mrOK).AnswerMessage(mrOK).AnswerMessage(mrOK);
        {
            // The limit is bound to this block, so the reading and listing below run after it has
            // been lifted.
            const testsupport::TFileSizeLimit full(2);
            ASSERT_TRUE(full.Active());
            TExamExportDispatcher(nullptr, &user).Run(24);
        }
        const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
        ASSERT_FALSE(messages.empty()) << "the failure is said";
        for (const auto &m : messages)
            EXPECT_FALSE(m.Text.startsWith("Export Complete")) << m.Text.toStdString();
        // Earlier messages may be of another type, but the user must be left with an error as the
        // last one.
        EXPECT_EQ(messages.back().Type, mtError) << messages.back().Text.toStdString();
        // Needed beside the folder comparison, which looks at names alone and would miss an old
        // file that was emptied or overwritten.
        EXPECT_EQ(testsupport::ReadFileBytes(target + QLatin1String(c.Extension)), QByteArray("old"));
        EXPECT_EQ(QDir(fDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        EXPECT_TRUE(AuditLines.filter("exported").isEmpty()) << AuditLines.join('\n').toStdString();
    }
}

TEST_P(ExportDialog, TheQuestionsViewExportWritesAPackage)
{
    fQuestions.push_back(StoreQuestion(qsSingleCA, 5, 3));
    fQuestions.push_back(StoreQuestion(qsSingleCA, 6, 3));
    TBank bank;
    bank.SetFileName(QStringLiteral("BANKA"));
    TQuestionExportRequest request;
    request.Bank = &bank;
    for (auto &q : fQuestions)
        request.QuestionList.push_back(q.get());
    request.MultipleQuestions = true;
    TScriptedDialogService dialogs;
    QString proposed;
    // Starts as true, the opposite of what is expected, so a dialog that never opened fails the
    // check after the run.
    bool csvEnabled = true;
    dialogs.DriveDialog([&](QDialog &d) {
        // Several questions: rich text and CSV are off and say why, QTI is the choice.
        EXPECT_FALSE(d.findChild<QRadioButton *>("rbRichText")->isEnabled());
        csvEnabled = d.findChild<QRadioButton *>("rbCSV")->isEnabled();
        const QString noRichText =
            QStringLiteral("Rich text is written for one Question at a time; Print writes several to a file.");
        const QString noCsv = QStringLiteral("CSV is written for one Question at a time here.");
        EXPECT_EQ(d.findChild<QRadioButton *>("rbRichText")->toolTip(), noRichText);
        EXPECT_EQ(d.findChild<QRadioButton *>("rbCSV")->toolTip(), noCsv);
        // One line for each greyed choice, in button order. The exchange choice is hidden, not
        // greyed, and adds no line.
        EXPECT_EQ(d.findChild<QLabel *>("lblUnavailable")->text(), noRichText + QLatin1Char('\n') + noCsv);
        EXPECT_TRUE(d.findChild<QRadioButton *>("rbQTI")->isChecked());
        // isHidden looks at the widget's own flag, whereas isVisible would also be false because a
        // parent is not shown.
        EXPECT_TRUE(d.findChild<QRadioButton *>("rbFerncast")->isHidden());
        EXPECT_EQ(d.findChild<QCheckBox *>("chkLock")->text(), QStringLiteral("Lock Questions"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Question Export"));
        proposed = d.findChild<QLineEdit *>("edtFileName")->text();
        d.resize(520, d.sizeHint().height());
        EXPECT_TRUE(d.grab().save(QStringLiteral("/tmp/i56-export-questions.png")));
        // No name is typed, so the export goes to the proposed one: the export folder from SetUp,
        // the bank, and the number of the first question in the list, giving BANKA5.zip.
        d.findChild<QPushButton *>("btnOK")->click();
    });
    EXPECT_EQ(ExportQuestionsWindow(request), mrOK);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join('\n').toStdString();
    EXPECT_FALSE(csvEnabled);
    EXPECT_EQ(proposed, fDir.filePath("BANKA5.zip"));
    EXPECT_TRUE(QFile::exists(fDir.filePath("BANKA5.zip")));
}

// A window other than the questions view (the selected-questions dialog) hands its own print to the request: rich
// text and CSV chosen in the export window are written by it, to the file the window names.
TEST_P(ExportDialog, RichTextAndCsvGoToTheOpenersOwnPrint)
{
    fQuestions.push_back(StoreQuestion(qsSingleCA, 7, 3));
    TBank bank;
    bank.SetFileName(QStringLiteral("BANKA"));
    for (const auto &[choice, output, extension] :
         {std::tuple{"rbRichText", foRichText, ".rtf"}, std::tuple{"rbCSV", foCSV, ".csv"}}) {
        SCOPED_TRACE(choice);
        TQuestionExportRequest request;
        request.Bank = &bank;
        request.QuestionList.push_back(fQuestions.back().get());
        QList<std::pair<TForcedOutput, QString>> printed;
        // Records the call and writes no file. Done reports success, so the window can close with
        // mrOK. The list is captured by reference and has to outlive ExportQuestionsWindow.
        request.Print = [&printed](TForcedOutput forced, const QString &file) {
            printed.append({forced, file});
            TWorkOutcome outcome;
            outcome.Done = true;
            return outcome;
        };
        const QString target = fDir.filePath(QStringLiteral("picked") + QLatin1String(extension));
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([&](QDialog &d) {
            auto *button = d.findChild<QRadioButton *>(QLatin1String(choice));
            EXPECT_TRUE(button->isEnabled());
            button->click();
            d.findChild<QLineEdit *>("edtFileName")->setText(target);
            d.findChild<QPushButton *>("btnOK")->click();
        });
        EXPECT_EQ(ExportQuestionsWindow(request), mrOK);
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join('\n').toStdString();
        // Comparing the whole list also proves that the print was called once. The extra
        // parentheses keep the comma in the template arguments from splitting the macro's
        // arguments.
        EXPECT_EQ(printed, (QList<std::pair<TForcedOutput, QString>>{{output, target}}));
    }
}

// The selected-questions dialog's questions of several styles: QTI is greyed naming the question it cannot take,
// rich text says why it is greyed, and CSV (one file per style, written by the opener's print) is the choice.
TEST_P(ExportDialog, SeveralQuestionsOfMixedStylesGoToCsvAndSayWhyNotQti)
{
    fQuestions.push_back(StoreQuestion(qsSingleCA, 7, 3));
    fQuestions.push_back(StoreQuestion(qsEssay, 8, 0));
    TBank bank;
    bank.SetFileName(QStringLiteral("BANKA"));
    TQuestionExportRequest request;
    request.Bank = &bank;
    for (auto &q : fQuestions)
        request.QuestionList.push_back(q.get());
    request.MultipleQuestions = true;
    // This is what turns CSV on for several questions; the package test above leaves it unset and
    // finds CSV greyed.
    request.CsvOfSeveral = true;
    request.AllowQTI = false;
    // The opener supplies the reason and the dialog shows it unchanged, as the tooltip and in the
    // list of unavailable choices.
    request.NoQTIReason = QStringLiteral("Question 8 is a Modified Essay Question, which QTI has no form for.");
    QList<std::pair<TForcedOutput, QString>> printed;
    request.Print = [&printed](TForcedOutput forced, const QString &file) {
        printed.append({forced, file});
        TWorkOutcome outcome;
        outcome.Done = true;
        return outcome;
    };
    const QString target = fDir.filePath(QStringLiteral("mixed.csv"));
    TScriptedDialogService dialogs;
    dialogs.DriveDialog([&](QDialog &d) {
        auto *csv = d.findChild<QRadioButton *>("rbCSV");
        EXPECT_TRUE(csv->isEnabled());
        EXPECT_TRUE(csv->isChecked());
        EXPECT_FALSE(d.findChild<QRadioButton *>("rbQTI")->isEnabled());
        EXPECT_EQ(d.findChild<QRadioButton *>("rbQTI")->toolTip(), request.NoQTIReason);
        EXPECT_FALSE(d.findChild<QRadioButton *>("rbRichText")->toolTip().isEmpty());
        EXPECT_TRUE(d.findChild<QLabel *>("lblUnavailable")->text().contains(request.NoQTIReason));
        printtest::KeepImage(d.grab().toImage(), QStringLiteral("export-mixed-selection.png"));
        d.findChild<QLineEdit *>("edtFileName")->setText(target);
        d.findChild<QPushButton *>("btnOK")->click();
    });
    EXPECT_EQ(ExportQuestionsWindow(request), mrOK);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join('\n').toStdString();
    // Two styles still mean a single call with the one name; splitting the output by style is left
    // to the print that receives it.
    EXPECT_EQ(printed, (QList<std::pair<TForcedOutput, QString>>{{foCSV, target}}));
}

// The TEST_P bodies above are just patterns until this line gives them their database backends;
// without it they would not run.
TH_INSTANTIATE_DB_TEST(ExportDialog);

TEST(ExportDialogWindow, SwitchingChoicesRestoresTheNameAndThePanel)
{
    TScriptedDialogService dialogs;
    const QString label = Defaults->QuestionLabel;
    Defaults->QuestionLabel = QStringLiteral("Question");
    TScopeExit restore([&] { Defaults->QuestionLabel = label; });
    TExam exam;
    exam.SetName(QStringLiteral("Finals"));
    TfrmQTIExport d;
    d.Exam = &exam;
    d.FromExam = true;
    d.AllowQTI = true;
    d.ExamType = exsEMI;
    d.show();
    EXPECT_TRUE(d.rbRichText->isChecked());
    EXPECT_EQ(d.rbFerncast->text(), QStringLiteral("KTR Export File (*.exm)"));
    EXPECT_FALSE(d.pnlText->isEnabled());
    d.rbFerncast->click();
    // Just the end of the path is compared, because this test sets no export folder and the first
    // part comes from the settings.
    EXPECT_TRUE(d.edtFileName->text().endsWith("Finals.exm")) << d.edtFileName->text().toStdString();
    EXPECT_FALSE(d.chkLock->isEnabled());
    // Configure is for administrators only; no user is logged on here.
    EXPECT_FALSE(d.btnConfigure->isEnabled());
    d.rbQTI->click();
    EXPECT_TRUE(d.edtFileName->text().endsWith("Finals.zip"));
    EXPECT_TRUE(d.chkLock->isEnabled());
    EXPECT_EQ(d.chkLock->text(), QStringLiteral("Lock Questions"));
    d.edtFileName->setText(QStringLiteral("/elsewhere/mine.zip"));
    d.rbRichText->click();
    // A typed name does not survive a change of choice: /elsewhere/mine.zip gives way to the name
    // built from the examination, with the extension of the new choice.
    EXPECT_TRUE(d.edtFileName->text().endsWith("Finals.rtf"));
    d.rbQTI->click();
    EXPECT_TRUE(d.grab().save(QStringLiteral("/tmp/i56-export-exam.png")));
    d.hide();
}

// The buttons are the registry's outputs, in its order, with its captions by type.
TEST(ExportDialogWindow, TheButtonsAreTheRegisteredOutputsWithTheirCaptions)
{
    TScriptedDialogService dialogs;
    TExam exam;
    exam.SetName(QStringLiteral("Finals"));
    const struct {
        const char *Button, *Caption;
    } expected[ecChoiceCount] = {
        {"rbRichText", "Rich Text File (*.rtf)"},
        {"rbQTI", "Question and Test Interoperability File (QTI) (*.zip)"},
        {"rbCSV", "Comma Separated Variable File (*.csv)"},
        {"rbVarel", "Pearson VUE Files (*.zip)"},
        {"rbFerncast", "Ridgecast Export File (*.zip)"},
    };
    TfrmQTIExport d;
    d.Exam = &exam;
    d.FromExam = true;
    d.AllowQTI = true;
    d.ExamType = exsOSCE;
    d.show();
    const QList<QRadioButton *> buttons = d.findChildren<QRadioButton *>();
    // Must stop the test on a mismatch, since the loop indexes the buttons by choice number.
    ASSERT_EQ(buttons.size(), int(ecChoiceCount));
    for (int c = 0; c < ecChoiceCount; ++c) {
        SCOPED_TRACE(expected[c].Button);
        EXPECT_EQ(buttons[c]->objectName(), QLatin1String(expected[c].Button));
        EXPECT_EQ(buttons[c]->text(), QLatin1String(expected[c].Caption));
        // The dialog's text and the registry's caption are both held to the same string, so
        // neither can drift from the other.
        EXPECT_EQ(ExportFormat(TExportChoice(c)).Caption(exsOSCE), QLatin1String(expected[c].Caption));
    }
    EXPECT_EQ(d.rbFerncast->toolTip(), QStringLiteral("The clinical export is not available in this version."));
    // The clinical hint is no reason under the list; greyed CSV says why.
    EXPECT_EQ(d.lblUnavailable->text(), QStringLiteral("CSV has no form for stations."));
    EXPECT_EQ(d.rbCSV->toolTip(), d.lblUnavailable->text());
    d.hide();
}

// Greyed choices say why under the list and on the button; a choice that is offered says nothing.
TEST(ExportDialogWindow, AGreyedChoiceSaysWhichQuestionStopsIt)
{
    TScriptedDialogService dialogs;
    TExam exam;
    exam.SetName(QStringLiteral("Finals"));
    TfrmQTIExport d;
    d.Exam = &exam;
    d.FromExam = true;
    d.AllowQTI = false;
    d.ExamType = exsNone;
    d.NoQTIReason = QStringLiteral("Question 3 is a Multiple Correct Answer Question, which QTI has no form for.");
    d.NoExchangeReason = QStringLiteral("Question 4 is a Modified Essay Question, which the exchange file has no "
                                        "records for.");
    d.show();
    EXPECT_FALSE(d.rbQTI->isEnabled());
    EXPECT_FALSE(d.rbFerncast->isEnabled());
    EXPECT_TRUE(d.lblUnavailable->isVisible());
    // The reasons come out in button order, QTI before the exchange file, whichever question
    // number they mention: here 3 and then 4.
    EXPECT_EQ(d.lblUnavailable->text(), d.NoQTIReason + QLatin1Char('\n') + d.NoExchangeReason);
    EXPECT_EQ(d.rbQTI->toolTip(), d.NoQTIReason);
    // Lets pending layout and paint events run, so that the picture shows the finished window.
    QCoreApplication::processEvents();
    printtest::KeepImage(d.grab().toImage(), QStringLiteral("export-greyed.png"));
    d.hide();

    // A second window with both outputs allowed: with no reason to show, the label has to
    // disappear and not stay as an empty line.
    TfrmQTIExport offered;
    offered.Exam = &exam;
    offered.FromExam = true;
    offered.AllowQTI = true;
    offered.ExamType = exsFerncast;
    offered.show();
    EXPECT_FALSE(offered.lblUnavailable->isVisible());
    offered.hide();
}

} // namespace
