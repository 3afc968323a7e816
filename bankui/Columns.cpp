/*
 * Lets the user divide a question grid's columns between an available and a selected list and put
 * the selected ones in order. The widgets show captions while fLogic holds the entries in the same
 * order, so a widget row is also an index into its lists. A click passes the current row to
 * fLogic, which changes its lists; ShowLists then redraws both widgets and ends in EnableButtons.
 * Visibility and order reach the settings only through OK. CalledFrom must be set before the
 * dialog is filled, because it decides which columns are listed.
 */
#include "bankui/Columns.h"

#include "bankui/DialogButtons.h"
#include "data/Defaults.h"
#include "shell/FormBuilder.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

TfrmColumns *frmColumns = nullptr;

// Defaults is dereferenced here, so it must exist before the dialog is made.
TfrmColumns::TfrmColumns(QWidget *owner) : TfrmBaseDialog(owner), fLogic(std::make_unique<TColumnsLogic>(*Defaults))
{
    setObjectName(QStringLiteral("frmColumns"));
    setWindowTitle(QStringLiteral("Select Columns"));
    setFixedWidth(640);
    setMinimumHeight(440);
    auto *layout = new QVBoxLayout(this);
    auto *lists = new QHBoxLayout;
    const TFormBuilder form(this);
    lbAvailableColumns = form.Make<QListWidget>(QStringLiteral("lbAvailableColumns"));
    lbSelectedColumns = form.Make<QListWidget>(QStringLiteral("lbSelectedColumns"));
    auto *buttons = new QVBoxLayout;
    auto button = [&form, buttons](const char *name, const QString &symbol, const QString &hint) {
        auto *b = TFormBuilder::Add(buttons, form.Make<QToolButton>(QString::fromLatin1(name)));
        b->setText(symbol);
        b->setToolTip(hint);
        b->setFixedSize(36, 28);
        return b;
    };
    buttons->addStretch(1);
    btnAddAll = button("btnAddAll", QStringLiteral(">>"), QStringLiteral("Add All"));
    btnAdd = button("btnAdd", QStringLiteral(">"), QStringLiteral("Add"));
    btnRemove = button("btnRemove", QStringLiteral("<"), QStringLiteral("Remove"));
    btnRemoveAll = button("btnRemoveAll", QStringLiteral("<<"), QStringLiteral("Remove All"));
    buttons->addSpacing(12);
    btnMoveUp = button("btnMoveUp", QString(QChar(0x25B2)), QStringLiteral("Move up"));
    btnMoveDown = button("btnMoveDown", QString(QChar(0x25BC)), QStringLiteral("Move down"));
    buttons->addStretch(1);
    // The two lists always have the same height: they share the row.
    lists->addWidget(lbAvailableColumns, 1);
    lists->addLayout(buttons);
    lists->addWidget(lbSelectedColumns, 1);
    layout->addLayout(lists, 1);
    // Assigns btnOK, which is null until now, so this must precede the connect below and the first
    // EnableButtons.
    AddDialogButtons(layout, this, btnOK, btnCancel, &btnHelp);

    connect(btnAddAll, &QToolButton::clicked, this, [this] {
        fLogic->AddAll();
        ShowLists(-1, int(fLogic->Selected().size()) - 1);
    });
    // Add returns the available row to highlight next, so repeated clicks work down the list; the
    // selected list highlights its last entry, the one just added.
    connect(btnAdd, &QToolButton::clicked, this, [this] {
        const int next = fLogic->Add(lbAvailableColumns->currentRow());
        ShowLists(next, int(fLogic->Selected().size()) - 1);
    });
    connect(btnRemove, &QToolButton::clicked, this, [this] {
        const int next = fLogic->Remove(lbSelectedColumns->currentRow());
        ShowLists(lbAvailableColumns->currentRow(), next);
    });
    connect(btnRemoveAll, &QToolButton::clicked, this, [this] {
        fLogic->RemoveAll();
        ShowLists(lbAvailableColumns->currentRow(), -1);
    });
    // MoveUp and MoveDown return the column's new row, so the highlight travels with it and
    // further clicks move the same column.
    connect(btnMoveUp, &QToolButton::clicked, this,
            [this] { ShowLists(lbAvailableColumns->currentRow(), fLogic->MoveUp(lbSelectedColumns->currentRow())); });
    connect(btnMoveDown, &QToolButton::clicked, this,
            [this] { ShowLists(lbAvailableColumns->currentRow(), fLogic->MoveDown(lbSelectedColumns->currentRow())); });
    // Covers row changes made by the user; ShowLists blocks this signal and calls EnableButtons
    // itself.
    for (QListWidget *list : {lbAvailableColumns, lbSelectedColumns})
        connect(list, &QListWidget::currentRowChanged, this, [this] { EnableButtons(); });
    connect(btnOK, &QPushButton::clicked, this, &TfrmColumns::btnOKClick);
    // The first instance becomes the global one and later ones leave it alone, which is why the
    // destructor clears the pointer only if it is its own.
    if (!frmColumns)
        frmColumns = this;
}

