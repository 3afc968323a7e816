#pragma once
// The responses of one checklist item of a station, or the station's special responses: their rich texts and
// feedback, adding, deleting and reordering them, and their scores and borders in the dialogs of one response.
// The dialog changes the station it is given at once; the caller hands it a copy and keeps or drops it.
#include "shell/BaseDialogForm.h"
#include "util/TLHVDefs.h"

class QAction;
class QLabel;
class QTabBar;
class TCustomOSCEResponse;
class TfraButtons;
class TOSCEStation;
class TOvCustomRichEdit;

class TfrmOSCEResps : public TfrmBaseSizeableDialog
{
    Q_OBJECT
public:
    explicit TfrmOSCEResps(QWidget *owner = nullptr);

    TOSCEStation *Station = nullptr;
    int ItemNo = 0; // 1-based item; 0 the station's special responses
    TResponseBorderStyle ResponseBorderStyle = rbsNone;
    TBorderLine DefaultBorderLine = blContinuous;
    TBorderLineWidth DefaultBorderWidth = blwThin;
    bool ReadOnly = false;
    QString ReadOnlyReason;

    int Count() const;
    TCustomOSCEResponse *Response(int index) const;

    QTabBar *tbcResponse = nullptr;
    QWidget *pnlResponse = nullptr;
    TOvCustomRichEdit *redResponse = nullptr, *redPosFeedback = nullptr, *redNegFeedback = nullptr;
    QAction *actLeft = nullptr, *actRight = nullptr, *actAdd = nullptr, *actDelete = nullptr, *actEdit = nullptr;
    QAction *actBorders = nullptr, *actScores = nullptr;
    QAction *actTextLabels = nullptr;
    TfraButtons *fraButtons = nullptr;
    QLabel *lblReadOnly = nullptr; // says that the responses are only shown, and why

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString TabCaption(int number) const;
    void Recaption();
    void ShowResponse();
    void SaveResponse();
    void UpdateActions();
    void Add();
    void Delete();
    void Move(int step);
    void EditScores();
    void EditBorders();

    int fShown = -1;  // the response the boxes hold
    int fLastBox = 0; // 0 response text, 1 positive feedback, 2 negative feedback
};
