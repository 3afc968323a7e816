// The selected-questions dialog of the selection wizard, driven offscreen through object names on both
// databases: ordering and its enabling rules, Add from a selector search, saving the list as a new examination,
// CSV output per style, and the export with its locks held until the questions are marked.
#include "exam/QnSelection.h"
#include "bankui/HigherWindows.h"
#include "data/Lock.h"
#include "data/User.h"
#include "document/OvRichEdit.h"
#include "document/QuestionExport.h"
#include "document/QuestionReport.h"
#include "exam/QnSelectionLogic.h"
#include "model/DisplayQuestion.h"
#include "model/ScriptedPrompts.h"
#include "shell/FormSettings.h"
#include "shell/OvdButtons.h"
#include "shell/ScriptedDialogService.h"
#include "tests/bankui/QuestionPrintTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/exam/ExamTestSupport.h"
#include "tests/model/QuestionTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

// Triggers the actions of TfrmQnSelection, and calls TQnSelectionLogic directly, against a test
// database, then checks rows, files, lock rows, audit lines and stored questions. A test stores
// questions, reads them back into a TDisplayQuestionList with Found and opens the form over that
// list with Show. The form is given the address of the list, so moves and removals are visible on
// both sides. Dialogs and messages run inside the triggered action, so their scripted answers have
// to be queued before trigger is called. For the export, TFakeExport stands in for the window and
// keeps what it was handed, and it must be installed before the form is shown.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

using printui::Click;

// The export dialog as the exchange library will bring it: it records what it was given and whether the
// questions were still locked while it ran.
class TFakeExport : public THigherWindows
{
public:
    // Only the export window is reported as present, which is what enables actExport. A form shown
    // without this object installed has the action disabled, as the first test checks.
    bool Available(THigherWindow window) const override { return window == hwExport; }
    TQuestionExportOutcome ExportQuestions(QWidget *, TQuestionExportRequest &request) override
    {
        for (TQuestion *q : request.QuestionList)
            Exported << q->Number();
        AllowQTI = request.AllowQTI;
        NoQTIReason = request.NoQTIReason;
        CsvOfSeveral = request.CsvOfSeveral;
        // The count has to be taken here, inside the call, because the opener releases its locks
        // once the export is over. It covers question locks of any user, so a lock held by
        // somebody else is part of the number.
        LocksHeld = CountRows(MainConnection(), "SELECT COUNT(*) FROM [dbo].[locks] WHERE [type] = 'qn'");
        // Rich text and CSV are left to the opener's print, as the export window does.
        if (Output != foNone) {
            // A failed EXPECT does not leave the function, so the callback is tested again before
            // it is called.
            EXPECT_TRUE(request.Print) << "the opener hands its print to the export";
            if (request.Print)
                Printed = request.Print(Output, File);
        }
        // The outcome reports OK with LockQuestions set, as if the user had finished a QTI package
        // and wanted the questions locked. The lock test relies on this when it looks for
        // xstExported and the change line on the stored questions.
        TQuestionExportOutcome outcome;
        outcome.ModalResult = mrOK;
        outcome.QTIPackage = outcome.LockQuestions = true;
        return outcome;
    }
    QList<int> Exported;
    bool AllowQTI = false;
    QString NoQTIReason;
    bool CsvOfSeveral = false;
    // Starts at -1 so that an export that never ran cannot be mistaken for one that ran with no
    // locks held.
    int LocksHeld = -1;
    // With foNone the fake does not call the print it was handed. A test that wants a file written
    // sets this and File before it triggers the export.
    TForcedOutput Output = foNone;
    QString File;
    TWorkOutcome Printed;
};

