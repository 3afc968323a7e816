#pragma once
// The scoring of one response of a station: its score scale, box size, marking rules, group, pass mark,
// essential flags and kind. The dialog writes into the response it is given (on OK, and when a new initial
// score is left), so a caller that may drop the change hands it a copy.
#include "model/Item.h"
#include "shell/BaseDialogForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TCustomOSCEResponse;
class TfraButtons;
class TOSCEStationDetail;
class TOvStringGrid;

class TfrmRespScores : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmRespScores(QWidget *owner = nullptr);

    TCustomOSCEResponse *Response = nullptr;
    TOSCEStationDetail *StationDetail = nullptr;
    TCustomItemList *StationItems = nullptr;
    bool Special = false;    // a special response of the station
    bool PrePrinted = false; // the scale is printed in advance and may not change
    bool EnhancedScoring = true;
    QString StationLabel, ItemLabel;

    // Every control into the response.
    void SaveToResponse();

    TOvStringGrid *sgdScores = nullptr;
    QPushButton *btnAdd = nullptr, *btnInsert = nullptr, *btnDelete = nullptr;
    QCheckBox *chkPrintText = nullptr, *chkPrintScore = nullptr, *chkFirstOnly = nullptr;
    QCheckBox *chkGrade = nullptr, *chkDouble = nullptr;
    QSpinBox *speBoxSize = nullptr;
    QCheckBox *chkSingleMark = nullptr, *chkTakeLast = nullptr;
    QLineEdit *edtInitialScore = nullptr, *edtPassMark = nullptr;
    QComboBox *cbxGroup = nullptr;
    QWidget *pnlEnhanced = nullptr;
    QCheckBox *chkEssentialPositive = nullptr, *chkEssentialNegative = nullptr, *chkNoScore = nullptr;
    QLabel *lblGroup = nullptr, *lblScoring = nullptr, *lblBoxSize = nullptr, *lblUsed = nullptr;
    TfraButtons *fraButtons = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TResponseType ChosenKind() const;
    void FillGrid();
    void KindOrGroupChanged();
    void UpdateEnabling();
    void Recalculate();

    bool fFilling = false;
};
