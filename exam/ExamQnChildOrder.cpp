// The examination-questions view's commands that change the order of its questions: up and down, the move dialog,
// a drop on a row, renumbering and randomising.
#include "data/Defaults.h"
#include "exam/ExamQnChild.h"
#include "exam/ExamQnListModel.h"
#include "exam/ExamQuestionsLogic.h"
#include "exam/MoveQuestion.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQn.h"
#include "model/exam/ExamQnList.h"
#include "shell/DialogService.h"
#include "util/Article.h"
#include "util/SysUtils.h"

#include <QStringList>
#include <QTableView>

#include <algorithm>

void TfrmExamQnChild::MoveUp()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    if (const int target = MoveUpTarget(ExamQnModel->Row(rows.front())->ExamQnNo()); target > 0)
        RenumberQuestions(target);
}

void TfrmExamQnChild::MoveDown()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    if (const int target = MoveDownTarget(ExamQnModel->Row(rows.front())->ExamQnNo(), fExamQuestions->Count());
        target > 0)
        RenumberQuestions(target);
}

void TfrmExamQnChild::MoveByDialog()
{
    if (!Ready() || SelectedRows().empty())
        return;
    const int start = fCurrentExam->StartQn();
    TfrmMoveQuestion dialog(this);
    dialog.FirstQuestion = start;
    dialog.LastQuestion = fExamQuestions->Count() + start - 1;
    if (DialogService().ExecDialog(dialog) == mrOK)
        RenumberQuestions(MoveDialogTarget(dialog.ToQuestion, start));
}

void TfrmExamQnChild::DropOnRow(int row)
{
    if (!AcceptsDrop() || SelectedRows().empty())
        return;
    const TExamQn *onto = ExamQnModel->Row(row);
    if (!onto) {
        MessageDlg(QStringLiteral("Drop the %1s onto %2 of the list.")
                       .arg(Defaults->QuestionLabel, WithIndefiniteArticle(Defaults->QuestionLabel)),
                   mtWarning, 0, mbOK);
        Reload(SelectedKeys());
        return;
    }
    // The dialog offers the row before the one dropped on, read back by the rule of the Move command.
    const int start = fCurrentExam->StartQn();
    TfrmMoveQuestion dialog(this);
    dialog.FirstQuestion = start;
    dialog.LastQuestion = fExamQuestions->Count() + start - 1;
    dialog.ToQuestion = DropDialogDefault(onto->ExamQnNo(), start) - start;
    if (DialogService().ExecDialog(dialog) == mrOK)
        RenumberQuestions(MoveDialogTarget(dialog.ToQuestion, start));
}

QStringList TfrmExamQnChild::SelectedKeys() const
{
    QStringList keys;
    for (int row : SelectedRows()) {
        const TExamQn *qn = ExamQnModel->Row(row);
        keys << TExamQnRowKey{qn->BankName(), qn->BankQnNo(), qn->BankItemNo()}.Key();
    }
    return keys;
}

void TfrmExamQnChild::SelectKeys(const QStringList &keys)
{
    std::vector<int> rows;
    for (int i = 0; i < ExamQnModel->rowCount(); ++i) {
        const TExamQn *qn = ExamQnModel->Row(i);
        if (keys.contains(TExamQnRowKey{qn->BankName(), qn->BankQnNo(), qn->BankItemNo()}.Key()))
            rows.push_back(i);
    }
    SelectRows(rows);
}

void TfrmExamQnChild::Reload(const QStringList &keys)
{
    LoadQuestions(true, true);
    SelectKeys(keys);
}

void TfrmExamQnChild::RenumberQuestions(int target)
{
    if (!Ready() || !MayModify())
        return;
    const std::vector<int> selected = SelectedRows();
    if (selected.empty())
        return;
    const int rows = fExamQuestions->Count();
    // The rows shown are the whole list here: moves are off while a sub-test is listed.
    std::vector<int> listIndexes;
    for (int row : selected)
        for (int i = 0; i < rows; ++i)
            if (fExamQuestions->Items(i) == ExamQnModel->Row(row))
                listIndexes.push_back(i);
    const QStringList keys = SelectedKeys();
    // "After" the last question asks for the place behind it, which is the last place.
    target = std::clamp(target, 1, rows);
    if (ExamGone())
        return;
    TExamQuestionsLogic::TMoveResult result;
    try {
        result = Logic().Move(*fExamQuestions, listIndexes, target);
    } catch (const std::exception &e) {
        // Nothing was written; the user is told and finds the rows as they were.
        ShowError(e);
        Reload(keys);
        return;
    }
    if (!result.Written) {
        SelectKeys(result.Reselect.isEmpty() ? keys : result.Reselect);
        return;
    }
    AfterChange(FirstStyle(), true);
    SelectKeys(result.Reselect);
}

void TfrmExamQnChild::Randomise()
{
    if (!Ready() || !MayModify())
        return;
    if (MessageDlg(QStringLiteral("Randomise %1 Order.\n\rAre you sure?").arg(Defaults->QuestionLabel), mtConfirmation,
                   0, mbYes | mbNo) != mrYes)
        return;
    if (ExamGone())
        return;
    try {
        Logic().Randomise();
    } catch (const std::exception &e) {
        ShowError(e);
        LoadQuestions(true, false);
        return;
    }
    StoreColumnWidths();
    AfterChange(FirstStyle());
}
