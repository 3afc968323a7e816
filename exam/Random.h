#pragma once
// The random-count dialog: how many questions to pick at random, offered up to the largest count allowed. Only
// the arrows keep to that count; a typed number is taken as it is.
#include "shell/BaseDialogForm.h"

class QLineEdit;
class QSpinBox;
class TfraButtons;

class TfrmRandom : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmRandom(QWidget *owner = nullptr);

    // On entry the largest count allowed, after OK the chosen count.
    int MaxRandom = 0;

    QLineEdit *edtNumber = nullptr;
    QSpinBox *udNumber = nullptr;
    TfraButtons *fraButtons = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnOKClick();
    bool fSyncing = false;
};
