/*
 * Three option pages whose content is an editable list: bands, statuses and flags. Fill loads a
 * page from the settings; after that, edits stay in the page's widgets and working data, and
 * nothing here writes to the settings. The band and status pages change a list and then rebuild
 * the whole grid from it, so typed text must be read back before each rebuild or it is lost. The
 * status page also drives a set of combo boxes, some handed in through AddStatusList, which take
 * up edited names when Apply is pressed.
 */
#include "shell/OptionsListPages.h"

#include "data/Colours.h"
#include "data/StatusUse.h"
#include "data/dmTHADOData.h"
#include "shell/BaseForm.h"
#include "shell/ChooseColour.h"
#include "shell/DialogService.h"
#include "shell/FormBuilder.h"
#include "shell/OptionsBoxes.h"
#include "shell/OptionsRules.h"
#include "shell/UIHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace
{

constexpr TFormBuilder::TAutoDefault kQtDefault = TFormBuilder::adOnFocus;

} // namespace

// MatchFixedString alone ignores case, so "live" would also find "Live"; the second flag prevents
// that. When nothing matches, findText gives -1, which clears the selection.
void SelectExactText(QComboBox *combo, const QString &text)
{
    combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

// --- bands --------------------------------------------------------------------------------------------------

TfraBandsPage::TfraBandsPage(TfrmBase &form) : fForm(form)
{
    const TFormBuilder b(this);
    auto *layout = new QHBoxLayout(this);
    // Tag 1 stands for the Facility grid and 2 for the Discrim grid, here and in Insert, Append
    // and Delete. Only the first has a colour column.
    for (int tag : {1, 2}) {
        auto *column = new QVBoxLayout;
        const QString suffix = tag == 1 ? QStringLiteral("Facility") : QStringLiteral("Discrim");
        QLabel *label = b.Label(QStringLiteral("lbl") + suffix);
        auto *grid = b.Make<QTableWidget>(QStringLiteral("sgd") + suffix);
        if (tag == 1) {
            lblFacility = label;
            sgdFacility = grid;
            grid->setColumnCount(3);
            grid->setHorizontalHeaderLabels(
                {QStringLiteral("Description"), QStringLiteral("Upper Bound"), QStringLiteral("Colour")});
            grid->setColumnWidth(0, 100);
            grid->setColumnWidth(1, 100);
            grid->setColumnWidth(2, 50);
        } else {
            lblDiscrim = label;
            sgdDiscrim = grid;
            grid->setColumnCount(2);
            grid->setHorizontalHeaderLabels({QStringLiteral("Description"), QStringLiteral("Upper Bound")});
        }
        grid->verticalHeader()->hide();
        grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
        column->addWidget(label);
        column->addWidget(grid, 1);
        auto *buttons = new QHBoxLayout;
        const std::pair<const char *, std::function<void(int)>> kinds[] = {{"Insert", [this](int t) { Insert(t); }},
                                                                           {"Delete", [this](int t) { Delete(t); }},
                                                                           {"Append", [this](int t) { Append(t); }}};
        for (const auto &[kind, action] : kinds) {
            const QString k = QString::fromLatin1(kind);
            auto *button = b.AddButton(buttons, QStringLiteral("btn") + k + suffix, k, kQtDefault);
            button->setProperty("Tag", tag);
            // The action is copied into the lambda because the table of kinds is gone once the
            // loop body ends, while the button lives on.
            connect(button, &QPushButton::clicked, this,
                    [button, action = action] { action(button->property("Tag").toInt()); });
        }
        column->addLayout(buttons);
        layout->addLayout(column);
    }
    connect(sgdFacility, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 2)
            ChooseColour(row);
    });
}

void TfraBandsPage::Fill(const TDefaults &d)
{
    FillGrid(sgdFacility, BandRowsOf(d.FacilityDescList()));
    FillGrid(sgdDiscrim, BandRowsOf(d.DiscrimDescList()));
}