// Fixture for the form tests. It supplies one bank and one user, helpers that store and look up
// questions, and ownership of the form under test.
class QnSelection : public ExamDbTest
{
protected:
    void SetUp() override
    {
        ExamDbTest::SetUp();
        // The base set-up can end without settings. Nothing below is then attempted, since the
        // rest of the set-up builds on what the base provides.
        if (!fSettings)
            return;
        // Starts filling AuditLines, which the saving test reads by index. Lines written before
        // this point would shift those indexes.
        RecordAudit();
        InstallQuestionReport();
        InstallQuestionExport();
        InstallRichEditPrinting();
        fUser.SetUserName(QStringLiteral("writer"));
        fUser.SetDescription(QStringLiteral("Wanda Writer"));
        fUser.SetUserLevel(ulAdministrator);
        fUser.SetPrivileges(DefaultUserPrivs(ulAdministrator));
        // The file name must equal the bank name used in Found and in the LoadQuestion calls, or
        // the lookups miss the stored questions. The longer name is the one expected in the audit
        // line, as 'Bank BANKA'.
        fBank.SetFileName(QStringLiteral("BANKA"));
        fBank.SetName(QStringLiteral("Bank BANKA"));
    }

    // Stores one active question whose title and stem carry its number, so that a test can
    // recognise it in written output. It writes to Text(0) and therefore needs a style that has a
    // text class; the old multiple-correct style is built by hand in the QTI test for that reason.
    void Store(TQuestionStyle style, int number, int items)
    {
        auto q = NewStyleQuestion(style, 1, items, number);
        q->SetTitle(QStringLiteral("Title %1").arg(number));
        q->SetStatus(qstActive);
        q->Text(0)->SetText(Rtf(QStringLiteral("Stem of question %1").arg(number)));
        InsertQuestion(*q);
    }
    // The questions of the numbers as a search of the selector lists them.
    void Found(TDisplayQuestionList &list, const QList<int> &numbers, bool select = false)
    {
        list.SetBankName(QStringLiteral("BANKA"));
        TDisplayQuestionCondition condition;
        condition.Numbers = numbers;
        list.Fill(TDisplayQuestionOptions{dqoDetails, dqoItems}, condition);
        // With select set, the entries come back marked estSelected, the state that the preview
        // list gives ticked questions on OK. The Add test uses this to imitate a finished selector
        // search.
        for (int i = 0; i < list.Count(); ++i)
            if (select)
                list.Items(i)->SetExamStatus(estSelected);
    }
    // Builds a new form, replacing one from an earlier call, and hands it the list, bank and user
    // before it is shown. Pending events are processed so that the rows, the focus and the enabled
    // actions have settled when the caller reads them.
    TfrmQnSelection &Show(TDisplayQuestionList &questions)
    {
        fForm = std::make_unique<TfrmQnSelection>();
        fForm->SetQuestions(&questions);
        fForm->SetSelectedBank(&fBank);
        fForm->SetSelectedUser(&fUser);
        fForm->show();
        QApplication::processEvents();
        return *fForm;
    }
    // The first column of the rows from top to bottom. It holds the question number as text, so a
    // test can turn an entry back into a number with toInt.
    QStringList Shown() const
    {
        QStringList rows;
        for (int i = 0; i < fForm->lvQuestions->topLevelItemCount(); ++i)
            rows << fForm->lvQuestions->topLevelItem(i)->text(0);
        return rows;
    }
    int Focused() const { return fForm->lvQuestions->indexOfTopLevelItem(fForm->lvQuestions->currentItem()); }
    // Changing the current row has to refresh the enabled actions by itself: the move test reads
    // actUp and actDown right after this call, without UpdateActions.
    void Focus(int row) { fForm->lvQuestions->setCurrentItem(fForm->lvQuestions->topLevelItem(row)); }

    TUser fUser;
    TBank fBank;
    std::unique_ptr<TfrmQnSelection> fForm;
};

