/*
 * Shows a manifest's examinations in order and lets the user add, remove and move them. Each
 * command changes the manifest's ExamList first and then has ShowExams rebuild the list from it,
 * so a row's index is also its index in ExamList. ShowExams ends in SetActions, which fits the
 * four commands to the selected row. The caller sets the manifest and the read-only flag before
 * showing the dialog, and OK saves the manifest itself.
 */
#include "exam/ManifestView.h"

#include "data/Defaults.h"
#include "exam/ExamAdd.h"
#include "exam/ManifestChild.h"
#include "model/exam/Manifest.h"
#include "shell/DialogService.h"
#include "shell/FormBuilder.h"
#include "shell/MainFormIntf.h"
#include "shell/OvdButtons.h"
#include "shell/SharedActions.h"
#include "util/Exceptions.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmManifestView::TfrmManifestView(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmManifestView"));
    setWindowTitle(QStringLiteral("Manifest"));
    auto *layout = new QVBoxLayout(this);
    tbManifestView = build.Make<QToolBar>(QStringLiteral("tbManifestView"));
    layout->addWidget(tbManifestView);
    lvExams = build.Make<QTreeWidget>(QStringLiteral("lvExams"));
    lvExams->setRootIsDecorated(false);
    lvExams->setColumnCount(3);
    lvExams->setSelectionMode(QAbstractItemView::SingleSelection);
    lvExams->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(lvExams);
    fraButtons = new TfraButtons(this);
    layout->addWidget(fraButtons);
    // Removes the frame's own handling of OK, so that btnOKClick can keep the dialog open when
    // saving fails.
    disconnect(fraButtons->btnOK, &QPushButton::clicked, fraButtons, nullptr);
    connect(fraButtons->btnOK, &QPushButton::clicked, this, &TfrmManifestView::btnOKClick);
    // The main window's manifest commands while it has them; the view's own otherwise.
    auto action = [this](const char *name, const QString &caption) {
        QAction *a = MainFormIntf ? MainFormIntf->Action(QString::fromLatin1(name)) : nullptr;
        if (!a) {
            a = new QAction(caption, this);
            a->setObjectName(QString::fromLatin1(name));
        }
        return a;
    };
    actAdd = action("actManifestAddExam", QStringLiteral("Add"));
    actRemove = action("actManifestRemoveExam", QStringLiteral("Remove"));
    actUp = action("actManifestExamUp", QStringLiteral("Up"));
    actDown = action("actManifestExamDown", QStringLiteral("Down"));
    tbManifestView->addAction(actAdd);
    tbManifestView->addAction(actRemove);
    tbManifestView->addSeparator();
    tbManifestView->addAction(actUp);
    tbManifestView->addAction(actDown);
    auto *pup = new QMenu(this);
    pup->setObjectName(QStringLiteral("pupManifestView"));
    pup->addAction(actAdd);
    pup->addAction(actRemove);
    pup->addSeparator();
    pup->addAction(actUp);
    pup->addAction(actDown);
    // The position arrives in the coordinates of the list's viewport, not of the whole widget with
    // its header, so it is the viewport that maps it to the screen.
    connect(lvExams, &QWidget::customContextMenuRequested, this,
            [this, pup](const QPoint &pos) { pup->popup(lvExams->viewport()->mapToGlobal(pos)); });
    connect(lvExams, &QTreeWidget::currentItemChanged, this, [this] { SetActions(); });
    resize(520, 360);
}

void TfrmManifestView::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // A show that comes from the window system, such as a restore, must not rebuild the list and
    // lose the selected row.
    if (event->spontaneous())
        return;
    const QString exam = Defaults->ExamLabel;
    lvExams->setHeaderLabels({QString(), exam + QStringLiteral(" No."), exam + QStringLiteral(" Name")});
    if (fManifest) {
        setWindowTitle(fManifest->ManifestName);
        // The examinations are read on first need; a manifest that already has them keeps the
        // order it holds in memory. When the manifest is not found the list shows whatever
        // ExamList holds.
        if (!fManifest->ExamsRead && fManifest->FindManifest(fManifest->ManifestNo)) {
            fManifest->Loading = false;
            fManifest->LoadFromFile();
        }
    }
    tbManifestView->setToolButtonStyle(Defaults->ShowButtonText ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    if (MainFormIntf)
        MainFormIntf->ConfigureToolbar(tbManifestView);
    fraButtons->SetReadOnly(fReadOnly);
    ShowExams(0);
}

// Rebuilds the list from ExamList and selects the row asked for, or the nearest one there is.
// Removing the last of four passes 3, which is held to 2, the new last row. Drawing is switched
// off meanwhile so that the emptied list does not flicker.
void TfrmManifestView::ShowExams(int select)
{
    lvExams->setUpdatesEnabled(false);
    lvExams->clear();
    if (fManifest) {
        fManifest->SumCounts();
        int position = 0;
        // Giving the list as parent hands it the item, so clear() deletes the old rows. The first
        // column is the position counted from 1, not anything stored with the examination.
        for (const auto &exam : fManifest->ExamList)
            new QTreeWidgetItem(lvExams, {QString::number(++position), QString::number(exam->ExamNo), exam->ExamName});
    }
    for (int c = 0; c < 3; ++c)
        lvExams->resizeColumnToContents(c);
    // An empty list must skip this: std::clamp needs its upper bound to be no less than its lower,
    // and here the upper one would be -1. That also makes the -1 harmless which AddExams passes
    // when ExamList is empty.
    if (lvExams->topLevelItemCount() > 0) {
        QTreeWidgetItem *item = lvExams->topLevelItem(std::clamp(select, 0, lvExams->topLevelItemCount() - 1));
        lvExams->setCurrentItem(item);
        lvExams->scrollToItem(item);
    }
    lvExams->setUpdatesEnabled(true);
    // Selecting a row already leads here through currentItemChanged; this call covers a list that
    // ends up with no row to select.
    SetActions();
}

