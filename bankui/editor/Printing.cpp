// The question editor's printing and previews: the print-options dialog, the quick preview, and for a station
// the mark-sheet preview, after which the item pages follow the items the sheet added or removed.
#include "bankui/HigherWindows.h"
#include "bankui/QuestionPrint.h"
#include "bankui/editor/QuestionEdit.h"
#include "data/Defaults.h"
#include "model/QuestionStyleFactory.h"
#include "shell/DialogService.h"
#include "shell/UIHelpers.h"

#include <QGuiApplication>
#include <QTabWidget>

// The source points at the question itself and holds nothing of what is still only in the
// controls, so the print and preview commands store the form before they call this.
TQuestionPrintSource TfrmQuestionEdit::PrintSource()
{
    TQuestionPrintSource source;
    source.Question = fQuestion;
    source.CategoryTable = fCategoryTable;
    source.Bank = fCurrentBank;
    source.Owner = this;
    source.Language = fLanguage;
    source.FromExam = fFromExam;
    source.ExamQnNo = fExamQnNo;
    source.ForceRTF = fForceRTF;
    source.ForceVarel = fForceVarel;
    source.ForceExport = fForceExport;
    source.ExportFile = fExportFile;
    return source;
}

// Neither stores the form nor catches exceptions; actPrintExecute does both around it.
int TfrmQuestionEdit::Print()
{
    return TQuestionPrint(PrintSource()).Print();
}

void TfrmQuestionEdit::actPrintExecute()
{
    MainPageControlChanging();
    StoreForm();
    try {
        Print();
    } catch (const std::exception &e) {
        ShowErrorDialog(QStringLiteral("The ") + Defaults->QuestionLabel + QStringLiteral(" could not be printed."), &e,
                        0);
    }
}

void TfrmQuestionEdit::actPreviewExecute()
{
    MainPageControlChanging();
    StoreForm();
    try {
        // The modifiers are asked for at this moment instead of taken from the last event. Shift
        // on a station opens the mark sheet; any other case gets the quick preview.
        if (QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier) &&
            QuestionStyleTraits(CurrentStyle()).Station) {
            if (HigherWindows().Available(hwMarkSheet) && fQuestion) {
                TMarkSheetRequest request;
                request.Question = fQuestion;
                request.Bank = fCurrentBank;
                request.Language = fLanguage;
                request.ReadOnly = fReadOnly;
                request.Owner = this;
                // Comparing the counts relies on PreviewMarkSheet returning only once the sheet's
                // changes are in the question.
                const int before = fLogic ? fLogic->ItemCount(fLanguage) : 0;
                HigherWindows().PreviewMarkSheet(request);
                // Items inserted or deleted on the sheet get or lose their pages; the last new one is shown.
                ShowItemPages();
                // Going from 4 items to 6 shows page 6. Going from 4 to 2 with item 4 active falls
                // back to the Question page, while item 1 stays in front. Fixed pages have
                // negative tags, so a shrinking count does not move away from them.
                const int after = fLogic ? fLogic->ItemCount(fLanguage) : 0;
                if (after > before)
                    ActivatePage(ItemPageName(after));
                else if (ActiveTag() > after)
                    ActivatePage(QStringLiteral("tbsQuestion"));
            } else {
                TMessageRequest request;
                request.Text = THigherWindows::UnavailableHint(hwMarkSheet);
                request.Type = mtInformation;
                request.Buttons = mbOK;
                DialogService().MessageDlg(request);
            }
        } else {
            TQuestionPrint(PrintSource()).PreviewQuestion();
        }
    } catch (const std::exception &e) {
        ShowErrorDialog(QStringLiteral("The ") + Defaults->QuestionLabel + QStringLiteral(" could not be previewed."),
                        &e, 0);
    }
    // Reached from both previews and after a caught exception, so the MainPageControlChanging call
    // at the top is matched in each case.
    MainPageControlChange();
}
