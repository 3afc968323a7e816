/*
 * Shows the progress of a running operation, repainting text and bar at once rather than waiting
 * for the event loop. Cancel only sets a flag, which the operation has to poll. While the window
 * is up, an application-wide event filter lists the modal windows shown over it and keeps it
 * hidden until that list is empty. The cancel flag and the bar's position outlast such a pause,
 * while a new show clears the flag.
 */
#include "shell/PleaseWait.h"

#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TfrmPleaseWait *frmPleaseWait = nullptr;

TfrmPleaseWait::TfrmPleaseWait(QWidget *owner) : TfrmBase(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmPleaseWait"));
    setWindowTitle(QStringLiteral("Please Wait"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setFixedSize(347, 169);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnlMessage = build.Label(QStringLiteral("pnlMessage"));
    pnlMessage->setAlignment(Qt::AlignCenter);
    pnlMessage->setWordWrap(true);
    pnlMessage->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(pnlMessage, 1);

    pnlProgress = build.Make<QWidget>(QStringLiteral("pnlProgress"));
    pnlProgress->setFixedHeight(20);
    auto *progressLayout = new QHBoxLayout(pnlProgress);
    progressLayout->setContentsMargins(32, 0, 32, 0);
    ggeProgress = TFormBuilder(pnlProgress).Make<QProgressBar>(QStringLiteral("ggeProgress"));
    ggeProgress->setTextVisible(false);
    ggeProgress->setRange(0, 100);
    ggeProgress->setValue(0);
    progressLayout->addWidget(ggeProgress);
    layout->addWidget(pnlProgress);

    pnlPleaseWait = build.Label(QStringLiteral("pnlPleaseWait"), QStringLiteral("Please Wait ..."));
    pnlPleaseWait->setAlignment(Qt::AlignCenter);
    pnlPleaseWait->setFixedHeight(41);
    layout->addWidget(pnlPleaseWait);

    fraButtons = new TfraButtons(this);
    fraButtons->btnOK->hide();
    fraButtons->pnlHelp->hide();
    fraButtons->btnCancel->hide();
    layout->addWidget(fraButtons);
    // Runs besides the button row's own Cancel slot, which leaves this form open as long as it is
    // not modal.
    connect(fraButtons->btnCancel, &QPushButton::clicked, this, &TfrmPleaseWait::btnCancelClick);

    tmrDisplay = build.Make<QTimer>(QStringLiteral("tmrDisplay"));
    tmrDisplay->setInterval(100);
    connect(tmrDisplay, &QTimer::timeout, this, &TfrmPleaseWait::tmrDisplayTimer);

    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
    SetMaxValue(0);
}

TfrmPleaseWait::~TfrmPleaseWait()
{
    qApp->removeEventFilter(this);
    if (fBusyCursor)
        QApplication::restoreOverrideCursor();
    // Only the instance the global points to clears it; others can come and go without touching
    // it.
    if (frmPleaseWait == this)
        frmPleaseWait = nullptr;
}

void TfrmPleaseWait::setVisible(bool visible)
{
    if (visible && !isVisible() && !fAside) {
        if (!QApplication::applicationDisplayName().isEmpty())
            setWindowTitle(QApplication::applicationDisplayName());
        pnlMessage->setText(fText);
        fCancelled = false;
        SetBusyCursor(true);
        SetMaxValue(fMaxValue);
        // Every modal window of the program is watched for while this one is up.
        qApp->installEventFilter(this);
    } else if (!visible && (isVisible() || fAside)) {
        // A real hide, even while stepped aside, drops the list and the filter, so a modal window
        // closing later cannot bring this one back.
        qApp->removeEventFilter(this);
        fCovering.clear();
        fAside = false;
        SetBusyCursor(false);
    }
    TfrmBase::setVisible(visible);
}

void TfrmPleaseWait::SetBusyCursor(bool busy)
{
    // Override cursors form a stack; the flag matches each push with one pop, however often this
    // is called.
    if (busy && !fBusyCursor)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else if (!busy && fBusyCursor)
        QApplication::restoreOverrideCursor();
    fBusyCursor = busy;
}

bool TfrmPleaseWait::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched != this && watched->isWidgetType()) {
        auto *window = static_cast<QWidget *>(watched);
        if (window->isWindow() && window->isModal()) {
            // Windows deleted meanwhile have become null. The window itself is taken out before it
            // is added, so a repeated show does not list it twice. With a dialog and a message
            // both up, closing the message leaves one entry and this window stays away.
            fCovering.removeAll(nullptr);
            fCovering.removeAll(window);
            if (type == QEvent::Show)
                fCovering.append(window);
            StepAside(!fCovering.isEmpty());
        }
    }
    return TfrmBase::eventFilter(watched, event);
}

void TfrmPleaseWait::StepAside(bool aside)
{
    if (aside == fAside)
        return;
    // Hidden and shown again without the side effects of a new show: the run, its Cancel and its bar go on.
    fAside = aside;
    SetBusyCursor(!aside);
    TfrmBase::setVisible(!aside);
}

void TfrmPleaseWait::Show()
{
    DialogService().ShowModeless(*this);
}

void TfrmPleaseWait::SetText(const QString &text)
{
    fText = text;
    pnlMessage->setText(text);
    repaint();
    // Other handlers can run in here, btnCancelClick among them, so callers must expect changed
    // state on return.
    DialogService().ProcessEvents();
}

void TfrmPleaseWait::SetMaxValue(int value)
{
    fMaxValue = value;
    const int maximum = value == 0 ? 100 : value;
    ggeProgress->setMaximum(maximum);
    // The smallest advance that redraws the bar: 10 for a maximum of 1000, 1 for 50 or for no step
    // count.
    fUpdateDelta = std::max(1, maximum / 100);
    if (value == 0)
        tmrDisplay->start();
    else
        tmrDisplay->stop();
}

void TfrmPleaseWait::SetValue(int value)
{
    // The bar moves a step at a time but always shows the end, which a step may jump over.
    if (value < fValue || value >= fValue + fUpdateDelta || (value == fMaxValue && value != fValue)) {
        // With a maximum of 1000 and 0 drawn, 1 to 9 are dropped and 10 is drawn; a lower value is
        // drawn at once. Value() thus gives the last value drawn, not the last one passed.
        fValue = value;
        MoveBar(value);
    }
}

void TfrmPleaseWait::MoveBar(int value)
{
    // Only the bar is held in its range, not fValue: with AutoMaxValue 150 and a maximum of 100,
    // it stands full while fValue goes from 100 to 150.
    ggeProgress->setValue(std::clamp(value, ggeProgress->minimum(), ggeProgress->maximum()));
    repaint();
    ggeProgress->repaint();
}

// By default fValue runs from 0 to 100, so a cycle takes 101 ticks of 100 ms, about ten seconds.
void TfrmPleaseWait::tmrDisplayTimer()
{
    fValue = fValue >= fAutoMaxValue ? 0 : fValue + 1;
    MoveBar(fValue);
}

void TfrmPleaseWait::SetShowCancel(bool value)
{
    fShowCancel = value;
    fraButtons->btnCancel->setVisible(value);
}

void TfrmPleaseWait::btnCancelClick()
{
    // Set first, because SetText lets events through. The operation goes on until it looks at
    // Cancelled().
    fCancelled = true;
    SetText(QStringLiteral("Cancelling."));
    fraButtons->btnCancel->hide();
    repaint();
    setFocus();
}