TEST_P(QnSelection, RowsMoveAndGoWithTheirRulesAndAddTakesOnlyNewQuestions)
{
    for (int n : {11, 12, 13, 14})
        Store(qsSingleCA, n, 3);
    TDisplayQuestionList questions;
    Found(questions, {13, 11, 12});
    TfrmQnSelection &form = Show(questions);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Question Selector"));
    EXPECT_EQ(form.actSave->toolTip(), QStringLiteral("Save Questions in a new ") + Defaults->ExamLabel);
    EXPECT_EQ(form.fraButtons->btnCancel->text(), QStringLiteral("Close"));
    EXPECT_FALSE(form.fraButtons->btnOK->isVisible());
    // The starting order is read from the rows and not taken from the order of the numbers asked
    // for. Calling it a, b, c, moving the first row down gives b, a, c, and raising the last one
    // then gives b, c, a.
    const QStringList start = Shown();
    ASSERT_EQ(start.size(), 3);
    EXPECT_EQ(Focused(), 0);
    // The first row has nothing above it, so Up is off while Down is on. At the last row, further
    // down, it is the other way round.
    EXPECT_FALSE(form.actUp->isEnabled());
    EXPECT_TRUE(form.actDown->isEnabled());
    EXPECT_FALSE(form.actAdd->isEnabled()) << "no selector search given";
    // No THigherWindows object is installed in this test, so the export is off and its tooltip has
    // to give the reason.
    EXPECT_FALSE(form.actExport->isEnabled());
    EXPECT_EQ(form.actExport->toolTip(), THigherWindows::UnavailableHint(hwExport));

    form.actDown->trigger();
    EXPECT_EQ(Shown(), (QStringList{start[1], start[0], start[2]}));
    EXPECT_EQ(Focused(), 1) << "the moved row stays focused";
    Focus(2);
    EXPECT_FALSE(form.actDown->isEnabled());
    EXPECT_TRUE(form.actUp->isEnabled());
    form.actUp->trigger();
    EXPECT_EQ(Shown(), (QStringList{start[1], start[2], start[0]}));
    EXPECT_EQ(questions.Items(0)->Number(), start[1].toInt()) << "the caller's list follows the rows";

    // The selector finds 12 (listed already) and 14: only 14 is added, at the end.
    form.SetSelectorSearch([this](TDisplayQuestionList &found) {
        Found(found, {12, 14}, true);
        return true;
    });
    // The actions are refreshed explicitly after the search has been handed over, before the
    // enabling of Add is read.
    form.UpdateActions();
    ASSERT_TRUE(form.actAdd->isEnabled());
    form.actAdd->trigger();
    EXPECT_EQ(Shown(), (QStringList{start[1], start[2], start[0], QStringLiteral("14")}));
    // A picture of the form is saved only when TH_APP_SHOTS names a folder. No expectation depends
    // on it, and the form is resized just for the picture.
    if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty()) {
        form.resize(520, 360);
        QApplication::processEvents();
        form.grab().save(dir + QStringLiteral("/qn-selection.png"));
    }

    // Dropping the first of b, c, a, 14 leaves c, a, 14. The caller's list must shrink from four
    // to three with the rows.
    Focus(0);
    form.actRemove->trigger();
    EXPECT_EQ(Shown(), (QStringList{start[2], start[0], QStringLiteral("14")}));
    EXPECT_EQ(questions.Count(), 3);
}

