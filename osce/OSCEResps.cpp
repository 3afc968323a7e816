/*
 * Shows the responses of one item, or the station's specials, as tabs over three rich text boxes
 * that hold one response at a time. A tab's place is the response's place in the list, and fShown
 * remembers whose contents the boxes hold. ShowResponse fills the boxes and SaveResponse writes
 * them back to fShown, so commands that add or reorder save first, change the list, then reload
 * boxes and actions. Setting fShown to -1 turns the next save into nothing, which keeps old box
 * contents out of a response that has moved into that index.
 */
#include "osce/OSCEResps.h"
#include "bankui/HigherWindows.h"

#include "data/Defaults.h"
#include "document/OvCustomRichEdit.h"
#include "model/OSCEItem.h"
#include "model/OSCENewResponse.h"
#include "model/OSCEResponse.h"
#include "model/OSCEStation.h"
#include "osce/OSCEQnBorder.h"
#include "osce/OSCERespScores.h"
#include "osce/OSCEStnPrint.h"
#include "richtext/THOSCETools.h"
#include "shell/DialogService.h"
#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace
{

// Counts blNone as well as blDefault as having no line of its own, so EditBorders shows the
// inherited line for both.
bool Inherits(TBorderLine line)
{
    return line == blDefault || line == blNone;
}

bool Inherits(TBorderLineWidth width)
{
    return width == blwDefault || width == blwNone;
}

} // namespace

TfrmOSCEResps::TfrmOSCEResps(QWidget *owner) : TfrmBaseSizeableDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmOSCEResps"));
    setWindowTitle(QStringLiteral("Question Details"));
    auto *box = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto action = [this, bar](const char *name, const QString &caption) {
        QAction *a = bar->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    actLeft = action("actLeft", QStringLiteral("&Left"));
    actRight = action("actRight", QStringLiteral("Ri&ght"));
    actAdd = action("actAdd", QStringLiteral("&Add"));
    actDelete = action("actDelete", QStringLiteral("&Delete"));
    actEdit = action("actEdit", QStringLiteral("&Edit"));
    actBorders = action("actBorders", QStringLiteral("&Borders"));
    actScores = action("actScores", QStringLiteral("&Scores"));
    connect(actLeft, &QAction::triggered, this, [this] { Move(-1); });
    connect(actRight, &QAction::triggered, this, [this] { Move(1); });
    connect(actAdd, &QAction::triggered, this, [this] { Add(); });
    connect(actDelete, &QAction::triggered, this, [this] { Delete(); });
    // The boxes are created further down, so the array is built when the command runs. Its order
    // must match the numbers in fLastBox.
    connect(actEdit, &QAction::triggered, this, [this] {
        TOvCustomRichEdit *edits[] = {redResponse, redPosFeedback, redNegFeedback};
        edits[fLastBox]->Execute();
    });
    connect(actBorders, &QAction::triggered, this, [this] { EditBorders(); });
    connect(actScores, &QAction::triggered, this, [this] { EditScores(); });
    // Captions on or off for this window's tool bar; the settings say how it starts.
    actTextLabels = new QAction(QStringLiteral("Text &Labels"), bar);
    actTextLabels->setObjectName(QStringLiteral("actTextLabels"));
    actTextLabels->setCheckable(true);
    connect(actTextLabels, &QAction::toggled, bar,
            [bar](bool on) { bar->setToolButtonStyle(on ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly); });
    actTextLabels->setChecked(true);
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this, [this, bar](const QPoint &at) {
        QMenu menu(bar);
        menu.addAction(actTextLabels);
        menu.exec(bar->mapToGlobal(at));
    });
    box->addWidget(bar);
    tbcResponse = build.Make<QTabBar>(QStringLiteral("tbcResponse"));
    tbcResponse->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (QAction *a : {actLeft, actRight, actAdd, actDelete, actEdit, actBorders, actScores})
        tbcResponse->addAction(a);
    box->addWidget(tbcResponse);
    pnlResponse = build.Make<QSplitter>(QStringLiteral("pnlResponse"), Qt::Vertical);
    auto rich = [this](const char *name) {
        auto *e = TFormBuilder(pnlResponse).Make<TOvCustomRichEdit>(QString::fromLatin1(name));
        e->installEventFilter(this);
        return e;
    };
    redResponse = rich("redResponse");
    auto *feedback = new QWidget(pnlResponse);
    auto *feedbackBox = new QVBoxLayout(feedback);
    feedbackBox->setContentsMargins(0, 0, 0, 0);
    feedbackBox->addWidget(TFormBuilder(feedback).Label(QString(), QStringLiteral("Positive Feedback")));
    redPosFeedback = rich("redPosFeedback");
    // Moving the box under the feedback panel takes it out of the splitter, so showEvent can hide
    // both feedback boxes and their labels through one parent.
    redPosFeedback->setParent(feedback);
    feedbackBox->addWidget(redPosFeedback);
    feedbackBox->addWidget(TFormBuilder(feedback).Label(QString(), QStringLiteral("Negative Feedback")));
    redNegFeedback = rich("redNegFeedback");
    redNegFeedback->setParent(feedback);
    feedbackBox->addWidget(redNegFeedback);
    box->addWidget(pnlResponse, 1);
    lblReadOnly = build.Label(QStringLiteral("lblReadOnly"));
    lblReadOnly->setWordWrap(true);
    lblReadOnly->hide();
    box->addWidget(lblReadOnly);
    fraButtons = build.Make<TfraButtons>(QStringLiteral("fraButtons"));
    box->addWidget(fraButtons);
    // The tab bar already has the new index here, while fShown still names the old response.
    // Saving must come first, because ShowResponse moves fShown to the new tab.
    connect(tbcResponse, &QTabBar::currentChanged, this, [this] {
        SaveResponse();
        ShowResponse();
        UpdateActions();
    });
    resize(560, 420);
}

