#pragma once
// The please-wait window of long operations: a message, a progress bar (which cycles by itself when the
// operation has no step count) and an optional Cancel button that the operation checks between steps.
#include "shell/BaseForm.h"

class QLabel;
class QProgressBar;
class QTimer;
class QWidget;
class TfraButtons;

class TfrmPleaseWait : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmPleaseWait(QWidget *owner = nullptr);
    ~TfrmPleaseWait() override;

    const QString &Text() const { return fText; }
    // Shown at once, with pending events let through so that a Cancel click is seen.
    void SetText(const QString &text);
    int MaxValue() const { return fMaxValue; }
    // 0: no step count; the bar then moves by itself.
    void SetMaxValue(int value);
    int Value() const { return fValue; }
    void SetValue(int value);
    bool ShowCancel() const { return fShowCancel; }
    void SetShowCancel(bool value);
    bool Cancelled() const { return fCancelled; }
    void SetCancelled(bool value) { fCancelled = value; }
    int AutoMaxValue() const { return fAutoMaxValue; }
    void SetAutoMaxValue(int value) { fAutoMaxValue = value; }
    // Shows the window through the dialog service.
    void Show();

    void setVisible(bool visible) override;

    QLabel *pnlMessage = nullptr;
    QWidget *pnlProgress = nullptr;
    QProgressBar *ggeProgress = nullptr;
    QLabel *pnlPleaseWait = nullptr;
    TfraButtons *fraButtons = nullptr;
    QTimer *tmrDisplay = nullptr;

    // The display timer's tick: one step further, from 0 again after AutoMaxValue.
    void tmrDisplayTimer();
    void btnCancelClick();

private:
    void MoveBar(int value);

    int fAutoMaxValue = 100;
    bool fCancelled = false;
    int fMaxValue = 0;
    bool fShowCancel = false;
    QString fText;
    int fUpdateDelta = 1;
    int fValue = 0;
    bool fBusyCursor = false;
};

// The instance the program's shut-down shows; other callers create their own.
extern TfrmPleaseWait *frmPleaseWait;