TEST_P(QnSelection, SavingMakesANewExaminationInTheListsOrder)
{
    for (int n : {21, 22, 23})
        Store(qsSingleCA, n, 3);
    Store(qsExtended, 24, 5);
    TDisplayQuestionList questions;
    Found(questions, {23, 21, 22, 24});
    TfrmQnSelection &form = Show(questions);
    // The order the user gave: 22, 21, 23, then the extended-matching question.
    std::vector<int> order;
    // The expected places are taken from the list as it was filled. Only the position of 24 is
    // fixed, because the checks below expect its five stems at places 4 to 8, after the three
    // single questions.
    for (int i = 0; i < questions.Count(); ++i)
        order.push_back(questions.Items(i)->Number());
    ASSERT_EQ(order.size(), 4u);
    ASSERT_EQ(order.back(), 24);
    TScriptedDialogService dialogs;
    QString proposed, caption;
    // Two dialogs are expected in this order: the save dialog, whose number and name are filled
    // in, and a second one that is confirmed unchanged. A dialog that does not fit the script
    // shows up in Problems.
    dialogs
        .DriveDialog([&](QDialog &d) {
            caption = d.windowTitle();
            // The proposed number of questions is read before the test types anything, so it is
            // the form's own value.
            proposed = d.findChild<QLineEdit *>(QStringLiteral("edtNumber"))
                           ? d.findChild<QLineEdit *>("edtNoOfQuestions")->text()
                           : QString();
            d.findChild<QLineEdit *>(QStringLiteral("edtNumber"))->setText(QStringLiteral("40"));
            d.findChild<QLineEdit *>(QStringLiteral("edtName"))->setText(QStringLiteral("Mock"));
            Click(d, "btnOK");
        })
        .DriveDialog([](QDialog &d) { Click(d, "btnOK"); });
    form.actSave->trigger();
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    EXPECT_EQ(caption, QStringLiteral("Save as ") + Defaults->ExamLabel);
    // The extended-matching question counts once per stem: 3 single questions + 5 stems = 8
    // places, while the list has just four entries.
    EXPECT_EQ(proposed, QStringLiteral("8")) << "three questions and the five stems";
    const QStringList rows = QuestionRows(40, -1);
    ASSERT_EQ(rows.size(), 8) << rows.join(" ").toStdString();
    // A row reads place:question:item. For the single questions only the first two parts are
    // checked, so p = 0 needs a row beginning with 1 and the first number of the list.
    for (int p = 0; p < 3; ++p)
        EXPECT_TRUE(rows[p].startsWith(QStringLiteral("%1:%2:").arg(p + 1).arg(order[p]))) << rows[p].toStdString();
    // The stems are numbered from 1 within question 24. Row index 3 is therefore "4:24:1" and row
    // index 7 is "8:24:5".
    for (int p = 3; p < 8; ++p)
        EXPECT_EQ(rows[p], QStringLiteral("%1:24:%2").arg(p + 1).arg(p - 2));
    // The examination is made as the examinations view makes one, with its line, before its questions'.
    ASSERT_EQ(AuditLines.size(), 5);
    EXPECT_EQ(AuditLines[0], QStringLiteral("%1 40 added").arg(Defaults->ExamLabel));
    EXPECT_EQ(AuditLines[1],
              QStringLiteral("Added Question %1 from Bank 'Bank BANKA' to %2 40 version 1 (using selector)")
                  .arg(order[0])
                  .arg(Defaults->ExamLabel));
    EXPECT_TRUE(form.isVisible()) << "the dialog stays open";
}

TEST_P(QnSelection, CsvOfTwoStylesWritesTwoFilesWithTheStyleInTheirNames)
{
    Store(qsSingleCA, 31, 3);
    Store(qsMultipleTF, 32, 3);
    QTemporaryDir dir;
    TDisplayQuestionList questions;
    Found(questions, {31, 32});
    TfrmQnSelection &form = Show(questions);
    const QString chosen = dir.filePath(QStringLiteral("picked.csv"));
    TScriptedDialogService dialogs;
    // The file name is typed after the two radio buttons are clicked, so that nothing they do to
    // the edit can replace it. The message answered afterwards is the one that reports the
    // completed export.
    dialogs
        .DriveDialog([&](QDialog &d) {
            Click(d, "rbFile");
            Click(d, "rbFileCSV");
            d.findChild<QLineEdit *>(QStringLiteral("edtFileName"))->setText(chosen);
            Click(d, "btnOK");
        })
        .AnswerMessage(mrOK);
    form.actPrint->trigger();
    // The style name goes between the base name and the extension, so picked.csv becomes two
    // files. The entries are sorted by name, which puts Multiple before Single although 31 was
    // found first. Comparing the whole folder also shows that no plain picked.csv was written.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("picked Multiple True-False.csv"),
                           QStringLiteral("picked Single Correct Answer.csv")}));
    EXPECT_TRUE(dialogs.Last().Text.startsWith(QStringLiteral("Export Complete.\r\n")))
        << dialogs.Last().Text.toStdString();
}