int TfrmOSCEResps::Count() const
{
    if (!Station)
        return 0;
    if (ItemNo > 0) {
        const TOSCEItem *item = Station->Item(ItemNo - 1);
        return item ? int(item->Responses().size()) : 0;
    }
    return int(Station->Specials().size());
}

// The range check goes through Count, which is 0 without a station or item, so both can be used
// below without another test. The list keeps ownership of the response.
TCustomOSCEResponse *TfrmOSCEResps::Response(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    if (ItemNo > 0)
        return Station->Item(ItemNo - 1)->Responses()[size_t(index)].get();
    return OSCEResponseOf(Station->Specials()[size_t(index)]);
}

// Builds the caption from the place alone, so it changes when entries are deleted. A special with
// plain numbering gets an ampersand before its number, which makes the digit an Alt shortcut; code
// that reuses a caption strips it.
QString TfrmOSCEResps::TabCaption(int number) const
{
    const TNumberStyle style = Station->ResponseNumbering();
    const QString label = Defaults->ItemLabel;
    if (ItemNo > 0)
        return label + QLatin1Char(' ') + (style != nsNone ? NumberString(style, number) : QString::number(number));
    if (style != nsNone && style != nsNumeric)
        return label + QLatin1Char(' ') + NumberString(style, number);
    return label + QStringLiteral(" &") + QString::number(number);
}

// Signals stay blocked because a tab bar picks a current tab by itself when its first tab arrives
// or the current one goes, and the handler would then save and load while fShown and the list
// disagree. Callers reload the boxes afterwards.
void TfrmOSCEResps::Recaption()
{
    const QSignalBlocker block(tbcResponse);
    while (tbcResponse->count() > Count())
        tbcResponse->removeTab(tbcResponse->count() - 1);
    while (tbcResponse->count() < Count())
        tbcResponse->addTab(QString());
    for (int i = 0; i < Count(); ++i)
        tbcResponse->setTabText(i, TabCaption(i + 1));
}

