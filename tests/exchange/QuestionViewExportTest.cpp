// The questions view's Export command writing CSV through the export window and the print options: a question
// with linked ones shows its progress with Cancel, and a cancel leaves the old file whole, writes nothing beside
// it and is not reported or audited as an export.
#include "bankui/HigherWindows.h"
#include "bankui/QuestionViewPrint.h"
#include "document/OvRichEdit.h"
#include "document/PrintOptions.h"
#include "document/QuestionExport.h"
#include "document/QuestionReport.h"
#include "exchange/ExamExport.h"
#include "shell/PleaseWait.h"
#include "shell/ScriptedDialogService.h"
#include "tests/bankui/QuestionViewTestSupport.h"
#include "tests/model/QuestionTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace
{

// The program's export window, as the program installs it.
class TExportWindow : public THigherWindows
{
public:
    bool Available(THigherWindow window) const override { return window == hwExport; }
    TQuestionExportOutcome ExportQuestions(QWidget *owner, TQuestionExportRequest &request) override
    {
        return ExportQuestionsWindow(owner, request);
    }
};

} // namespace

class QuestionViewExport : public QuestionViewTest
{
protected:
    void SetUp() override
    {
        QuestionViewTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(fDir.isValid());
        InstallQuestionReport();
        InstallQuestionExport();
        InstallRichEditPrinting();
        fSettings.AuditEnabled = true;
        fSettings.BankLabel = QStringLiteral("Bank");
        fSettings.AuditHook = [this](const QString &text, const QString &, const QString &, int) {
            AuditLines << text;
        };
        // Question 4 has questions 1 and 3 linked to it.
        for (int other : {1, 3})
            Sql("INSERT INTO [dbo].[qnqn] ([qnnumber1], [qnversion1], [qnnumber2], [link], [bank]) "
                "VALUES (4, -1, ?, 1, 'BANK1')",
                {other});
        {
            QFile old(Target());
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("the old rows");
        }
        Open();
        fView->SetCurrentCategory(2);
        fView->Printing().Register();
        for (int row = 0; row < fView->QuestionList().Count(); ++row)
            if (fView->QuestionList().Items(row)->Number() == 4) {
                const QModelIndex index = fView->lvQuestions->model()->index(row, 0);
                fView->lvQuestions->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
                fView->lvQuestions->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                                        QItemSelectionModel::Rows);
            }
        ASSERT_EQ(fView->CurrentQuestion(), 4);
    }

    QString Target() const { return fDir.filePath(QStringLiteral("rows.csv")); }

    // Export → CSV to the target → the print options with the linked questions → OK; with cancel, the please-wait
    // window's Cancel is pressed as soon as it shows. The number of times it was cancelled.
    int Export(TScriptedDialogService &dialogs, bool cancel)
    {
        dialogs.DriveDialog([this](QDialog &d) {
            auto *csv = d.findChild<QRadioButton *>(QStringLiteral("rbCSV"));
            EXPECT_TRUE(csv && csv->isEnabled()) << "one question may go to CSV";
            if (csv)
                csv->click();
            d.findChild<QLineEdit *>(QStringLiteral("edtFileName"))->setText(Target());
            d.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        });
        dialogs.DriveDialog([](QDialog &d) {
            auto &options = static_cast<TfrmPrintOptions &>(d);
            // The linked questions and, so that the rows say whose they are, the titles.
            for (const char *name : {"chkIncludeLinked", "chkQnTitle"}) {
                QCheckBox *box = options.Check(QLatin1String(name));
                EXPECT_NE(box, nullptr) << name;
                if (box && !box->isChecked())
                    box->click();
            }
            d.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        });
        if (!cancel)
            dialogs.AnswerMessage(mrNo); // the written file is not opened
        int cancelled = 0;
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *wait = qobject_cast<TfrmPleaseWait *>(w); wait && wait->isVisible() && !wait->Cancelled()) {
                    wait->btnCancelClick();
                    ++cancelled;
                }
        });
        if (cancel)
            press.start(0);
        fView->SharedAction(QStringLiteral("actExportQuestion"))->trigger();
        press.stop();
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join(QLatin1Char('|')).toStdString();
        return cancelled;
    }

    QStringList Files() const
    {
        return QDir(fDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir fDir;
    QStringList AuditLines;
    TExportWindow fWindow;
    THigherWindowsScope fScope{fWindow};
};

TEST_P(QuestionViewExport, ACancelledCsvLeavesTheOldFileWholeAndIsNotReportedAsAnExport)
{
    TScriptedDialogService dialogs;
    EXPECT_EQ(Export(dialogs, true), 1) << "the linked questions show their progress with Cancel";
    EXPECT_TRUE(dialogs.RequestsOf(TScriptedDialogService::TKind::Message).empty()) << "no export message";
    EXPECT_EQ(Files(), QStringList{QStringLiteral("rows.csv")}) << "nothing written beside it, no staging folder";
    QFile kept(Target());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the old rows"));
    EXPECT_TRUE(AuditLines.filter(QStringLiteral("exported")).isEmpty()) << AuditLines.join('\n').toStdString();
}

TEST_P(QuestionViewExport, WithoutCancelTheRowsOfTheQuestionAndItsLinkedOnesAreWrittenAndAudited)
{
    TScriptedDialogService dialogs;
    EXPECT_EQ(Export(dialogs, false), 0);
    const QStringList written = Files().filter(QStringLiteral(".csv"));
    ASSERT_FALSE(written.isEmpty());
    QString rows;
    for (const QString &name : written) {
        QFile f(fDir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        rows += QString::fromLatin1(f.readAll());
    }
    EXPECT_FALSE(rows.contains(QStringLiteral("the old rows")));
    // The seeded questions have no texts, so their rows are empty: the heading row and one row for the question
    // and each of its two linked ones.
    EXPECT_EQ(rows.count(QStringLiteral("\r\n")), 4) << rows.toStdString();
    EXPECT_TRUE(AuditLines.contains(QStringLiteral("Question 4 exported from Bank 'BANK1'")))
        << AuditLines.join('\n').toStdString();
}

// The view holds the question's lock while the export window runs: Lock Question marks it exported under that lock,
// with its history line, instead of finding the view's own lock and refusing.
TEST_P(QuestionViewExport, LockQuestionMarksTheExportedQuestionUnderTheViewsOwnLock)
{
    fSettings.Languages = 1;
    {
        auto q = LoadQuestion(QStringLiteral("BANK1"), 4);
        TQuestionBankDefaults defaults;
        defaults.DefaultNoItems = 2;
        q->SetStyle(qsSingleCA);
        q->CreateQuestion(&defaults);
        q->Text(0)->SetText(Rtf(QStringLiteral("Which one?")));
        for (int i = 0; i < 2; ++i)
            q->Text(0)->GetItem(i)->SetText(Rtf(QStringLiteral("Choice %1").arg(i)));
        auto row = QuestionTable(QStringLiteral("BANK1"), 4);
        row->Edit();
        q->PartialSaveToFile(row.get(), 999);
        q->SetTable(nullptr);
    }
    fSettings.LockExportQuestions = true;
    TScriptedDialogService dialogs;
    const QString zip = fDir.filePath(QStringLiteral("package.zip"));
    bool lockOffered = false;
    dialogs.DriveDialog([&](QDialog &d) {
        d.findChild<QRadioButton *>(QStringLiteral("rbQTI"))->click();
        auto *lock = d.findChild<QCheckBox *>(QStringLiteral("chkLock"));
        lockOffered = lock->isEnabled();
        if (!lock->isChecked())
            lock->click();
        d.findChild<QLineEdit *>(QStringLiteral("edtFileName"))->setText(zip);
        d.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    fView->SharedAction(QStringLiteral("actExportQuestion"))->trigger();
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lockOffered);
    EXPECT_TRUE(QFile::exists(zip));
    for (const auto &message : dialogs.RequestsOf(TScriptedDialogService::TKind::Message))
        ADD_FAILURE() << "unexpected message: " << message.Text.toStdString();
    auto marked = LoadQuestion(QStringLiteral("BANK1"), 4);
    EXPECT_EQ(marked->ExportStatus(), xstExported);
    EXPECT_TRUE(marked->GetChanges().Text().contains(QStringLiteral("Question locked for export.")))
        << marked->GetChanges().Text().toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM [dbo].[locks]")), 0) << "every lock is given back";
}

TH_INSTANTIATE_DB_TEST(QuestionViewExport);
