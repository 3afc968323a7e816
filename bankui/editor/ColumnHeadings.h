#pragma once
// The tick-box columns of an examiner's or role player's mark sheet: one column heading per line, and whether
// the sheet prints boxes for marks.
#include "shell/BaseDialogForm.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class TfraButtons;

class TfrmColumnHeadings : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmColumnHeadings(QWidget *owner = nullptr);

    QLabel *lblHeadings = nullptr;
    QPlainTextEdit *memHeadings = nullptr;
    QCheckBox *chkTickBox = nullptr;
    TfraButtons *fraButtons = nullptr;
};