void TfrmOSCEResps::showEvent(QShowEvent *event)
{
    actTextLabels->setChecked(Defaults->ShowButtonText);
    Recaption();
    tbcResponse->setCurrentIndex(Count() > 0 ? 0 : -1);
    for (TOvCustomRichEdit *e : {redResponse, redPosFeedback, redNegFeedback})
        e->SetReadOnly(ReadOnly);
    redPosFeedback->parentWidget()->setVisible(Defaults->ShowFeedback);
    fraButtons->SetReadOnly(ReadOnly);
    lblReadOnly->setText(ReadOnlyNotice(ReadOnlyReason));
    lblReadOnly->setVisible(ReadOnly);
    // Recaption worked with signals blocked, and selecting tab 0 is silent when it is current
    // already, so the boxes are loaded here directly.
    fShown = -1;
    ShowResponse();
    UpdateActions();
    TfrmBaseSizeableDialog::showEvent(event);
}

void TfrmOSCEResps::ShowResponse()
{
    fShown = tbcResponse->currentIndex();
    const TCustomOSCEResponse *r = Response(fShown);
    if (!r)
        return;
    redResponse->LoadFromStream(r->Text());
    if (Defaults->ShowFeedback) {
        redPosFeedback->LoadFromStream(r->Feedback());
        redNegFeedback->LoadFromStream(r->NegFeedback());
    }
}

// Writes to the response in fShown, not to the current tab, since the two differ during a tab
// change. With fShown at -1 or a read-only form it does nothing.
void TfrmOSCEResps::SaveResponse()
{
    TCustomOSCEResponse *r = Response(fShown);
    if (!r || ReadOnly)
        return;
    // Only a box the user changed is written back, so an untouched response keeps its stored bytes.
    if (redResponse->document()->isModified())
        r->SetText(redResponse->SaveToStream());
    // With feedback switched off ShowResponse does not load these two boxes, so their contents say
    // nothing about this response.
    if (Defaults->ShowFeedback) {
        if (redPosFeedback->document()->isModified())
            r->SetFeedback(redPosFeedback->SaveToStream());
        if (redNegFeedback->document()->isModified())
            r->SetNegFeedback(redNegFeedback->SaveToStream());
    }
    // Clearing the marks keeps a second save from writing the same boxes again before the next
    // edit.
    for (TOvCustomRichEdit *e : {redResponse, redPosFeedback, redNegFeedback})
        e->document()->setModified(false);
}

void TfrmOSCEResps::UpdateActions()
{
    const int tab = tbcResponse->currentIndex();
    const int count = Count();
    const QString item = Defaults->ItemLabel;
    pnlResponse->setVisible(count > 0);
    actAdd->setEnabled(!ReadOnly);
    actDelete->setEnabled(!ReadOnly && tab >= 0);
    actLeft->setEnabled(!ReadOnly && tab > 0);
    actRight->setEnabled(!ReadOnly && tab >= 0 && tab < count - 1);
    actEdit->setEnabled(!ReadOnly && count > 0);
    // Borders and scores can still be opened in a read-only form: both dialogs are set read-only
    // and their results are dropped.
    actBorders->setEnabled(count > 0 && tab >= 0);
    actScores->setEnabled(count > 0 && tab >= 0);
    actAdd->setToolTip(QStringLiteral("Add ") + item);
    actDelete->setToolTip(QStringLiteral("Delete ") + item);
    const QString caption = tab >= 0 ? tbcResponse->tabText(tab).remove(QLatin1Char('&')) : QString();
    actLeft->setToolTip(QStringLiteral("Move ") + caption + QStringLiteral(" up the list"));
    actRight->setToolTip(QStringLiteral("Move ") + caption + QStringLiteral(" down the list"));
    const QString boxes[] = {QStringLiteral(" Text"), QLatin1Char(' ') + Defaults->PosFeedbackLabel,
                             QLatin1Char(' ') + Defaults->NegFeedbacklabel};
    actEdit->setToolTip(QStringLiteral("Edit ") + caption + boxes[fLastBox]);
    redResponse->SetEditorCaption(QStringLiteral("Edit ") + caption + boxes[0]);
    redPosFeedback->SetEditorCaption(QStringLiteral("Edit ") + caption + boxes[1]);
    redNegFeedback->SetEditorCaption(QStringLiteral("Edit ") + caption + boxes[2]);
    if (ItemNo > 0) {
        const QString title =
            Defaults->QuestLabel + QLatin1Char(' ') +
            NumberString(Station->ItemNumbering() == nsNone ? nsNumeric : Station->ItemNumbering(), ItemNo) +
            QStringLiteral(" Details");
        setWindowTitle(count > 0 ? title : title + QStringLiteral(" - No ") + item + QStringLiteral("s Defined"));
    } else {
        setWindowTitle(count > 0 ? QStringLiteral("Special ") + item + QLatin1Char('s')
                                 : QStringLiteral(" No Special ") + item + QStringLiteral("s Defined"));
    }
}