TEST_P(QnSelection, ExportKeepsEveryLockUntilTheQuestionsAreMarkedAndSkipsOneBeingEdited)
{
    Store(qsSingleCA, 41, 3);
    Store(qsSingleCA, 42, 3);
    Store(qsSingleCA, 43, 3);
    TFakeExport exporter;
    // Declared after the exporter, so it is destroyed first and the fake is never left installed
    // after its own lifetime. It also has to precede Show, since the next check expects the export
    // to be enabled already.
    THigherWindowsScope installed(exporter);
    TDisplayQuestionList questions;
    Found(questions, {41, 42, 43});
    TfrmQnSelection &form = Show(questions);
    ASSERT_TRUE(form.actExport->isEnabled());
    // Someone else edits 42.
    TLock other(MainConnection(), QStringLiteral("Question"), 0, QStringLiteral("someone"),
                questions.Find(QStringLiteral("BANKA"), 42)->LockObject(), QStringLiteral("qn"));
    ASSERT_TRUE(other.Obtain());
    TScriptedDialogService dialogs;
    dialogs.AnswerMessage(mrYes);
    form.actExport->trigger();
    ASSERT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Message).size(), 1u);
    EXPECT_TRUE(dialogs.Last().Text.startsWith(
        QStringLiteral("Cannot export Question 42, it is being edited by another user.\n(")))
        << dialogs.Last().Text.toStdString();
    EXPECT_TRUE(dialogs.Last().Text.endsWith(QStringLiteral("Continue with the remaining Questions?")));
    EXPECT_EQ(exporter.Exported, (QList<int>{41, 43}));
    EXPECT_EQ(exporter.LocksHeld, 3) << "the other user's and both of ours, while the export ran";
    EXPECT_EQ(CountRows(MainConnection(), "SELECT COUNT(*) FROM [dbo].[locks] WHERE [type] = 'qn'"), 1)
        << "ours are released at the end";
    // The questions are loaded again from the database, so the export status and the change entry
    // are shown to be stored and not merely set on the list's entries.
    for (int n : {41, 43}) {
        auto q = LoadQuestion(QStringLiteral("BANKA"), n);
        EXPECT_EQ(q->ExportStatus(), xstExported) << n;
        EXPECT_TRUE(q->GetChanges().Text().contains(QStringLiteral("Question locked for export."))) << n;
    }
    // Answering Yes skips 42 for good: it must not be marked, since it was never handed to the
    // export.
    EXPECT_EQ(LoadQuestion(QStringLiteral("BANKA"), 42)->ExportStatus(), xstNone);
    other.Release();
}

// Rich text or CSV chosen in the export window is written by the list's own print, forced to that output and file;
// the print options it opens name the file, and the list's own print is as it was afterwards.
TEST_P(QnSelection, RichTextOrCsvChosenForTheExportIsWrittenByTheListsPrint)
{
    Store(qsSingleCA, 61, 3);
    QTemporaryDir dir;
    TFakeExport exporter;
    THigherWindowsScope installed(exporter);
    TDisplayQuestionList questions;
    Found(questions, {61});
    TfrmQnSelection &form = Show(questions);
    // The same form serves both rounds, so a forced output or file name left behind by the
    // rich-text round would show up in the CSV round.
    for (const auto &[output, name] : {std::pair{foRichText, "picked.rtf"}, std::pair{foCSV, "picked.csv"}}) {
        SCOPED_TRACE(name);
        exporter.Output = output;
        exporter.File = dir.filePath(QLatin1String(name));
        TScriptedDialogService dialogs;
        QString named;
        dialogs
            .DriveDialog([&](QDialog &d) {
                // The test never types a name here. It reads what the print options propose, which
                // must be the file chosen in the export window.
                named = d.findChild<QLineEdit *>(QStringLiteral("edtFileName"))->text();
                Click(d, "btnOK");
            })
            .AnswerMessage(mrNo); // not opened / the completed export acknowledged
        form.actExport->trigger();
        EXPECT_EQ(named, exporter.File);
        EXPECT_TRUE(exporter.Printed.Done);
        EXPECT_TRUE(QFile::exists(exporter.File));
        // Both force flags and the file name have to be cleared after the print, or the next
        // ordinary print from this form would still go to the export's file.
        EXPECT_FALSE(form.ForceRTF() || form.ForceExport());
        EXPECT_TRUE(form.ExportFile().isEmpty());
        EXPECT_TRUE(form.actExport->isEnabled()) << "the window is usable again";
    }
    // The rich text is opened after both rounds, so it must also have survived the CSV round. The
    // text looked for is the stem that Store wrote.
    QFile rtf(dir.filePath(QStringLiteral("picked.rtf")));
    ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(rtf.readAll().contains("Stem of question 61"));
}