// Replaces every row of the grid. For the Facility grid it also rebuilds fCellColours, which must
// keep one entry per row in row order, because RowColour, Rows and ChooseColour look colours up by
// row number.
void TfraBandsPage::FillGrid(QTableWidget *grid, const std::vector<TBandRow> &rows)
{
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        grid->setItem(r, 0, new QTableWidgetItem(rows[size_t(r)].Description));
        grid->setItem(r, 1, new QTableWidgetItem(rows[size_t(r)].Upper));
    }
    if (grid == sgdFacility) {
        fCellColours.clear();
        for (const TBandRow &row : rows)
            fCellColours.push_back(row.Colour);
        for (int r = 0; r < int(rows.size()); ++r) {
            auto *cell = new QTableWidgetItem;
            // Enabled but not editable: a click on the colour cell reaches ChooseColour instead of
            // opening a text editor.
            cell->setFlags(Qt::ItemIsEnabled);
            cell->setBackground(fCellColours[size_t(r)]);
            grid->setItem(r, 2, cell);
        }
    }
}

// A row outside the list gives black.
QColor TfraBandsPage::RowColour(int row) const
{
    return row >= 0 && row < int(fCellColours.size()) ? fCellColours[size_t(row)] : QColor(Qt::black);
}

// Reads the grid as it stands, typed text included. A cell may have no item, which counts as empty
// text, and colours come from fCellColours rather than from the cells.
std::vector<TBandRow> TfraBandsPage::Rows(QTableWidget *grid) const
{
    std::vector<TBandRow> rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        TBandRow row;
        row.Description = grid->item(r, 0) ? grid->item(r, 0)->text() : QString();
        row.Upper = grid->item(r, 1) ? grid->item(r, 1)->text() : QString();
        if (grid == sgdFacility)
            row.Colour = RowColour(r);
        rows.push_back(row);
    }
    return rows;
}

void TfraBandsPage::Insert(int tag)
{
    QTableWidget *grid = Grid(tag);
    std::vector<TBandRow> rows = Rows(grid);
    // The new band goes in front of the current one: with row 2 of 4 current it becomes row 2 and
    // the old one row 3. With no current cell currentRow is -1, and the band goes to the top.
    const int at = std::clamp(grid->currentRow(), 0, int(rows.size()));
    rows.insert(rows.begin() + at, TBandRow{});
    FillGrid(grid, rows);
    grid->setCurrentCell(at, 0);
}

// Unlike Insert, this leaves the current cell alone.
void TfraBandsPage::Append(int tag)
{
    QTableWidget *grid = Grid(tag);
    std::vector<TBandRow> rows = Rows(grid);
    rows.push_back(TBandRow{});
    FillGrid(grid, rows);
}

void TfraBandsPage::Delete(int tag)
{
    QTableWidget *grid = Grid(tag);
    std::vector<TBandRow> rows = Rows(grid);
    // With no current cell the first row is taken.
    const int at = std::max(0, grid->currentRow());
    // This covers an empty grid too, so deleting always leaves at least one band; its upper bound
    // is 100 for tag 1 and 1 for tag 2.
    if (rows.size() < 2) {
        // The last band is only reset.
        rows.assign(1, TBandRow{QString(), tag == 1 ? QStringLiteral("100") : QStringLiteral("1"), Qt::white});
    } else if (at < int(rows.size())) {
        rows.erase(rows.begin() + at);
    }
    FillGrid(grid, rows);
}

