#pragma once
// Asks where the selected examination questions go: after a question number, or to the beginning of the list.
// The caller sets the range of numbers offered (and, for a drop, the number to start from) and reads ToQuestion
// after OK.
#include "shell/BaseDialogForm.h"

class QLabel;
class QRadioButton;
class QSpinBox;
class TfraButtons;

class TfrmMoveQuestion : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmMoveQuestion(QWidget *owner = nullptr);

    int FirstQuestion = 1;
    int LastQuestion = 1;
    // The result: the number to move after; FirstQuestion - 1 for the beginning of the list.
    int ToQuestion = 0;

    QLabel *lblMove = nullptr;
    QRadioButton *rbAfter = nullptr;
    QRadioButton *rbStart = nullptr;
    QSpinBox *speQuestion = nullptr;
    TfraButtons *fraButtons = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void btnOKClick();
};