// QTI is offered for the selection only when every question's style has an item form in it: an old multiple
// correct answer question keeps it from being offered, as a station does, and several questions without it are
// refused.
TEST_P(QnSelection, QTIIsOfferedOnlyWhenEveryQuestionHasAQTIForm)
{
    Store(qsSingleCA, 41, 3);
    Store(qsMultipleTF, 42, 3);
    Store(qsOSCE, 44, 2);
    // A row of the old style: it has no text class, only its question row.
    auto old = NewStyleQuestion(qsMultipleCA, 1, 0, 43);
    old->SetTitle(QStringLiteral("Title 43"));
    old->SetStatus(qstActive);
    InsertQuestion(*old);
    TFakeExport exporter;
    THigherWindowsScope installed(exporter);
    // The last number of a case is the one that decides the reason: in {41, 43} it is 43 that
    // keeps QTI from being offered, and the reason text is checked against Numbers.last().
    const struct {
        QList<int> Numbers;
        bool Shown, AllowQTI;
    } cases[] = {{{41, 42}, true, true}, {{43}, true, false}, {{44}, true, false}, {{41, 43}, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Numbers.last());
        TDisplayQuestionList questions;
        Found(questions, c.Numbers);
        ASSERT_EQ(questions.Count(), c.Numbers.size());
        TfrmQnSelection &form = Show(questions);
        TScriptedDialogService dialogs;
        dialogs.AnswerMessage(mrOK);
        // The fake appends to Exported, so the list is emptied for each case. AllowQTI is preset
        // to the opposite of what is expected, so a call that never reaches the fake fails the
        // check instead of passing on an old value.
        exporter.Exported.clear();
        exporter.AllowQTI = !c.AllowQTI;
        form.actExport->trigger();
        if (!c.Shown) {
            EXPECT_TRUE(exporter.Exported.isEmpty());
            ASSERT_FALSE(dialogs.Requests().empty());
            EXPECT_EQ(dialogs.Last().Text,
                      QStringLiteral("Cannot export Questions.\nThey must all be of a multiple-choice type."));
            continue;
        }
        EXPECT_EQ(exporter.Exported, c.Numbers);
        EXPECT_EQ(exporter.AllowQTI, c.AllowQTI);
        EXPECT_TRUE(exporter.CsvOfSeveral) << "the list's print writes one CSV file per style";
        // A selection QTI cannot take opens the window all the same, which says which question stops QTI.
        EXPECT_EQ(exporter.NoQTIReason.isEmpty(), c.AllowQTI) << exporter.NoQTIReason.toStdString();
        if (!c.AllowQTI) {
            EXPECT_TRUE(exporter.NoQTIReason.startsWith(QStringLiteral("Question %1 is ").arg(c.Numbers.last())))
                << exporter.NoQTIReason.toStdString();
        }
    }
}