TfrmColumns::~TfrmColumns()
{
    if (frmColumns == this)
        frmColumns = nullptr;
}

void TfrmColumns::PopulateListBoxes()
{
    fLogic->Populate();
    ShowLists(-1, -1);
}

// The result is the live setting, not a copy, and the index follows the order of the selected
// list.
TShowType *TfrmColumns::GetSelectedColumn(int index) const
{
    const TColumnEntries &selected = fLogic->Selected();
    return index >= 0 && index < int(selected.size()) ? selected[index].Setting : nullptr;
}

QString TfrmColumns::GetSelectedColumnName(int index) const
{
    const TColumnEntries &selected = fLogic->Selected();
    return index >= 0 && index < int(selected.size()) ? selected[index].Caption : QString();
}

void TfrmColumns::ShowLists(int availableRow, int selectedRow)
{
    const std::pair<QListWidget *, const TColumnEntries *> lists[] = {{lbAvailableColumns, &fLogic->Available()},
                                                                      {lbSelectedColumns, &fLogic->Selected()}};
    const int rows[] = {availableRow, selectedRow};
    for (int l = 0; l < 2; ++l) {
        QListWidget *list = lists[l].first;
        // Clearing and filling can change the current row, which would run EnableButtons on
        // half-filled lists.
        const QSignalBlocker block(list);
        list->clear();
        for (const TColumnEntry &entry : *lists[l].second)
            list->addItem(entry.Caption);
        // A row beyond the end becomes no selection: row 3 in a list of 3 entries gives -1.
        list->setCurrentRow(rows[l] < list->count() ? rows[l] : -1);
    }
    EnableButtons();
}

void TfrmColumns::EnableButtons()
{
    const int available = lbAvailableColumns->currentRow();
    const int selected = lbSelectedColumns->currentRow();
    const int selectedCount = lbSelectedColumns->count();
    // Different settings can share a caption, so Add is also barred when the caption alone is
    // already on the selected side.
    const bool captionSelected =
        available >= 0 &&
        !lbSelectedColumns->findItems(lbAvailableColumns->item(available)->text(), Qt::MatchExactly).isEmpty();
    btnAddAll->setEnabled(lbAvailableColumns->count() > 0);
    btnAdd->setEnabled(available >= 0 && !captionSelected);
    btnRemove->setEnabled(selected >= 0);
    btnRemoveAll->setEnabled(selectedCount > 0);
    btnMoveUp->setEnabled(selected > 0);
    // With 4 selected columns, rows 0 to 2 can move down and row 3 cannot; no selection (-1) fails
    // the first test.
    btnMoveDown->setEnabled(selected >= 0 && selected < selectedCount - 1);
    btnOK->setEnabled(selectedCount > 0);
}

void TfrmColumns::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example on restoring a minimised
    // window; refilling then would throw away moves not yet confirmed.
    if (event->spontaneous())
        return;
    setWindowTitle(Defaults->GetColumnSelectorCaption(CalledFrom()));
    PopulateListBoxes();
}

void TfrmColumns::btnOKClick()
{
    if (!btnOK->isEnabled())
        return;
    // Confirm comes before done, so a caller that receives mrOK finds the settings already
    // updated.
    fLogic->Confirm();
    done(mrOK);
}

void TfrmColumns::StoreListViewColumnWidths(const QHeaderView *header)
{
    if (!header)
        return;
    QList<int> widths;
    // sectionSize takes the logical index, so the widths stay in column order even if the user has
    // dragged sections about; a hidden section counts as 0.
    for (int i = 0; i < header->count(); ++i)
        widths << header->sectionSize(i);
    StoreColumnWidths(CalledFrom(), widths);
}

void TfrmColumns::StoreColumnWidths(TCalledFrom list, const QList<int> &widths)
{
    QString note;
    // A refusal, which happens when the bank has changed since the lists were filled, leaves only
    // a debug message.
    if (!fLogic->StoreWidths(list, widths, &note))
        qDebug().noquote() << note;
}
