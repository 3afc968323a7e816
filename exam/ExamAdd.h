#pragma once
// Asks which examinations to add to a manifest: a list of numbers, one a line, or a first and a last number.
#include "shell/BaseDialogForm.h"

#include <QList>

class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class TfraButtons;

// The numbers the dialog's answer names, in the order to add them: each line that is a whole number (others are
// skipped), or every number from first to last (none when either end is not a number or last is below first).
QList<int> ExamNumbersFromLines(const QString &lines);
QList<int> ExamNumbersFromRange(const QString &first, const QString &last);

class TfrmAddExam : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmAddExam(QWidget *owner = nullptr);

    // The numbers chosen, after OK.
    QList<int> Numbers() const;

    QRadioButton *rbNumbers = nullptr, *rbRange = nullptr;
    QPlainTextEdit *memNumbers = nullptr;
    QLineEdit *edtFirst = nullptr, *edtLast = nullptr;
    TfraButtons *fraButtons = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ChoiceChanged();
};