// The list's own export and print, without the dialog: the questions are asked through the prompts given, and
// the print's outcome says what it wrote for the window to report.
TEST_P(QnSelection, TheListAsksThroughItsPromptsAndReturnsWhatItPrinted)
{
    Store(qsSingleCA, 51, 3);
    Store(qsSingleCA, 52, 3);
    Store(qsMultipleTF, 53, 3);
    TFakeExport exporter;
    THigherWindowsScope installed(exporter);
    TDisplayQuestionList questions;
    Found(questions, {51, 52, 53});
    TQnSelectionLogic logic(&questions);
    // Stays in force for the whole test and is given no answers. The last line checks that it was
    // never asked, which proves that messages went through the prompts or came back in the
    // outcome.
    TScriptedDialogService noDialogs;
    TLock other(MainConnection(), QStringLiteral("Question"), 0, QStringLiteral("someone"),
                questions.Find(QStringLiteral("BANKA"), 52)->LockObject(), QStringLiteral("qn"));
    ASSERT_TRUE(other.Obtain());
    {
        // Export has to return false after a No and leave nothing locked by itself. The one lock
        // still counted is the other user's on 52, so locks taken for 51 or 53 have been given
        // back.
        SCOPED_TRACE("declined");
        TScriptedPrompts prompts;
        prompts.Answer(TPromptAnswer::No);
        EXPECT_FALSE(logic.Export(prompts, nullptr, &fBank, &fUser));
        const auto asked = prompts.RecordsOf(TScriptedPrompts::TKind::Question);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].Text.startsWith(
            QStringLiteral("Cannot export Question 52, it is being edited by another user.\n(")))
            << asked[0].Text.toStdString();
        EXPECT_TRUE(asked[0].Text.endsWith(QStringLiteral("\nContinue with the remaining Questions?")));
        EXPECT_EQ(asked[0].PromptKind, TPromptKind::Confirmation);
        EXPECT_TRUE(exporter.Exported.isEmpty()) << "No ends the export before the window";
        EXPECT_EQ(CountRows(MainConnection(), "SELECT COUNT(*) FROM [dbo].[locks] WHERE [type] = 'qn'"), 1);
    }
    {
        // With a single question there is no rest to continue with. The user gets a warning note
        // instead of a question, and the text stops at the closing bracket without the line about
        // the remaining questions.
        SCOPED_TRACE("one question another user edits");
        TDisplayQuestionList one;
        Found(one, {52});
        TQnSelectionLogic single(&one);
        TScriptedPrompts prompts;
        EXPECT_FALSE(single.Export(prompts, nullptr, &fBank, &fUser));
        ASSERT_EQ(prompts.Records().size(), 1u);
        EXPECT_EQ(prompts.Records()[0].Kind, TScriptedPrompts::TKind::Note);
        EXPECT_EQ(prompts.Records()[0].PromptKind, TPromptKind::Warning);
        EXPECT_TRUE(prompts.Records()[0].Text.endsWith(QLatin1Char(')')));
        EXPECT_TRUE(exporter.Exported.isEmpty());
    }
    // The mixed block expects no question locks at all after its export, so the other user's lock
    // has to go first.
    other.Release();
    {
        SCOPED_TRACE("mixed styles");
        // Stored only now, after questions was filled, so 54 is not in the list behind logic. The
        // CSV block further down therefore still prints two styles: 51 and 52 in one file, 53 in
        // the other.
        Store(qsEssay, 54, 0);
        TDisplayQuestionList mixed;
        Found(mixed, {51, 54});
        TQnSelectionLogic two(&mixed);
        TScriptedPrompts prompts;
        // The window opens, with CSV (one file per style) offered for the two.
        EXPECT_TRUE(two.Export(prompts, nullptr, &fBank, &fUser));
        EXPECT_TRUE(prompts.Texts(TScriptedPrompts::TKind::Note).filter(QStringLiteral("Cannot export")).isEmpty());
        EXPECT_EQ(exporter.Exported, (QList<int>{51, 54}));
        EXPECT_FALSE(exporter.AllowQTI);
        EXPECT_EQ(exporter.NoQTIReason, QStringLiteral("Question 54 is a Modified Essay Question, which QTI has no "
                                                       "form for."));
        EXPECT_TRUE(exporter.CsvOfSeveral);
        EXPECT_EQ(CountRows(MainConnection(), "SELECT COUNT(*) FROM [dbo].[locks] WHERE [type] = 'qn'"), 0);
    }
    {
        SCOPED_TRACE("csv");
        QTemporaryDir dir;
        TReportOptions options;
        options.OutputDevice = sodExcel;
        options.FileName = dir.filePath(QStringLiteral("picked.csv"));
        // Print shows nothing itself. What was written, the closing message, a file to offer for
        // opening and any problems come back in the outcome for the caller to present.
        const TPrintOutcome out = logic.Print(&fBank, options);
        EXPECT_TRUE(out.Done);
        EXPECT_TRUE(out.Notes.empty());
        EXPECT_EQ(out.Written.size(), 2) << out.Written.join("; ").toStdString();
        EXPECT_TRUE(out.Completed.startsWith(QStringLiteral("Export Complete.\r\n")));
        EXPECT_TRUE(out.OfferToOpen.isEmpty()) << "CSV files are not offered for opening";
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }
    {
        SCOPED_TRACE("rich text that cannot be written");
        TReportOptions options;
        options.OutputDevice = sodFile;
        options.OutputFileType = ftRTF;
        // The folder does not exist, so the save must fail. The failure is returned as one error
        // note with the text of SaveProblem, while Done stays false and Written stays empty.
        options.FileName = QStringLiteral("/nonexistent-folder/picked.rtf");
        const TPrintOutcome out = logic.Print(&fBank, options);
        EXPECT_FALSE(out.Done);
        EXPECT_TRUE(out.Written.isEmpty());
        ASSERT_EQ(out.Notes.size(), 1u);
        EXPECT_EQ(out.Notes[0].Kind, TPromptKind::Error);
        EXPECT_EQ(out.Notes[0].Text, TOvRichEdit::SaveProblem(options.FileName));
    }
    EXPECT_TRUE(noDialogs.Requests().empty()) << "the list opens no window";
}

} // namespace

