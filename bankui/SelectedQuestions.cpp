/*
 * Holds the entries picked so far in a small tool window and lets the user drop them again.
 * AddEntry appends and selects an entry, Remove deletes the current one, and SetActions brings the
 * Remove button and the counting caption back in line with the list, mostly through the list's own
 * signals. Save and the title bar's close button both end in closeEvent, which asks the calling
 * form to close too. SetCallingForm therefore has to be called before the window closes, or the
 * window closes alone.
 */
#include "bankui/SelectedQuestions.h"

#include "bankui/OverviewWindowHelpers.h"
#include "data/Defaults.h"
#include "shell/FormBuilder.h"
#include "shell/MainFormIntf.h"

#include <QAction>
#include <QCloseEvent>
#include <QListWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace
{
constexpr int SelectedWidth = 178;
}

TfrmSelectedQuestions::TfrmSelectedQuestions(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmSelectedQuestions"));
    // CustomizeWindowHint drops the default title bar buttons, so the close button has to be asked
    // for by name.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tbSelected = build.Make<QToolBar>(QStringLiteral("tbSelected"));
    tbbRemove = tbSelected->addAction(OverviewIcon(QStringLiteral("actExamQnRemove")), QStringLiteral("Remove"));
    tbbRemove->setObjectName(QStringLiteral("tbbRemove"));
    tbbRemove->setEnabled(false);
    tbbSave = tbSelected->addAction(OverviewIcon(QStringLiteral("actBankSaveAs")), QStringLiteral("Save"));
    tbbSave->setObjectName(QStringLiteral("tbbSave"));
    layout->addWidget(tbSelected);
    lbxSelected = build.Make<QListWidget>(QStringLiteral("lbxSelected"));
    layout->addWidget(lbxSelected, 1);
    setFixedWidth(SelectedWidth);
    // Without the main window's pictures the buttons show their captions.
    if (tbbRemove->icon().isNull())
        tbSelected->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(tbbRemove, &QAction::triggered, this, &TfrmSelectedQuestions::Remove);
    // Save stores nothing itself; it closes the window, and closeEvent carries on from there.
    connect(tbbSave, &QAction::triggered, this, &QWidget::close);
    connect(lbxSelected, &QListWidget::itemClicked, this, [this] { SetActions(); });
    connect(lbxSelected, &QListWidget::currentRowChanged, this, [this] { SetActions(); });
}

void TfrmSelectedQuestions::showEvent(QShowEvent *event)
{
    // Read at every show, so a changed setting takes effect the next time the window opens.
    // Without icons the text-only style of the constructor must stay, or the buttons would be
    // blank.
    if (!tbbRemove->icon().isNull())
        tbSelected->setToolButtonStyle(Defaults->ShowButtonText ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    if (MainFormIntf)
        MainFormIntf->ConfigureToolbar(tbSelected);
    SetActions();
    TfrmBaseDialog::showEvent(event);
}

void TfrmSelectedQuestions::SetActions()
{
    // A row can be current without being selected, so both are checked before Remove is offered.
    tbbRemove->setEnabled(lbxSelected->count() > 0 && lbxSelected->currentRow() >= 0 && lbxSelected->currentItem() &&
                          lbxSelected->currentItem()->isSelected());
    // With the label "Question" and three entries this reads "3 Questions Selected".
    setWindowTitle(QString::number(lbxSelected->count()) + QLatin1Char(' ') + Defaults->QuestionLabel +
                   QStringLiteral("s Selected"));
}

QStringList TfrmSelectedQuestions::Entries() const
{
    QStringList entries;
    for (int i = 0; i < lbxSelected->count(); ++i)
        entries << lbxSelected->item(i)->text();
    return entries;
}

bool TfrmSelectedQuestions::AddEntry(const QString &text)
{
    // The comparison is exact, including case. A duplicate leaves the list and the current row as
    // they were.
    if (Entries().contains(text))
        return false;
    lbxSelected->addItem(text);
    lbxSelected->setCurrentRow(lbxSelected->count() - 1);
    return true;
}

void TfrmSelectedQuestions::Remove()
{
    const int row = lbxSelected->currentRow();
    if (row < 0)
        return;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete lbxSelected->takeItem(row);
    if (lbxSelected->count() > 0)
        lbxSelected->setCurrentRow(std::min(row, lbxSelected->count() - 1));
    // Needed for the last entry: an emptied list gets no new current row, yet the caption must
    // drop to 0 and Remove must be disabled.
    SetActions();
}

void TfrmSelectedQuestions::closeEvent(QCloseEvent *event)
{
    // The base class goes first because it may refuse the close, and the calling form must then
    // stay open. The call below is queued, so that form closes from the event loop after this
    // handler has returned, not in the middle of it.
    TfrmBaseDialog::closeEvent(event);
    // Closing the list finishes the selection: the overview closes and marks what is listed.
    if (event->isAccepted() && !isMinimized() && fCallingForm)
        QMetaObject::invokeMethod(fCallingForm, "close", Qt::QueuedConnection);
}

void TfrmSelectedQuestions::AdjustPosition(int maximumHeight)
{
    const TOverviewWorkArea w = OverviewWorkArea(*this);
    if (w.Area.isEmpty())
        return;
    // QRect::right() is the last column inside the area, hence the + 1. The height gives up a
    // frame at top and bottom but stays at 60 or more: with a frame of 8, a maximum of 500 gives
    // 484, and 70 gives 60 instead of 54.
    setGeometry(w.Area.right() + 1 - width() - 2 * w.Frame - w.Scroll, w.Area.top() + w.Scroll + w.Frame, width(),
                std::max(60, maximumHeight - 2 * w.Frame));
}
