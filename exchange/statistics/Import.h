#pragma once
// The Tools menu's statistics import: asks for a statistics file and opens "Define Examination" on it for the
// current bank. The form itself is never shown.
#include "shell/BaseDialogForm.h"
#include "shell/FileDialog.h"
#include "util/TLHVDefs.h"

class TBank;

class TfrmImportStats : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmImportStats(QWidget *owner = nullptr);

    TBank *fCurrentBank = nullptr;
    QString fUserName;
    TOpenDialog dlgImportFile;

    void Import(TImportStyle style);
};
