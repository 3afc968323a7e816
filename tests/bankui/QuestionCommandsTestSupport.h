/*
 * Extends the question view fixture so that a test can fire the view's actions and then read the
 * outcome straight from the tables. Set-up turns auditing on and leads it into a list. The
 * selection helpers fill the view and refresh its actions, Trigger fires one of them, and the
 * query helpers then look at the question, category link and lock rows. Locks of the second user
 * sit on a connection that is opened on first use, and they are released before the base fixture
 * is taken down.
 */
#pragma once
// The questions view over the seeded bank with its commands registered, auditing into a list, and a second
// connection to the same database standing in for another user's workstation.
#include "bankui/QuestionCommands.h"
#include "data/Lock.h"
#include "data/SqlUtils.h"
#include "shell/ScriptedDialogService.h"
#include "tests/bankui/QuestionViewTestSupport.h"

#include <QItemSelectionModel>
#include <QTreeView>

class QuestionCommandsTest : public QuestionViewTest
{
protected:
    void SetUp() override
    {
        QuestionViewTest::SetUp();
        // A skip or fatal failure in the base set-up ends only that function, so it has to be
        // asked for here before the settings and the user are touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        fSettings.AuditEnabled = true;
        // Each audit entry becomes one line with the bank in front, such as "BANK1: Question 4 in
        // Bank ...", which is the form the tests compare. The lambda holds this, so the hook must
        // not be called once the fixture is gone.
        fSettings.AuditHook = [this](const QString &text, const QString &, const QString &bank, int) {
            AuditLines << bank + QStringLiteral(": ") + text;
        };
        fSettings.QuestionValidate = false;
        fSettings.Languages = 1;
        fSettings.Language = 0;
        fSettings.BankLabel = QStringLiteral("Bank");
        fUser->SetDescription(QStringLiteral("Writer One"));
    }
    void TearDown() override
    {
        // The locks go first, while their connection and the base fixture are still there.
        fOtherLocks.clear();
        QuestionViewTest::TearDown();
    }

    int Status(int number, const QString &bank = QStringLiteral("BANK1"))
    {
        // Count is used here to read one number, the status itself, and not to count rows. Only
        // the row with version -1 is looked at.
        return Count("SELECT [status] FROM [dbo].[qn] WHERE [bank] = ? AND [number] = ? AND [version] = -1",
                     {bank, number});
    }
    QString Column(const QString &column, int number, const QString &bank = QStringLiteral("BANK1"))
    {
        // A column name cannot be a bound parameter, so it is joined into the statement; the bank
        // and the number are bound.
        QSqlQuery q =
            Sql("SELECT [" + column + "] FROM [dbo].[qn] WHERE [bank] = ? AND [number] = ? AND [version] = -1",
                {bank, number});
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    // The comment of the newest change-history line.
    QString LastChange(int number, const QString &bank = QStringLiteral("BANK1"))
    {
        // The newest entry is the first line of the column. A run of line breaks counts as one
        // separator, so CR LF does not yield an empty line in between.
        const QString first = Column("changes", number, bank).split(QRegularExpression("[\r\n]+")).value(0);
        // Three tab-separated fields come before the comment. Without an end index, section keeps
        // everything from the fourth field on, even if the comment has tabs of its own.
        return first.section(QLatin1Char('\t'), 3);
    }
    int ChangeLines(int number, const QString &bank = QStringLiteral("BANK1"))
    {
        // Empty parts are skipped, so a line break after the last entry does not count as another
        // line.
        return int(Column("changes", number, bank).split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts).size());
    }
    QList<int> CategoriesOf(int number, const QString &bank = QStringLiteral("BANK1"))
    {
        // Links with an item number other than -1 are left out, and the order lets a test compare
        // with a sorted list.
        QSqlQuery q = Sql("SELECT [catnumber] FROM [dbo].[qncat] WHERE [bank] = ? AND [qnnumber] = ? AND "
                          "[itemnumber] = -1 ORDER BY [catnumber]",
                          {bank, number});
        QList<int> result;
        while (q.next())
            result << q.value(0).toInt();
        return result;
    }
    int Locks() { return Count("SELECT COUNT(*) FROM [dbo].[locks]"); }
    // Another user, on a connection of their own, takes the edit lock of a question.
    TLock &OtherUserLocks(int number, const QString &bank = QStringLiteral("BANK1"))
    {
        if (!fOther.isValid())
            fOther = OpenSecondConnection();
        // The lock key is bank, underscore and number, for example "BANK1_4". The returned
        // reference survives further calls because the vector moves only the pointers, but it
        // dangles once fOtherLocks is cleared.
        fOtherLocks.push_back(std::make_unique<TLock>(fOther, QStringLiteral("Question"), 0, QStringLiteral("other"),
                                                      bank + QStringLiteral("_") + QString::number(number),
                                                      QStringLiteral("qn")));
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(fOtherLocks.back()->Obtain());
        return *fOtherLocks.back();
    }
    // Lists the whole bank (the root collapsed) and selects the questions by number.
    void ListBankAndSelect(const QList<int> &numbers)
    {
        fView->UpdateQuestions(1, false, true);
        fView->lvQuestions->selectionModel()->clearSelection();
        for (int number : numbers) {
            // A question that is not listed gives a negative row. ASSERT leaves only this helper,
            // so the calling test would run on with an incomplete selection.
            const int row = fView->QuestionModel->RowOfKey(TDisplayQuestionList::Index("BANK1", number));
            ASSERT_GE(row, 0) << number;
            fView->lvQuestions->selectionModel()->select(fView->QuestionModel->index(row, 0),
                                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        if (numbers.size() == 1)
            fView->SelectOnly(fView->QuestionModel->RowOfKey(TDisplayQuestionList::Index("BANK1", numbers[0])));
        // Trigger insists on an enabled action, so the action states are brought into line with
        // the new selection here.
        fView->SetActions();
    }
    void Trigger(const char *action)
    {
        QAction *a = fView->SharedAction(QString::fromLatin1(action));
        ASSERT_TRUE(a);
        // A disabled action ignores trigger(), so without this check a test would go on as if the
        // command had run.
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
    }

    QStringList AuditLines;
    QSqlDatabase fOther;
    // Declared after fOther, so that the locks are also destroyed before the connection handle if
    // TearDown has not cleared them.
    std::vector<std::unique_ptr<TLock>> fOtherLocks;
};