// Ties the four commands to this form and enables those that fit the current row. With three rows,
// the first allows Down but not Up, the middle one both, the last Up but not Down. With no current
// row the index is -1, which leaves Add as the one command that may be enabled.
void TfrmManifestView::SetActions()
{
    const int row = lvExams->currentItem() ? lvExams->indexOfTopLevelItem(lvExams->currentItem()) : -1;
    const int count = lvExams->topLevelItemCount();
    BindActionHandler(actAdd, this, [this] { AddExams(); });
    BindActionHandler(actRemove, this, [this] { RemoveExam(); });
    BindActionHandler(actUp, this, [this] { MoveExam(-1); });
    BindActionHandler(actDown, this, [this] { MoveExam(1); });
    actAdd->setEnabled(!fReadOnly && fManifest);
    actRemove->setEnabled(!fReadOnly && row >= 0);
    actUp->setEnabled(!fReadOnly && row > 0);
    actDown->setEnabled(!fReadOnly && row >= 0 && row < count - 1);
    // Actions borrowed from the main window may have been hidden there.
    for (QAction *a : {actAdd, actRemove, actUp, actDown})
        a->setVisible(true);
}

void TfrmManifestView::AddExams()
{
    // The commands repeat the checks that SetActions makes, since they are public and can be
    // called without going through an action.
    if (!fManifest || fReadOnly)
        return;
    TfrmAddExam ask(this);
    if (DialogService().ExecDialog(ask) != mrOK)
        return;
    const QList<int> numbers = ask.Numbers();
    const TDefaults &d = *Defaults;
    // A range with nothing in it (its last number below its first, or no number at all) says so, rather than
    // announcing additions that were not made.
    const QString nothing = QStringLiteral("No ") + d.ExamLabel + QStringLiteral("s were added to the ") +
                            d.ManifestLabel + QStringLiteral(".");
    if (numbers.isEmpty()) {
        MessageDlg(nothing, mtInformation, 0, mbOK);
        if (MainFormIntf)
            MainFormIntf->SetStatus(nothing);
        return;
    }
    // The form takes no input while the examinations are added. Both ways out of the block enable
    // it again before they show a message.
    setEnabled(false);
    bool added = false;
    try {
        const TManifestAddResult result = AddExamsToManifest(*fManifest, numbers);
        setEnabled(true);
        added = !result.Added.isEmpty();
        // Refusals do not undo the rest: some numbers may have been added while others are listed
        // here, one to a line.
        if (!result.Refused.isEmpty())
            MessageDlg(result.Refused.join(u'\n'), mtWarning, 0, mbOK);
    } catch (const std::exception &e) {
        setEnabled(true);
        MessageDlg(QString::fromUtf8(e.what()), mtError, 0, mbOK);
    }
    // Runs after a failure as well, so the list shows what the manifest now holds, with its last
    // examination selected.
    ShowExams(int(fManifest->ExamList.size()) - 1);
    if (MainFormIntf)
        MainFormIntf->SetStatus(added ? d.ExamLabel + QStringLiteral("s added to ") + d.ManifestLabel : nothing);
}

void TfrmManifestView::RemoveExam()
{
    if (!fManifest || fReadOnly || !lvExams->currentItem())
        return;
    const int row = lvExams->indexOfTopLevelItem(lvExams->currentItem());
    fManifest->RemoveExam(row);
    // Passing the removed row's index selects the examination that moved up into its place, so
    // Remove can be repeated down the list.
    ShowExams(row);
}

// Moves the current examination by step places, -1 for up and 1 for down, and keeps it selected. A
// move past either end is ignored: row 0 with step -1 gives -1 and nothing changes.
void TfrmManifestView::MoveExam(int step)
{
    if (!fManifest || fReadOnly || !lvExams->currentItem())
        return;
    const int row = lvExams->indexOfTopLevelItem(lvExams->currentItem());
    const int to = row + step;
    if (to < 0 || to >= int(fManifest->ExamList.size()))
        return;
    fManifest->MoveExam(row, to);
    ShowExams(to);
}

void TfrmManifestView::btnOKClick()
{
    // With nothing that may be saved, OK closes as a cancel, so the caller does not take it for a
    // change.
    if (!fManifest || fReadOnly) {
        done(mrCancel);
        return;
    }
    try {
        // The manifest is looked up once more because it may have gone from the database while the
        // dialog was open.
        if (!fManifest->FindManifest(fManifest->ManifestNo))
            throw EManifestError(
                QStringLiteral("%1 '%2' not found.").arg(Defaults->ManifestLabel, fManifest->ManifestName));
        fManifest->SaveToFile();
    } catch (const std::exception &e) {
        MessageDlg(QString::fromUtf8(e.what()), mtError, 0, mbOK);
        // Returning without done keeps the dialog open, so the order on screen is not lost and OK
        // can be tried again.
        return;
    }
    done(mrOK);
}
