#pragma once
// Edits one paragraph setting of a format style: justification and the three indents, shown in inches or
// centimetres. The dialog works on its own copy; the caller reads Para after OK.
#include "data/Format.h"
#include "shell/BaseDialogForm.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class TfraButtons;

class TfrmParagraph : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmParagraph(QWidget *owner = nullptr);

    TPara &Para() { return FPara; }
    const TPara &Para() const { return FPara; }
    TOvUnits ParaUnits() const { return FUnits; }
    void SetParaUnits(TOvUnits units) { FUnits = units; }

    QGroupBox *rgpJustify;
    QButtonGroup *grpJustify;
    QGroupBox *gbxIndents;
    QLineEdit *edtFirst;
    QLineEdit *edtLeft;
    QLineEdit *edtRight;
    QRadioButton *rbInch;
    QRadioButton *rbCm;
    TfraButtons *fraButtons;

public slots:
    void FormShow();
    void UnitsChanged();
    void IndentsChanged();
    void TfraButtonsbtnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TPara FPara;
    TOvUnits FUnits = suInch;
    int FParaLock = 0;
    int FUnitLock = 0;
};