// The print options opened from the list keep their whole frame on the screen, title bar first, wherever they were
// left last time: above the screen, at its very top, or on a monitor that is gone.
TEST_P(QnSelection, PrintOptionsOpenWithTheirTitleBarOnTheScreenWhereverTheyWereLeft)
{
    Store(qsSingleCA, 71, 3);
    Store(qsSingleCA, 72, 3);
    TDisplayQuestionList questions;
    Found(questions, {71, 72});
    TFormSettingsList remembered(QStringLiteral("Forms"));
    remembered.SetOptions(TFormSettingsOptions(fsoForcePosition) | fsoForceSize);
    // The settings list is installed globally by address. The guard is declared after the list and
    // so runs before it is destroyed, also when an ASSERT leaves the test early.
    SetFormSettingsList(&remembered);
    const auto forget = qScopeGuard([] { SetFormSettingsList(nullptr); });
    TfrmQnSelection &form = Show(questions);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The second position is the subtle one: a client area placed exactly at the screen's top edge
    // would push the title bar above it, although the saved rectangle itself lies on the screen.
    for (const QPoint left : {QPoint(area.left() + 40, area.top() - 300), QPoint(area.left() + 40, area.top()),
                              QPoint(area.right() + 2000, area.top() + 10)}) {
        SCOPED_TRACE(QStringLiteral("left at %1,%2").arg(left.x()).arg(left.y()).toStdString());
        // A plain widget carries the geometry to be remembered. Saving it under the name
        // TfrmPrintOptions makes the print options find it when they open.
        QWidget where;
        where.setGeometry(QRect(left, QSize(600, 500)));
        remembered.SaveForm(QStringLiteral("TfrmPrintOptions"), where);
        TScriptedDialogService dialogs;
        QRect frame, client;
        dialogs.DriveDialog([&](QDialog &d) {
            QApplication::processEvents();
            frame = d.frameGeometry();
            client = d.geometry();
            Click(d, "btnCancel");
        });
        form.actPrint->trigger();
        // A default QRect is invalid, so this fails if the dialog was never driven and the
        // geometry was never read.
        ASSERT_TRUE(client.isValid()) << "the print options were shown";
        EXPECT_TRUE(area.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_GE(frame.top(), area.top()) << "the title bar is on the screen";
        // The comparison is strict on purpose. Without a title bar both tops would be equal, and
        // the checks on the frame would say nothing about a title bar.
        EXPECT_GT(client.top(), frame.top()) << "the frame's top is above the client area, on the screen";
    }
}

TH_INSTANTIATE_DB_TEST(QnSelection);