// Appends one response and shows it. With n as the new count, the new entry has index n - 1, which
// is also the number it is created with: the third response gets 2.
void TfrmOSCEResps::Add()
{
    SaveResponse();
    const int n = Count() + 1;
    if (ItemNo > 0) {
        Station->Item(ItemNo - 1)->Responses().push_back(NewItemResponse(*Station, n - 1));
        Station->CalculateResponseScores();
    } else {
        // Response numbers count from 0, as the question report reads them.
        auto response = std::make_unique<TOSCEResponse>();
        response->CreateResponse(n - 1);
        response->Assign(Station);
        response->SetKind(rtSpecial);
        Station->Specials().push_back(std::move(response));
    }
    Recaption();
    // The boxes were saved at the top, so the tab change must not save them again. ShowResponse is
    // still called outright, because the first tab of an empty bar becomes current inside
    // Recaption, and selecting it then emits nothing.
    fShown = -1;
    tbcResponse->setCurrentIndex(n - 1);
    ShowResponse();
    UpdateActions();
}

// Unsaved edits in the boxes belong to the response being deleted and go with it, so nothing is
// saved here.
void TfrmOSCEResps::Delete()
{
    const int tab = tbcResponse->currentIndex();
    if (tab < 0)
        return;
    const QString caption = tbcResponse->tabText(tab).remove(QLatin1Char('&'));
    if (MessageDlg(QStringLiteral("Delete ") + caption + QLatin1Char('?'), mtConfirmation, 0, {mbYes, mbNo}) != mrYes)
        return;
    if (ItemNo > 0) {
        auto &list = Station->Item(ItemNo - 1)->Responses();
        list.erase(list.begin() + tab);
    } else {
        Station->Specials().erase(Station->Specials().begin() + tab);
    }
    const int count = Count();
    // One box round all responses stays closed at the ends. A response whose sides follow the item keeps following
    // them (its place now closes the box); making the added side its only one would drop its left and right.
    if (ResponseBorderStyle == rbsAll && count > 0) {
        // The count is already the new size, so tab == count means the last entry went: deleting
        // tab 2 of 3 leaves 2, and response 1 gets the closing bottom side. Deleting from the
        // middle leaves both ends as they were.
        TCustomOSCEResponse *edge = tab == 0 ? Response(0) : tab == count ? Response(count - 1) : nullptr;
        if (edge) {
            TBorder sides = edge->BorderStyle();
            sides.Include(tab == 0 ? bsTop : bsBottom);
            edge->SetBorderStyle(sides);
        }
    }
    Recaption();
    // Without this the tab change could save the deleted response's text into the neighbour that
    // took its index.
    fShown = -1;
    tbcResponse->setCurrentIndex(count > 0 ? std::max(0, tab - 1) : -1);
    ShowResponse();
    UpdateActions();
}

// Swaps the response with its neighbour, step being -1 or 1. The boxes are saved first because
// fShown is a place, and after the swap that place holds the other response. The current tab does
// not change, so no signal comes and the boxes are reloaded here.
void TfrmOSCEResps::Move(int step)
{
    const int tab = tbcResponse->currentIndex();
    const int other = tab + step;
    if (tab < 0 || other < 0 || other >= Count())
        return;
    SaveResponse();
    if (ItemNo > 0)
        std::swap(Station->Item(ItemNo - 1)->Responses()[size_t(tab)],
                  Station->Item(ItemNo - 1)->Responses()[size_t(other)]);
    else
        std::swap(Station->Specials()[size_t(tab)], Station->Specials()[size_t(other)]);
    ShowResponse();
    UpdateActions();
}

