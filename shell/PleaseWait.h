#pragma once
// The please-wait window of long operations: a message, a progress bar (which cycles by itself when the
// operation has no step count) and an optional Cancel button that the operation checks between steps. It stays
// on top of the program, except that it steps aside while a dialog or message of the program is up, so that a
// question asked during a long run is never hidden behind it.
#include "shell/BaseForm.h"

#include <QList>
#include <QPointer>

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
    // True while a dialog or message of the program is up and the window has stepped aside for it.
    bool SteppedAside() const { return fAside; }

    QLabel *pnlMessage = nullptr;
    QWidget *pnlProgress = nullptr;
    QProgressBar *ggeProgress = nullptr;
    QLabel *pnlPleaseWait = nullptr;
    TfraButtons *fraButtons = nullptr;
    QTimer *tmrDisplay = nullptr;

    // The display timer's tick: one step further, from 0 again after AutoMaxValue.
    void tmrDisplayTimer();
    void btnCancelClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void MoveBar(int value);
    void StepAside(bool aside);
    void SetBusyCursor(bool busy);

    int fAutoMaxValue = 100;
    bool fCancelled = false;
    int fMaxValue = 0;
    bool fShowCancel = false;
    QString fText;
    int fUpdateDelta = 1;
    int fValue = 0;
    bool fBusyCursor = false;
    // The modal windows shown while the window is up; it stays hidden while any of them is.
    QList<QPointer<QWidget>> fCovering;
    bool fAside = false;
};

// The instance the program's shut-down shows; other callers create their own.
extern TfrmPleaseWait *frmPleaseWait;
