#pragma once
// The questions of one bank as a number and title grid; returns the current number and the numbers of the
// selected range. It reads the bank once, however often it is shown.
#include "shell/BaseDialogForm.h"

#include <QStringList>

class QPushButton;
class QTableWidget;
class TovDataset;

class TfrmQuestionList : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmQuestionList(QWidget *owner = nullptr);

    const QString &BankName() const { return fBankName; }
    void SetBankName(const QString &value) { fBankName = value; }
    int CurrentQuestion() const { return fCurrentQuestion; }
    void SetCurrentQuestion(int value) { fCurrentQuestion = value; }
    // On OK: the numbers of every row of the selected range, top to bottom.
    const QStringList &QuestionList() const { return fQuestionList; }
    void SetQuestionTable(TovDataset *table) { fQuestionTable = table; }
    bool Loaded() const { return fLoaded; }

    QTableWidget *sgdQuestions = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr, *btnFind = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void LoadRows();
    void SelectCurrentQuestion();
    void btnOKClick();
    void btnFindClick();

    QString fBankName;
    int fCurrentQuestion = 0;
    QStringList fQuestionList;
    TovDataset *fQuestionTable = nullptr;
    bool fLoaded = false;
};