void TfraBandsPage::ChooseColour(int row)
{
    // Makes the clicked row current, so that a following Insert or Delete acts on it.
    sgdFacility->setCurrentCell(row, 0);
    TfrmChooseColour chooser(&fForm);
    // visualRect answers in viewport coordinates, so the viewport must do the mapping; mapping
    // through the grid would be off by the header. The chooser opens at the cell's top right
    // corner.
    const QRect cell = sgdFacility->visualRect(sgdFacility->model()->index(row, 2));
    chooser.move(sgdFacility->viewport()->mapToGlobal(cell.topRight()));
    if (DialogService().ExecDialog(chooser) != mrOK)
        return;
    if (row >= 0 && row < int(fCellColours.size())) {
        // fCellColours is what Rows reads back; the cell's background only displays it, so both
        // have to change together.
        fCellColours[size_t(row)] = TColorToQColor(chooser.Colour());
        if (QTableWidgetItem *item = sgdFacility->item(row, 2))
            item->setBackground(fCellColours[size_t(row)]);
    }
}

// --- statuses -----------------------------------------------------------------------------------------------

TfraStatusPage::TfraStatusPage(TfrmBase &form) : fForm(form)
{
    const TFormBuilder b(this);
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    lblStatus = TFormBuilder::Add(left, b.Label(QStringLiteral("lblStatus")));
    sgdStatus = b.Make<QTableWidget>(QStringLiteral("sgdStatus"));
    sgdStatus->setColumnCount(1);
    sgdStatus->setColumnWidth(0, 245);
    sgdStatus->horizontalHeader()->setStretchLastSection(true);
    sgdStatus->horizontalHeader()->hide();
    sgdStatus->verticalHeader()->hide();
    sgdStatus->setEditTriggers(QAbstractItemView::AllEditTriggers);
    left->addWidget(sgdStatus, 1);
    auto *buttons = new QHBoxLayout;
    btnStatusInsert = b.AddButton(buttons, QStringLiteral("btnStatusInsert"), QStringLiteral("Insert"), kQtDefault);
    btnStatusAppend = b.AddButton(buttons, QStringLiteral("btnStatusAppend"), QStringLiteral("Append"), kQtDefault);
    btnStatusDelete = b.AddButton(buttons, QStringLiteral("btnStatusDelete"), QStringLiteral("Delete"), kQtDefault);
    btnStatusApply = b.AddButton(buttons, QStringLiteral("btnStatusApply"), QStringLiteral("Apply"), kQtDefault);
    // Apply is available only while there are edits the lists have not taken up: typing, inserting
    // and deleting enable it, and Apply itself disables it.
    btnStatusApply->setEnabled(false);
    left->addLayout(buttons);
    layout->addLayout(left);

    auto *right = new QVBoxLayout;
    const TOptionBoxes boxes(b);
    cmbNewStatus = boxes.Placed<QComboBox>(right, "cmbNewStatus");
    chkLock = boxes.Placed<QCheckBox>(right, "chkLock");
    chkChangeStatus = boxes.Placed<QCheckBox>(right, "chkChangeStatus");
    pnlLockStatus = b.Make<QWidget>(QStringLiteral("pnlLockStatus"));
    auto *lock = new QFormLayout(pnlLockStatus);
    // Labels above their lists: beside them the lists would be too narrow to read a status.
    lock->setRowWrapPolicy(QFormLayout::WrapAllRows);
    lock->setContentsMargins(0, 0, 0, 0);
    // Both lists are made inside the panel, so that they are enabled and disabled together through
    // it.
    const TOptionBoxes inLock = boxes.In(pnlLockStatus);
    cbxLock = inLock.Placed<QComboBox>(lock, "cbxLock");
    cbxUnlock = inLock.Placed<QComboBox>(lock, "cbxUnlock");
    right->addWidget(pnlLockStatus);
    cbxTestQns = boxes.Placed<QComboBox>(right, "cbxTestQns");
    right->addStretch();
    layout->addLayout(right);
    // Pairs each list with the settings member that supplies its text while the list is still
    // empty; FillCombos works through these pairs.
    fLists = {{cbxLock, &TDefaults::LockStatus},
              {cbxUnlock, &TDefaults::UnlockStatus},
              {cbxTestQns, &TDefaults::TestQnStatus},
              {cmbNewStatus, &TDefaults::NewQuestionStatus}};

    connect(btnStatusInsert, &QPushButton::clicked, this, [this] { Insert(false); });
    connect(btnStatusAppend, &QPushButton::clicked, this, [this] { Insert(true); });
    connect(btnStatusDelete, &QPushButton::clicked, this, [this] { Delete(); });
    connect(btnStatusApply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(sgdStatus, &QTableWidget::cellChanged, this, [this] { btnStatusApply->setEnabled(true); });
    connect(sgdStatus, &QTableWidget::currentCellChanged, this, [this] { UpdateButtons(); });
    // clicked answers the user only, not setChecked, which is why Fill sets the panel's state
    // itself.
    connect(chkChangeStatus, &QCheckBox::clicked, this, [this](bool checked) {
        EnableControls(pnlLockStatus, TOptionsRules::LockStatusEditable(checked, !fStatuses.Names().isEmpty()));
    });
}

// The added list gets its entries at the next FillCombos, so it should be registered before the
// page is filled.
void TfraStatusPage::AddStatusList(QComboBox *combo, QString TDefaults::*selected)
{
    fLists.emplace_back(combo, selected);
}

void TfraStatusPage::Fill(const TDefaults &d)
{
    fStatuses.Load(d);
    // The grid has to be refilled before UpdateButtons runs, since that calls ReadGrid, which
    // would copy the old grid texts over the rows just loaded.
    FillGrid();
    if (d.QuestionStatus.Count() > 0)
        FillCombos();
    EnableControls(pnlLockStatus, TOptionsRules::LockStatusEditable(d.ChangeStatus, d.QuestionStatus.Count() > 0));
    UpdateButtons();
}

void TfraStatusPage::FillGrid()
{
    // Setting items and changing the row count can emit cellChanged and currentCellChanged. The
    // first would enable Apply without an edit, and the second would run ReadGrid halfway through
    // and overwrite rows not yet shown. The view still updates, as its model is a separate object
    // and is not blocked.
    sgdStatus->blockSignals(true);
    sgdStatus->setRowCount(int(fStatuses.Rows().size()));
    for (int r = 0; r < int(fStatuses.Rows().size()); ++r)
        sgdStatus->setItem(r, 0, new QTableWidgetItem(fStatuses.Rows()[size_t(r)].Text));
    sgdStatus->blockSignals(false);
}

// Copies only the texts, row by row, so a retyped name stays tied to the status its row already
// had. This relies on grid and editor listing the same rows in the same order, which FillGrid sets
// up after each change. Returning the editor lets a caller get the current list in one call.
TStatusListEditor &TfraStatusPage::ReadGrid()
{
    for (int r = 0; r < sgdStatus->rowCount() && r < int(fStatuses.Rows().size()); ++r)
        fStatuses.Rows()[size_t(r)].Text = sgdStatus->item(r, 0) ? sgdStatus->item(r, 0)->text() : QString();
    return fStatuses;
}

void TfraStatusPage::UpdateButtons()
{
    // CanDelete and CanInsert judge the editor's rows, so those must first catch up with what was
    // typed.
    ReadGrid();
    btnStatusDelete->setEnabled(fStatuses.CanDelete());
    btnStatusInsert->setEnabled(fStatuses.CanInsert(sgdStatus->currentRow()));
}

void TfraStatusPage::Insert(bool append)
{
    ReadGrid();
    // Both calls give back the row to move to. With no current row an insertion goes to the top.
    const int row = append ? fStatuses.Append() : fStatuses.Insert(std::max(0, sgdStatus->currentRow()));
    FillGrid();
    sgdStatus->setCurrentCell(row, 0);
    sgdStatus->setFocus();
    // FillGrid keeps the grid's signals quiet, so cellChanged does not enable Apply here; Delete
    // does the same for the same reason.
    btnStatusApply->setEnabled(true);
    UpdateButtons();
}

// Removes the current status from the page's list, after an optional look for questions that use
// it. The settings and the questions themselves are not touched.
void TfraStatusPage::Delete()
{
    ReadGrid();
    const int row = sgdStatus->currentRow() < 0 ? 0 : sgdStatus->currentRow();
    // With an empty list the row is 0 and the size is 0, so nothing is asked or deleted.
    if (row >= int(fStatuses.Rows().size()))
        return;
    const TDefaults &d = *Defaults;
    // Only a No to the second question stops the deletion. Declining the check, a closed
    // connection or a count of 0 all let it go ahead.
    bool allowed = true;
    if (fForm.MessageDlg(QStringLiteral("Do you want to check for any ") + d.QuestionLabel +
                             QStringLiteral("s with this status?"),
                         mtInformation, 0, mbYes | mbNo) == mrYes) {
        // A row without a status has no number any question could carry.
        const auto &status = fStatuses.Rows()[size_t(row)].Status;
        if (status && MainConnection().isOpen()) {
            const int count = CountQuestionsWithStatus(MainConnection(), status->sNumber);
            if (count > 0)
                allowed = fForm.MessageDlg(QStringLiteral("There are ") + QString::number(count) + QLatin1Char(' ') +
                                               d.QuestionLabel + QStringLiteral("s with this status.") +
                                               QStringLiteral("\r\n") + QStringLiteral("Delete the Status?"),
                                           mtConfirmation, 0, mbYes | mbNo) == mrYes;
        }
    }
    if (allowed) {
        fStatuses.Delete(row);
        FillGrid();
        sgdStatus->setFocus();
        btnStatusApply->setEnabled(true);
    }
    UpdateButtons();
}

// Gives every registered list the edited names while keeping what it shows. When the edited list
// has no names, those in the settings are used instead.
void TfraStatusPage::FillCombos()
{
    const QStringList names = fStatuses.Names().isEmpty() ? Defaults->StatusNames() : fStatuses.Names();
    for (const auto &[combo, selected] : fLists) {
        // The text must be taken before clear() empties the list. Only a list without entries
        // takes its text from the settings, so a choice the user has made survives Apply.
        const QString current = combo->count() > 0 ? combo->currentText() : (*Defaults).*selected;
        combo->clear();
        combo->addItems(names);
        // The selection goes by text: a list showing "Draft" finds no match once that status is
        // renamed or deleted.
        SelectExactText(combo, current);
    }
    // The blank entry goes in after the loop, whose clear() would remove it, and moves each name
    // down by one, so the selection is made again by text. A list without names gets no blank
    // entry.
    if (cmbNewStatus->count() > 0) {
        const QString current = cmbNewStatus->currentText();
        cmbNewStatus->insertItem(0, QString());
        SelectExactText(cmbNewStatus, current);
    }
}

void TfraStatusPage::Apply()
{
    // FillCombos takes its names from the editor, so the typed texts have to be there first.
    ReadGrid();
    // Apply writes the statuses only into the dialog's own lists; OK hands them to the settings.
    FillCombos();
    btnStatusApply->setEnabled(false);
}

// --- flags --------------------------------------------------------------------------------------------------

TfraFlagsPage::TfraFlagsPage(TfrmBase &form) : fForm(form)
{
    const TFormBuilder b(this);
    auto *layout = new QVBoxLayout(this);
    lblShowFlags = TFormBuilder::Add(layout, b.Label(QStringLiteral("lblShow"), QStringLiteral("Show")));
    pnlFlags = b.Make<QWidget>(QStringLiteral("pnlFlags"));
    pnlFlags->setMinimumHeight(40);
    layout->addWidget(pnlFlags, 1);
    auto *add = b.AddButton(layout, QStringLiteral("btnAddFlag"), QStringLiteral("Add"), kQtDefault);
    connect(add, &QPushButton::clicked, this, [this] { Add(); });
}

void TfraFlagsPage::Fill(const TDefaults &d)
{
    // Direct children only: deleting a widget deletes its own children too, and a recursive list
    // would still hold pointers to those.
    for (QWidget *w : pnlFlags->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
    // AddRow counts the rows up again from here.
    fFlagCount = 0;
    lblShowFlags->setVisible(d.Flags.Count() > 0);
    const std::vector<TFlagRow> flags = FlagRowsOf(d);
    for (int i = 0; i < int(flags.size()); ++i)
        AddRow(i, flags[size_t(i)].Description, flags[size_t(i)].Visible);
}

// The index starts at 0; without such a row the result is null.
QWidget *TfraFlagsPage::RowEdit(int index) const
{
    return pnlFlags->findChild<QLineEdit *>(QStringLiteral("edtFlag%1").arg(index));
}

// Rows are positioned by hand, 40 pixels apart: index 2 puts the check box at y 100 and the edit
// at y 96, and raises the panel's minimum height to at least 140. The index must equal the current
// fFlagCount, because Rows expects tags from 1 to fFlagCount without gaps.
void TfraFlagsPage::AddRow(int index, const QString &text, bool checked)
{
    const TFormBuilder b(pnlFlags);
    QCheckBox *check = b.Check(QStringLiteral("chkFlag%1").arg(index), text);
    check->setGeometry(20, 40 * index + 20, 200, 24);
    // Tags start at 1, since a widget without the property reads as 0. The check box and the edit
    // of a row share one tag, which is how Rows pairs them.
    check->setProperty("Tag", index + 1);
    check->setChecked(checked);
    // A child added to a panel that is already on screen stays hidden until it is shown, as
    // happens in Add.
    check->show();
    QLineEdit *edit = b.Edit(QStringLiteral("edtFlag%1").arg(index));
    edit->setText(text);
    edit->setGeometry(240, 40 * index + 16, 250, 24);
    edit->setProperty("Tag", index + 1);
    edit->show();
    pnlFlags->setMinimumHeight(std::max(pnlFlags->minimumHeight(), 40 * index + 20 + 40));
    ++fFlagCount;
}

void TfraFlagsPage::Add()
{
    QString name;
    TInputRequest request;
    request.Caption = QStringLiteral("New Flag");
    request.Prompt = QStringLiteral("Flag Name");
    request.Owner = &fForm;
    if (!DialogService().InputQuery(request, name))
        return;
    // A refused name ends the whole action after the warning; the prompt does not come back.
    if (!IsValidFlagName(name)) {
        TMessageRequest warning;
        warning.Text = FlagCommaMessage();
        warning.Type = mtWarning;
        warning.Title = QStringLiteral("Add Flag");
        warning.HelpContext = fForm.GetHelpContext(nullptr);
        warning.Owner = &fForm;
        DialogService().MessageDlg(warning);
        return;
    }
    // The new flag becomes the last row and starts checked. The heading may have been hidden by a
    // Fill without flags.
    AddRow(fFlagCount, name, true);
    lblShowFlags->setVisible(true);
}

// Rebuilds the rows in tag order from the panel's children. The description comes from the edit
// and not from the check box's caption, which keeps the text it was created with: for tag 2 that
// is edtFlag1, with the tick from chkFlag1.
std::vector<TFlagRow> TfraFlagsPage::Rows() const
{
    std::vector<TFlagRow> rows;
    for (int n = 1; n <= fFlagCount; ++n) {
        TFlagRow row;
        for (QObject *child : pnlFlags->children()) {
            if (child->property("Tag").toInt() != n)
                continue;
            if (auto *check = qobject_cast<QCheckBox *>(child))
                row.Visible = check->isChecked();
            else if (auto *edit = qobject_cast<QLineEdit *>(child))
                row.Description = edit->text();
        }
        rows.push_back(row);
    }
    return rows;
}
