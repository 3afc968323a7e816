/*
 * Runs the question selector over the view's bank and hands the questions found to the
 * selected-questions dialog. Pending category edits are saved first, and two scope guards undo the
 * changes to the view on every way out. The dialog works on the list owned by the first search
 * result, so that result has to outlive it.
 */
#include "exam/SelectionWizard.h"

#include "bankui/CategoryChild.h"
#include "bankui/QuestionChild.h"
#include "exam/QnSelection.h"
#include "exam/Select.h"
#include "model/Bank.h"
#include "shell/DialogService.h"
#include "shell/UIHelpers.h"
#include "util/ScopeGuard.h"

void RunSelectionWizard(TfrmQuestionChild &view)
{
    TBank *bank = view.CurrentBank();
    if (!bank || !view.QuestionTable())
        return;
    if (TfrmCategoryChild *pane = view.CategoryPane(); pane && pane->isVisible())
        pane->SaveCategories();
    // Whatever happens, the view comes back on the bank's own settings and columns: the selector may have
    // switched banks.
    const TScopeExit restore([&view, bank] {
        bank->GetBankDefaults();
        view.UpdateColumns();
        view.RefreshData(nullptr);
    });
    TSelectedQuestions found;
    {
        TWaitCursor wait;
        found = SelectBankQuestions(*bank, nullptr, view.CurrentUser(), &view);
    }
    if (!found.Accepted())
        return;
    found.Questions->FilterSelected(false);
    if (found.Questions->Count() == 0)
        return;
    // Guards run in reverse order: the view is enabled again first, then its settings, columns and
    // data are restored.
    view.setEnabled(false);
    const TScopeExit enable([&view] { view.setEnabled(true); });
    TfrmQnSelection selection(&view);
    selection.SetQuestions(found.Questions.get());
    selection.SetSelectedBank(bank);
    selection.SetSelectedUser(view.CurrentUser());
    selection.SetQuestionTable(view.QuestionTable());
    // Called for a further search from within the dialog, while the captured references are still
    // alive. A cancelled search returns false and leaves the caller's list untouched.
    selection.SetSelectorSearch([&selection, bank, &view](TDisplayQuestionList &more) {
        TSelectedQuestions again = SelectBankQuestions(*bank, nullptr, view.CurrentUser(), &selection);
        if (!again.Accepted())
            return false;
        more.TakeAll(*again.Questions);
        return true;
    });
    DialogService().ExecDialog(selection);
}
