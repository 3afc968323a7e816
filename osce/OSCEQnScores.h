#pragma once
// The scores of one checklist item of a station: maximum, weighted score, pass mark, bonus marks, the grade
// scale, the learning objective and whether the item shows tick boxes. The caller sets the values, shows the
// dialog and reads them back after OK; Cancel leaves them as they were set.
#include "shell/BaseDialogForm.h"
#include "util/StringList.h"

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TfraButtons;
class TOvStringGrid;

class TfrmQnScores : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmQnScores(QWidget *owner = nullptr);

    float MaxScore = 0, Weighted = 0, PassMark = 0, BonusMarks = 0, LowestScore = 0, HighestScore = 0;
    TStringList TextList, ScoreList;
    bool QnTickBox = false;  // the item shows no tick boxes
    bool StnTickBox = false; // the sheet shown has tick boxes
    int Topic = 0;           // 0: none
    // The station's topics (number, name); without any the objective cannot be chosen and Topic stays.
    std::vector<std::pair<int, QString>> Topics;
    QString TopicLabel, QuestionLabel;

    QLineEdit *edtMaxScore = nullptr, *edtWeighted = nullptr, *edtPassMark = nullptr, *edtBonusMarks = nullptr;
    QLineEdit *edtLowestScore = nullptr, *edtHighestScore = nullptr;
    TOvStringGrid *sgdGrades = nullptr;
    QPushButton *btnAdd = nullptr, *btnInsert = nullptr, *btnDelete = nullptr;
    QLabel *lblTopic = nullptr;
    QComboBox *cbxTopic = nullptr;
    QCheckBox *chkTickBox = nullptr;
    TfraButtons *fraButtons = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
