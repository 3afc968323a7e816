/*
 * Lets the user pick an export file, runs the TfrmOldImport dialog on it for the current bank and
 * then opens that bank's question tables again. The caller must set the bank and the user name
 * before calling Import; without a bank, or for another style, the call does nothing.
 */
#include "exchange/statistics/Import.h"

#include "exchange/statistics/OldImport.h"
#include "model/Bank.h"
#include "shell/DialogService.h"
#include "shell/UIHelpers.h"
#include "util/OvPaths.h"

TfrmImportStats::TfrmImportStats(QWidget *owner) : TfrmBaseDialog(owner)
{
    setObjectName(QStringLiteral("frmImportStats"));
    dlgImportFile.DefaultExt = QStringLiteral("exp");
}

void TfrmImportStats::Import(TImportStyle style)
{
    if (style != impsTLHV || !fCurrentBank)
        return;
    const QString title = QStringLiteral("Ferncast/Ridgecast/KTR Export Files");
    dlgImportFile.Owner = parentWidget();
    dlgImportFile.FileName.clear();
    dlgImportFile.InitialDir = GetMyDocumentsFolder(true);
    dlgImportFile.Title = title;
    dlgImportFile.Filter = title + QStringLiteral(" (*.exp)|*.exp|All Files (*.*)|*.*");
    if (!ExecuteOpenDialog(dlgImportFile))
        return;
    {
        TfrmOldImport dialog(parentWidget());
        dialog.fFileName = dlgImportFile.FileName;
        dialog.fCurrentBank = fCurrentBank;
        dialog.fUserName = fUserName;
        DialogService().ExecDialog(dialog);
    }
    // The block above has ended, so the dialog is already destroyed here; this runs whatever
    // result it returned.
    fCurrentBank->OpenQuestionTables();
}
