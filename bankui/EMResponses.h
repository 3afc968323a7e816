#pragma once
// The responses of one extended-matching item that accepts several correct options: a grid of all the
// question's options in which the user ticks the correct ones and sets what marking and not marking each one
// scores, and the most options a candidate may mark. Scores equal to the bank's defaults are kept unset, so
// they follow later changes of the bank.
#include "model/EMQuestion.h"
#include "shell/BaseDialogForm.h"

class QLabel;
class QSpinBox;
class QTableWidget;
class TCustomBank;
class TfraButtons;

class TfrmEMResponses : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmEMResponses(QWidget *owner = nullptr);

    // The bank whose correct, incorrect and void scores stand for unset ones; without a bank the defaults of a
    // new bank do.
    void SetBank(const TCustomBank *bank);
    int ItemNo() const { return fItemNo; }
    void SetItemNo(int v) { fItemNo = v; }
    int MaxResponses() const { return fMaxResponses; }
    void SetMaxResponses(int v) { fMaxResponses = v; }
    void SetOptionList(const TEMOptionList *options) { fOptions = options; }
    void SetOptionNumbering(TNumberStyle v) { fOptionNumbering = v; }
    bool ReadOnly() const { return fReadOnly; }
    void SetReadOnly(bool v) { fReadOnly = v; }
    // Rewritten in place on OK.
    void SetResponseList(TEMResponseList *responses) { fResponses = responses; }

    // A tick cell counts as ticked when it starts with 1, T, Y, t or y.
    static bool IsTicked(const QString &cell);
    // A click in the tick column of data row `row` (0-based): toggles the tick; an option without a stored
    // marked score shows the bank's correct or incorrect score to match.
    void ToggleTick(int row);

    QWidget *pnlScores = nullptr;
    QWidget *pnlResponses = nullptr;
    QLabel *lblTick = nullptr;
    QLabel *lblMaxResponses = nullptr;
    QTableWidget *sgdResponses = nullptr;
    QSpinBox *speMaxResponses = nullptr;
    TfraButtons *fraButtons = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FillGrid();
    void SaveResponses();
    QString CellText(int row, int column) const;
    void SetCellText(int row, int column, const QString &text);

    TQuestionBankDefaults fBank;
    int fItemNo = 0;
    int fMaxResponses = 0;
    const TEMOptionList *fOptions = nullptr;
    TNumberStyle fOptionNumbering = nsUpperCase;
    bool fReadOnly = false;
    TEMResponseList *fResponses = nullptr;
};

// Score edits take digits, the minus sign, backspace and the locale's decimal separator only.
void InstallScoreKeyFilter(QWidget *edit);
// "%2.2f" of a score; an unset score prints "NAN".
QString ResponseScoreText(float value);
// The number a score cell or edit holds, read with the locale's or the program's decimal separator; NaN when it
// holds none.
float ReadScoreText(const QString &text);