// The dialog writes straight into the response, so a copy is taken first and assigned back on
// anything but OK. The boxes are saved before the copy, so that giving up the scores does not also
// undo text typed earlier.
void TfrmOSCEResps::EditScores()
{
    SaveResponse();
    const int tab = tbcResponse->currentIndex();
    TCustomOSCEResponse *r = Response(tab);
    if (!r)
        return;
    TOSCEResponse kept;
    kept.Assign(r);
    TfrmRespScores dialog(this);
    dialog.setWindowTitle(tbcResponse->tabText(tab).remove(QLatin1Char('&')) + QStringLiteral(" Scores"));
    dialog.Response = r;
    dialog.StationDetail = Station->StationDetail();
    dialog.StationItems = &Station->Items();
    dialog.Special = ItemNo == 0;
    dialog.StationLabel = Defaults->StationLabel;
    dialog.ItemLabel = Defaults->ItemLabel;
    dialog.SetFormReadOnly(ReadOnly);
    // Also what the dialog stored before OK goes when it does not end with OK.
    if (DialogService().ExecDialog(dialog) != mrOK || ReadOnly)
        r->Assign(&kept);
}

// The dialog works on its own values, so leaving it without OK needs no restoring. Line and width
// are shown as they are in force: the response's own, else the item's, else the form's default.
void TfrmOSCEResps::EditBorders()
{
    SaveResponse();
    const int tab = tbcResponse->currentIndex();
    TCustomOSCEResponse *r = Response(tab);
    if (!r)
        return;
    const TOSCEItem *item = ItemNo > 0 ? Station->Item(ItemNo - 1) : nullptr;
    const TBorder inherits{bsDefault};
    TfrmQnBorder dialog(this);
    dialog.setWindowTitle(tbcResponse->tabText(tab).remove(QLatin1Char('&')) + QStringLiteral(" Borders"));
    dialog.BorderStyle = r->BorderStyle() == inherits || r->BorderStyle().Contains(bsDefault)
                             ? ResponseBorderSides(ResponseBorderStyle, tab, Count())
                             : r->BorderStyle();
    const bool itemLine = item && !Inherits(item->BorderLine());
    const bool itemWidth = item && !Inherits(item->BorderWidth());
    const TBorderLine inheritedLine = itemLine ? item->BorderLine() : DefaultBorderLine;
    const TBorderLineWidth inheritedWidth = itemWidth ? item->BorderWidth() : DefaultBorderWidth;
    dialog.BorderLine = Inherits(r->BorderLine()) ? inheritedLine : r->BorderLine();
    dialog.BorderWidth = Inherits(r->BorderWidth()) ? inheritedWidth : r->BorderWidth();
    dialog.SetFormReadOnly(ReadOnly);
    if (DialogService().ExecDialog(dialog) != mrOK || ReadOnly)
        return;
    r->SetBorderStyle(dialog.BorderStyle);
    // A value equal to the inherited one is stored as default, so the response goes on following
    // it. With an inherited blDash, leaving blDash stores blDefault, while blDot is stored as
    // chosen.
    r->SetBorderLine(dialog.BorderLine == inheritedLine ? blDefault : dialog.BorderLine);
    r->SetBorderWidth(dialog.BorderWidth == inheritedWidth ? blwDefault : dialog.BorderWidth);
}

// Only notes which box had the focus last, so that Edit still knows its target after a click on
// the tool bar; the event is passed on to the base class.
bool TfrmOSCEResps::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        const int box = watched == redResponse ? 0 : watched == redPosFeedback ? 1 : watched == redNegFeedback ? 2 : -1;
        if (box >= 0 && box != fLastBox) {
            fLastBox = box;
            UpdateActions();
        }
    }
    return TfrmBaseSizeableDialog::eventFilter(watched, event);
}

// Only OK writes the open boxes back. What a tab change or a command saved earlier is already in
// the station, so dropping that is left to the caller's copy.
void TfrmOSCEResps::done(int result)
{
    if (result == mrOK)
        SaveResponse();
    TfrmBaseSizeableDialog::done(result);
}
