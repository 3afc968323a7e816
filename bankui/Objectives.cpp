/*
 * Shows a bank's course objectives as a tree of five levels below the bank, where they can be
 * edited, printed, exported or picked. GetObjectives fills the tree from the bank's list, and the
 * nodes below the root point to TCourse objects that the bank's list or fNewNodes owns. Typed
 * names stay in the tree until SaveObjectiveTree writes them in one transaction. A parent that
 * needs a number for a new child, and a deletion mark, go to the database at once; both are
 * recorded so that UndoImmediateWrites can take them back. Report and workbook take their rows
 * from ObjectiveLines, so they show the same table.
 */
#include "bankui/Objectives.h"

#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/RowVersion.h"
#include "data/dmObjective.h"
#include "data/dmTHADOData.h"
#include "data/ovDataset.h"
#include "document/PrintSetup.h"
#include "document/Reports.h"
#include "document/XlsxFile.h"
#include "model/Bank.h"
#include "model/Course.h"
#include "model/ObjectiveStore.h"
#include "shell/ChangedByOther.h"
#include "shell/FileDialog.h"
#include "shell/FormBuilder.h"
#include "shell/MainFormIntf.h"
#include "shell/OvdButtons.h"
#include "shell/UIHelpers.h"
#include "util/DateTime.h"
#include "util/Exceptions.h"
#include "util/OvPathFunctions.h"
#include "util/OvPaths.h"
#include "util/ScopeGuard.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <xlsxwriter.h>

#include <algorithm>
#include <functional>

namespace Objectives
{

// Takes a level as TreeLevel counts it. A value outside 0 to 5, such as the -1 for no node, gives
// an empty text.
QString LevelLabel(int treeLevel)
{
    const TDefaults &d = *Defaults;
    switch (treeLevel) {
    case 0:
        return QStringLiteral("Bank Name");
    case 1:
        return d.DomainLabel;
    case 2:
        return d.CourseLabel;
    case 3:
        return d.SkillLabel;
    case 4:
        return d.SubjectLabel;
    case 5:
        return d.ObjectiveLabel;
    default:
        return QString();
    }
}

// Gives at most eight lines: for seven numbers, the heading, the first five, "(more...)" and the
// closing question. The numbers should come sorted and not be empty, since an empty list would get
// the plural heading with nothing under it.
QString ChangeQuestion(const QStringList &numbers, const QString &levelLabel, bool deleting)
{
    const QString &question = Defaults->QuestionLabel;
    QStringList lines;
    lines << (numbers.size() == 1
                  ? QStringLiteral("The following ") + question + QStringLiteral(" has this ") + levelLabel + u':'
                  : QStringLiteral("The following ") + question + QStringLiteral("s have this ") + levelLabel + u':');
    lines << numbers.mid(0, 5);
    if (numbers.size() > 5)
        lines << QStringLiteral("(more...)");
    lines << (deleting ? QStringLiteral("OK to delete it?") : QStringLiteral("OK to edit it?"));
    return lines.join(u'\n');
}

// An entry with an object is a child node and is walked into; an entry without one is a question
// number. The walk follows the TCourse objects, not the tree widget, so the questions of a child
// already deleted from the tree still count until the bank's list is built again.
QStringList QuestionsBelow(const TCourse &node)
{
    QStringList numbers;
    std::function<void(const TCourse &)> collect = [&](const TCourse &n) {
        for (int i = 0; i < n.Items().Count(); ++i) {
            if (const TCourse *child = n.Items().Items(i))
                collect(*child);
            else
                numbers << n.Items().Strings(i);
        }
    };
    collect(node);
    // Text order without case, as the sorted list of question numbers keeps them ("10" before "9").
    std::sort(numbers.begin(), numbers.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    // A question entered under several of the nodes is named once.
    numbers.removeDuplicates();
    return numbers;
}

namespace
{

// Walks depth first, with one half-filled line shared by all levels of the recursion. A node
// writes its name into its level's column and leaves the line open; its first child or question
// carries on in that line, and a leaf or a question closes it. Domain A with course B and
// questions 9 and 10 gives the row A, B, 9 and then a row with 10 alone, whose Path holds A and B.
// Path thus keeps what the blank cells stand for.
void WalkLines(const TStringListOf<TCourse> &list, int level, QString path[6], std::vector<TObjectiveLine> &lines,
               TObjectiveLine &current, bool &open)
{
    // Does nothing while a line is open. Only the levels above the current one are copied into
    // Path, so a name left in path by an earlier, deeper branch does not get in.
    auto begin = [&] {
        if (open)
            return;
        current = TObjectiveLine();
        for (int l = 0; l < level && l < 6; ++l)
            current.Path[l] = path[l];
        open = true;
    };
    for (int i = 0; i < list.Count(); ++i) {
        if (const TCourse *node = list.Items(i)) {
            if (level > 4)
                continue; // a tree has five levels; anything below the objectives is not shown
            begin();
            current.Cells[level] = node->Name();
            path[level] = node->Name();
            // A node without entries closes the line itself, so an empty domain still gets a row.
            if (node->Items().Count() == 0) {
                lines.push_back(current);
                open = false;
            } else {
                WalkLines(node->Items(), level + 1, path, lines, current, open);
            }
        } else {
            begin();
            // A question goes into the last column at whatever level it hangs: one directly under
            // a domain leaves the columns between them blank.
            current.Cells[5] = list.Strings(i);
            lines.push_back(current);
            open = false;
        }
    }
    // A node whose entries were all skipped still ends its line.
    if (open && level == 0) {
        lines.push_back(current);
        open = false;
    }
}

QStringList HeadingCells()
{
    QStringList cells;
    for (int level = 1; level <= 5; ++level)
        cells << LevelLabel(level);
    cells << Defaults->QuestionLabel;
    return cells;
}

} // namespace

std::vector<TObjectiveLine> ObjectiveLines(const TStringListOf<TCourse> &domains)
{
    std::vector<TObjectiveLine> lines;
    QString path[6];
    TObjectiveLine current;
    bool open = false;
    WalkLines(domains, 0, path, lines, current, open);
    return lines;
}

// Only sets up the handlers; the rows are worked out when the report is printed. Title and bank
// name are copied into the handlers, but the list is held by its address, so it must still exist
// when printing starts. A null list prints the column headings without rows.
void SetUpObjectivesReport(TReportSystem &system, const QString &title, const QString &bankName,
                           const TStringListOf<TCourse> *domains)
{
    system.Title = title;
    system.Orientation = QPageLayout::Landscape;
    system.OnBeforePrint = [](TReportCanvas &c) {
        c.SetOrientation(QPageLayout::Landscape);
        c.SetPaperSize(QStringLiteral("A4"));
        c.SetMargins(0.5, 0.5, 0.5, 0.5);
    };
    system.OnPrintHeader = [title, bankName](TReportCanvas &c) {
        c.SetFont(QStringLiteral("Arial"), 14);
        c.SetBold(true);
        c.SetYPos(c.SectionTop() + 0.25);
        c.PrintCenter(title, c.PageWidth() / 2);
        c.NewLine();
        c.PrintCenter(bankName, c.PageWidth() / 2);
        c.NewLine();
        c.NewLine();
    };
    system.OnPrintFooter = [](TReportCanvas &c) { Reports::PrintReportFooter(c); };
    system.OnPrint = [domains](TReportCanvas &c) {
        // The four fixed columns take 1.0 + 1.0 + 1.5 + 0.7 = 4.2 of the width, and the fourth and
        // fifth columns share what is left: a section 10.7 wide gives each (10.7 - 4.2) / 2 =
        // 3.25.
        const double rest = (c.SectionRight() - c.SectionLeft() - 4.2) / 2;
        c.ClearTabs();
        c.SetTab(c.SectionLeft(), pjLeft, 1.0, 0);
        c.SetTab(NA, pjLeft, 1.0, 5);
        c.SetTab(NA, pjLeft, 1.5, 5);
        c.SetTab(NA, pjLeft, rest, 5);
        c.SetTab(NA, pjLeft, rest, 5);
        c.SetTab(NA, pjLeft, 0.7, 1);
        // Printed first and again after each page break. It switches bold off again, so the rows
        // that follow are plain.
        auto heading = [&c] {
            c.SetFont(QStringLiteral("Arial"), 10);
            c.SetBold(true);
            c.SetTabShade(0);
            for (const QString &cell : HeadingCells())
                c.PrintTab(cell);
            c.NewLine();
            c.SetBold(false);
        };
        heading();
        const std::vector<TObjectiveLine> lines = domains ? ObjectiveLines(*domains) : std::vector<TObjectiveLine>();
        bool continued = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            const TObjectiveLine &line = lines[i];
            c.SetTabShade(i % 2 == 0 ? 0 : 15);
            // A blank cell means "as in the row above", which cannot be seen at the top of a new
            // page, so the first row after a break fills its blanks from Path.
            for (int col = 0; col < 6; ++col)
                c.PrintTab(line.Cells[col].isEmpty() && continued ? line.Path[col] : line.Cells[col]);
            c.NewLine();
            continued = false;
            // A new page is begun only when another row follows, so the report does not end on a
            // page that has nothing but headings.
            if (i + 1 < lines.size() && c.LinesLeft() < 5) {
                c.NewPage();
                heading();
                continued = true;
            }
        }
        c.SetTabShade(-1);
    };
}

// The workbook is filled by a callback given to WriteXlsxFile. A failure reported there is thrown
// as an Exception that names the file, so returning normally means that no failure was reported.
void ExportObjectives(const TStringListOf<TCourse> &domains, const QString &fileName)
{
    const auto fill = [&](lxw_workbook *wb) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
        lxw_format *bold = workbook_add_format(wb);
        format_set_bold(bold);
        std::vector<int> widths(6, 0);
        // Headings and rows both go through this function, so widths sees every text written. An
        // empty text writes no cell.
        auto write = [&](lxw_row_t row, lxw_col_t col, const QString &text, lxw_format *format) {
            if (text.isEmpty())
                return;
            bool number = false;
            // Only the question column is tried as a number, so that a spreadsheet sorts 9 before
            // 10; "12a" stays text there. A course named "101" stays text as well, as its column
            // is not tried.
            const int value = col == 5 ? text.toInt(&number) : 0;
            if (number)
                worksheet_write_number(ws, row, col, value, format);
            else
                worksheet_write_string(ws, row, col, text.toUtf8().constData(), format);
            // Bold text runs a little wider than plain.
            widths[col] = std::max(widths[col], int(text.size()) + (format ? 2 : 1));
        };
        QStringList heading = HeadingCells();
        heading[5] += QStringLiteral(" No.");
        for (int col = 0; col < 6; ++col)
            write(0, lxw_col_t(col), heading[col], bold);
        lxw_row_t row = 1;
        for (const TObjectiveLine &line : ObjectiveLines(domains)) {
            for (int col = 0; col < 6; ++col)
                write(row, lxw_col_t(col), line.Cells[col], nullptr);
            ++row;
        }
        // The width follows the longest text: a bold heading of 12 characters asks for 14 and a
        // plain "1205" for 5, so that column gets 14. No column is made narrower than 4.
        for (int col = 0; col < 6; ++col)
            worksheet_set_column(ws, lxw_col_t(col), lxw_col_t(col), std::max(widths[col], 4), nullptr);
    };
    WriteXlsxFile(fileName, fill, [&](const QString &why) {
        throw Exception(QStringLiteral("Cannot write the file \"%1\": %2").arg(fileName, why));
    });
}

} // namespace Objectives

using namespace Objectives;

namespace
{

// Holds the address of the node's TCourse as an integer. The item does not own the object, so the
// tree has to be emptied before the objects are freed.
const int kCourseRole = Qt::UserRole + 1;

// A command's error is shown and the window stays as it is.
void Guarded(const std::function<void()> &command)
{
    // Qt does not support exceptions that leave a slot, so a command's errors have to be stopped
    // here.
    try {
        command();
    } catch (const std::exception &e) {
        ShowErrorDialog(QString::fromUtf8(e.what()), &e, 0);
    }
}

// Visits a parent before its children and leaves out the node it is given. SaveObjectiveTree
// depends on that order, since a child is stored with its parent's number. The visitor must not
// remove nodes, as the loop goes by child index.
void ForEachNode(QTreeWidgetItem *node, const std::function<void(QTreeWidgetItem *)> &visit)
{
    for (int i = 0; i < node->childCount(); ++i) {
        visit(node->child(i));
        ForEachNode(node->child(i), visit);
    }
}

} // namespace

// Builds and connects the controls but leaves the tree empty: the bank and the flags are set after
// construction, and FormShow reads them at the first showing.
TfrmObjectives::TfrmObjectives(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmObjectives"));
    setWindowTitle(QStringLiteral("Course Objectives"));
    // Only the buttons close the window, so a close always goes through their saving.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowMaximizeButtonHint) &
                   ~Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(620, 520);
    fQuestionList.SetSorted(true);

    // The shortcut context limits the keys to times when the focus is in this window, and it works
    // only because the action is also added to the window itself.
    auto makeAction = [this](QAction *&action, const char *name, const QString &caption, const QString &hint,
                             const QKeySequence &key, QStyle::StandardPixmap icon) {
        action = new QAction(style()->standardIcon(icon), caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(hint);
        action->setStatusTip(hint);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    };
    makeAction(actAddObjective, "actAddObjective", QStringLiteral("Add"), QString(), QKeySequence(Qt::Key_Insert),
               QStyle::SP_FileDialogNewFolder);
    makeAction(actEditObjective, "actEditObjective", QStringLiteral("Edit"), QStringLiteral("Edit Text"),
               QKeySequence(Qt::Key_F2), QStyle::SP_FileDialogDetailedView);
    makeAction(actDeleteObjective, "actDeleteObjective", QStringLiteral("Delete"), QString(),
               QKeySequence(Qt::Key_Delete), QStyle::SP_TrashIcon);
    makeAction(actPrint, "actPrint", QStringLiteral("Print"), QStringLiteral("Print Report"), QKeySequence(),
               QStyle::SP_FileDialogContentsView);
    makeAction(actExport, "actExport", QStringLiteral("Export"), QStringLiteral("Export Objectives"), QKeySequence(),
               QStyle::SP_DialogSaveButton);
    connect(actAddObjective, &QAction::triggered, this, [this] { Guarded([this] { actAddObjectiveExecute(); }); });
    connect(actEditObjective, &QAction::triggered, this, [this] { Guarded([this] { actEditObjectiveExecute(); }); });
    connect(actDeleteObjective, &QAction::triggered, this,
            [this] { Guarded([this] { actDeleteObjectiveExecute(); }); });
    connect(actPrint, &QAction::triggered, this, [this] { Guarded([this] { actPrintExecute(); }); });
    connect(actExport, &QAction::triggered, this, [this] { Guarded([this] { actExportExecute(); }); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mnuMain = build.Make<QMenuBar>(QStringLiteral("mnuMain"));
    QMenu *action = mnuMain->addMenu(QStringLiteral("Action"));
    action->setObjectName(QStringLiteral("mnuAction"));
    action->addActions({actAddObjective, actDeleteObjective, actEditObjective});
    QMenu *report = mnuMain->addMenu(QStringLiteral("Report"));
    report->setObjectName(QStringLiteral("mnuReport"));
    // The menu has entries of its own that trigger the shared actions, so each has to copy the
    // enabled state whenever its shared action changes.
    QAction *printItem = report->addAction(QStringLiteral("Print Objectives Report"), actPrint, &QAction::trigger);
    printItem->setObjectName(QStringLiteral("mnuPrintReport"));
    QAction *exportItem = report->addAction(QStringLiteral("Export Objectives"), actExport, &QAction::trigger);
    exportItem->setObjectName(QStringLiteral("mnuExportObjectives"));
    connect(actPrint, &QAction::changed, printItem,
            [this, printItem] { printItem->setEnabled(actPrint->isEnabled()); });
    connect(actExport, &QAction::changed, exportItem,
            [this, exportItem] { exportItem->setEnabled(actExport->isEnabled()); });
    layout->setMenuBar(mnuMain);

    tbObjectives = build.Make<QToolBar>(QStringLiteral("tbObjectives"));
    tbObjectives->addAction(actAddObjective);
    tbObjectives->addAction(actDeleteObjective);
    fSepAfterDelete = tbObjectives->addSeparator();
    tbObjectives->addAction(actEditObjective);
    fSepAfterEdit = tbObjectives->addSeparator();
    fSepAfterEdit->setVisible(false);
    tbObjectives->addAction(actPrint);
    tbObjectives->addAction(actExport);
    const std::pair<QAction *, const char *> buttons[] = {{actAddObjective, "tbbAddObjective"},
                                                          {actDeleteObjective, "tbbDeleteObjective"},
                                                          {actEditObjective, "tbbEditObjective"},
                                                          {actPrint, "tbbPrint"},
                                                          {actExport, "tbbExport"}};
    for (const auto &[a, name] : buttons)
        if (QWidget *button = tbObjectives->widgetForAction(a))
            button->setObjectName(QString::fromLatin1(name));
    layout->addWidget(tbObjectives);

    TreeView = build.Make<QTreeWidget>(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    TreeView->setColumnCount(1);
    TreeView->setEditTriggers(QAbstractItemView::SelectedClicked);
    TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(TreeView, 1);
    pupTree = build.Make<QMenu>(QStringLiteral("pupTree"));
    pupTree->addActions({actAddObjective, actDeleteObjective, actEditObjective});
    connect(TreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (fShowMenus)
            pupTree->popup(TreeView->viewport()->mapToGlobal(at));
    });
    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] {
        SetActionStates();
        UpdateHint();
    });
    connect(TreeView, &QTreeWidget::itemChanged, this, [this] {
        // Filling the tree and changing the items' flags fire this signal too, and neither is an
        // edit by the user.
        if (fFilling)
            return;
        fChanged = true;
        UpdateHint();
    });
    connect(TreeView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *node) { TreeViewDblClick(node); });

    NodeHintPanel = build.Make<QWidget>(QStringLiteral("NodeHintPanel"));
    auto *hint = new QHBoxLayout(NodeHintPanel);
    hint->setContentsMargins(6, 3, 6, 3);
    HintLabel = TFormBuilder(NodeHintPanel).Label(QStringLiteral("HintLabel"));
    // Node names are typed by users, so anything in them that looks like markup must show as it
    // is.
    HintLabel->setTextFormat(Qt::PlainText);
    hint->addWidget(HintLabel, 1);
    NodeHintPanel->hide();
    layout->addWidget(NodeHintPanel);

    fraButtons = new TfraButtons(this);
    // With both flags off, Enter pressed in the tree does not trigger OK, which would save and
    // close the window.
    fraButtons->btnOK->setDefault(false);
    fraButtons->btnOK->setAutoDefault(false);
    fraButtons->btnCancel->setText(QStringLiteral("Close"));
    // The frame's own click handlers are cut off, since here a click must save or ask first and
    // may leave the window open.
    disconnect(fraButtons->btnOK, &QPushButton::clicked, fraButtons, nullptr);
    disconnect(fraButtons->btnCancel, &QPushButton::clicked, fraButtons, nullptr);
    connect(fraButtons->btnOK, &QPushButton::clicked, this, [this] { fraButtonsbtnOKClick(); });
    connect(fraButtons->btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    layout->addWidget(fraButtons);
}

TfrmObjectives::~TfrmObjectives()
{
    // The tree points into the bank's list and the new nodes: it goes first.
    delete TreeView;
    TreeView = nullptr;
}

// Counts the steps up to the top: the bank is 0, a domain 1, an objective 5, and a null node gives
// -1.
int TfrmObjectives::TreeLevel(const QTreeWidgetItem *node)
{
    int level = -1;
    for (const QTreeWidgetItem *n = node; n; n = n->parent())
        ++level;
    return level;
}

// Null for a null node and for the bank's root, which is given no course. Code that may meet the
// root has to check.
TCourse *TfrmObjectives::CourseOf(const QTreeWidgetItem *node)
{
    return node ? reinterpret_cast<TCourse *>(node->data(0, kCourseRole).value<quintptr>()) : nullptr;
}

void TfrmObjectives::SetAllowObjectiveAddition(bool value)
{
    fAllowObjectiveAddition = value;
    UpdateActionVisibility();
}

// Works before and after the tree is filled: AddNodes gives the flag to nodes made later, and the
// loop below gives it to those already there. The bank's root stays uneditable, as ForEachNode
// leaves it out.
void TfrmObjectives::SetAllowObjectiveEditing(bool value)
{
    fAllowObjectiveEditing = value;
    UpdateActionVisibility();
    if (TreeView->topLevelItemCount() == 0)
        return;
    const bool was = fFilling;
    fFilling = true;
    ForEachNode(TreeView->topLevelItem(0), [value](QTreeWidgetItem *node) {
        node->setFlags(value ? node->flags() | Qt::ItemIsEditable : node->flags() & ~Qt::ItemIsEditable);
    });
    fFilling = was;
}

void TfrmObjectives::SetAllowObjectiveDeletion(bool value)
{
    fAllowDeletion = value;
    UpdateActionVisibility();
}

// Visibility follows what the opener allows; whether a visible action can be used on the current
// node is decided in SetActionStates.
void TfrmObjectives::UpdateActionVisibility()
{
    actAddObjective->setVisible(fAllowObjectiveAddition);
    actEditObjective->setVisible(fAllowObjectiveEditing);
    actDeleteObjective->setVisible(fAllowDeletion);
    fSepAfterDelete->setVisible(fAllowObjectiveAddition && fAllowDeletion);
    fSepAfterEdit->setVisible(false);
}

void TfrmObjectives::HideCloseButton()
{
    // The button row keeps its place; OK moves into the slot of Close.
    fraButtons->btnOK->setGeometry(fraButtons->btnCancel->geometry());
    fraButtons->btnCancel->hide();
}

QString TfrmObjectives::GetHelpSubContext(QWidget *) const
{
    return fAllowObjectiveEditing ? QStringLiteral("EDIT") : QStringLiteral("SELECT");
}

// Only the first showing fills the window. Filling it again at a later one, such as a restore
// after minimising, would drop edits that are not saved yet.
void TfrmObjectives::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    if (fShown)
        return;
    fShown = true;
    FormShow();
}

void TfrmObjectives::FormShow()
{
    if (!fBank)
        throw Exception(QStringLiteral("No bank was given to the objectives window."));
    GetObjectives();
    // Without menus the window only picks a node, so every way to the editing commands is closed.
    if (!fShowMenus) {
        for (QAction *menu : mnuMain->actions())
            menu->setEnabled(false);
        tbObjectives->hide();
        TreeView->setContextMenuPolicy(Qt::NoContextMenu);
    }
    SetActionStates();
    TreeView->setFocus();
    tbObjectives->setToolButtonStyle(Defaults->ShowButtonText ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    if (MainFormIntf)
        MainFormIntf->ConfigureToolbar(tbObjectives);
}

// Drops what the tree holds and fills it from the bank's freshly built list, so callers save first
// or mean to lose the edits. The tree is cleared before fNewNodes and before the list is built
// again, because its nodes point into both.
void TfrmObjectives::GetObjectives()
{
    fFilling = true;
    TreeView->setUpdatesEnabled(false);
    TreeView->clear();
    fNewNodes.clear();
    // Parents come before their children, whatever order the server hands the rows back in.
    if (dmObjective && dmObjective->dsCourse && dmObjective->dsCourse->IndexFieldNames().isEmpty())
        dmObjective->dsCourse->SetIndexFieldNames(QStringLiteral("objlevel;number"));
    fBank->BuildObjectiveList(false);
    // Picking a node does without the questions. With menus they are needed for the prompt before
    // an edit or deletion, for the purge and for the report.
    if (fShowMenus)
        fBank->AddQuestions();
    auto *root = new QTreeWidgetItem(TreeView, {fBank->Name()});
    root->setFlags(root->flags() & ~Qt::ItemIsEditable);
    AddNodes(root, fBank->ObjectiveList());
    TreeView->expandAll();
    TreeView->setCurrentItem(root);
    TreeView->setUpdatesEnabled(true);
    fFilling = false;
    SetActionStates();
    UpdateHint();
}

// Entries without a course are questions and get no node. Nodes keep the order of the list, and
// the recursion follows each course's own entries.
void TfrmObjectives::AddNodes(QTreeWidgetItem *parent, const TStringListOf<TCourse> &list)
{
    for (int i = 0; i < list.Count(); ++i) {
        TCourse *course = list.Items(i);
        if (!course)
            continue;
        auto *node = new QTreeWidgetItem(parent, {list.Strings(i)});
        node->setData(0, kCourseRole, QVariant::fromValue(quintptr(course)));
        if (fAllowObjectiveEditing)
            node->setFlags(node->flags() | Qt::ItemIsEditable);
        AddNodes(node, course->Items());
    }
}

// Everything follows from the current node's level, -1 when there is none. On a skill (3) Add
// offers a subject (4), while an objective (5) takes no children. Delete needs a node without
// children, so a branch is removed from the bottom up. OK needs a node below the bank only when
// picking; with menus it saves the whole tree whatever is current.
void TfrmObjectives::SetActionStates()
{
    QTreeWidgetItem *node = TreeView->currentItem();
    const int level = node ? TreeLevel(node) : -1;
    fraButtons->btnOK->setEnabled(fShowMenus || level > 0);
    actAddObjective->setEnabled(node && level < 5);
    actEditObjective->setEnabled(level > 0);
    actDeleteObjective->setEnabled(level > 0 && node->childCount() == 0);
    actPrint->setEnabled(fShowMenus);
    actExport->setEnabled(fShowMenus);
    actAddObjective->setToolTip(node && level < 5 ? QStringLiteral("Add ") + LevelLabel(level + 1) : QString());
    actEditObjective->setToolTip(level > 0 ? QStringLiteral("Edit ") + LevelLabel(level) : QString());
    if (actDeleteObjective->isEnabled())
        actDeleteObjective->setToolTip(QStringLiteral("Delete ") + LevelLabel(level));
    else if (level <= 0)
        actDeleteObjective->setToolTip(QString());
    UpdateActionVisibility();
}

void TfrmObjectives::UpdateHint()
{
    QTreeWidgetItem *node = TreeView->currentItem();
    // A plain-text label shows "&" as it is, so it needs no doubling.
    const QString text = node ? LevelLabel(TreeLevel(node)) + QStringLiteral(": ") + node->text(0) : QString();
    HintLabel->setText(text);
    NodeHintPanel->setVisible(!text.isEmpty());
}

// True means that the change may go on. The user is asked only when the node or something below it
// has questions, so a new or unused node changes without a prompt. Any answer but Yes stops the
// change.
bool TfrmObjectives::ConfirmObjectiveChange(QTreeWidgetItem *node, bool deleting)
{
    const int level = TreeLevel(node);
    // Domains are asked about too: deleting one clears every objective column of its questions.
    if (level < 1)
        return true;
    const TCourse *course = CourseOf(node);
    if (!course)
        return true;
    const QStringList numbers = QuestionsBelow(*course);
    fQuestionList.Clear();
    for (const QString &n : numbers)
        fQuestionList.Add(n);
    if (numbers.isEmpty())
        return true;
    return MessageDlg(ChangeQuestion(numbers, LevelLabel(level), deleting), mtWarning, 0, mbYes | mbNo) == mrYes;
}

// Stores one new node ahead of the others, because a child about to be added needs its number as
// parent. The node's own parent was stored the same way when this node was added, so the parent
// number it carries is already a real one. Level and number are noted so that the row can be taken
// back if the user does not save.
void TfrmObjectives::StoreNode(QTreeWidgetItem *node)
{
    TCourse *course = CourseOf(node);
    course->SetName(node->text(0));
    // The bank has no level in the table, so stored levels start one lower than in the tree: a
    // domain is 1 here and 0 there.
    course->SetLevel(TreeLevel(node) - 1);
    course->SetBankName(fBank->FileName());
    TovBankTable table(fBank->FileName());
    table.SetTableName(QStringLiteral("objective"));
    table.Open();
    table.Append();
    course->SaveToFile(&table);
    table.Close();
    fStoredAtOnce.emplace_back(course->Level(), course->Number());
}

// The new node lives in memory with number 0 until it is saved. When course B is added below a new
// domain A, A is stored first, since B must carry its number; B itself is stored once something is
// added below it or the tree is saved.
void TfrmObjectives::actAddObjectiveExecute()
{
    QTreeWidgetItem *node = TreeView->currentItem();
    if (!node || !fAllowObjectiveAddition)
        return;
    const int level = TreeLevel(node);
    if (level >= 5)
        return;
    auto course = std::make_unique<TCourse>();
    course->SetNumber(0);
    course->SetLevel(level);
    course->SetBankName(fBank->FileName());
    if (level > 0) {
        TCourse *parent = CourseOf(node);
        if (parent->Number() < 1)
            StoreNode(node);
        course->SetParent(parent->Number());
    } else {
        course->SetParent(0);
    }
    fFilling = true;
    auto *child = new QTreeWidgetItem(node, {QString()});
    child->setData(0, kCourseRole, QVariant::fromValue(quintptr(course.get())));
    if (fAllowObjectiveEditing)
        child->setFlags(child->flags() | Qt::ItemIsEditable);
    fFilling = false;
    // Moving the pointer does not move the object, so the address already put into the node stays
    // valid. The object is kept until GetObjectives fills the tree again.
    fNewNodes.push_back(std::move(course));
    fChanged = true;
    node->setExpanded(true);
    TreeView->setCurrentItem(child);
    if (fAllowObjectiveEditing)
        TreeView->editItem(child, 0);
}

void TfrmObjectives::actEditObjectiveExecute()
{
    QTreeWidgetItem *node = TreeView->currentItem();
    if (!node || TreeLevel(node) < 1 || !fAllowObjectiveEditing)
        return;
    if (!ConfirmObjectiveChange(node, false))
        return;
    // The typed text changes only the node; SaveObjectiveTree copies it into the course.
    TreeView->editItem(node, 0);
}

// A stored row is only marked here: SaveEdits purges it for good, and leaving without saving takes
// the mark back. A new node with number 0 has no row, so nothing is marked for it.
void TfrmObjectives::actDeleteObjectiveExecute()
{
    QTreeWidgetItem *node = TreeView->currentItem();
    if (!node || TreeLevel(node) < 1 || node->childCount() > 0 || !fAllowDeletion)
        return;
    if (!ConfirmObjectiveChange(node, true))
        return;
    const TCourse *course = CourseOf(node);
    if (course && course->Number() >= 1) {
        // Undone by level and number if the user lets the edits go, so kept only when it was this row that went.
        if (ObjectiveStore::MarkDeleted(fBank->FileName(), course->Level(), course->Number(), course->RowId()))
            fMarkedDeleted.emplace_back(course->Level(), course->Number());
    }
    // Only the tree item goes. Its course stays with its owner for now, but SaveObjectiveTree
    // walks the tree and so no longer meets it.
    delete node;
    fChanged = true;
    // The parent may just have lost its last child, which makes it deletable, so the states are
    // worked out again.
    SetActionStates();
    UpdateHint();
}

// Takes names, levels and parents from the tree and writes all nodes in one transaction. An empty
// tree has nothing to write and is no error; SaveEdits still goes on to the purge. When a row was
// changed or deleted by another user, EChangedByOther is thrown with fRefusedName holding the
// node's text.
void TfrmObjectives::SaveObjectiveTree()
{
    QTreeWidgetItem *root = TreeView->topLevelItem(0);
    if (!root || root->childCount() == 0)
        return;
    // A save that fails is rolled back whole, so the numbers and counts the nodes held before come back with it.
    struct TKept {
        TCourse *Course;
        int Number;
        qint64 Version;
        qint64 RowId;
    };
    std::vector<TKept> kept;
    ForEachNode(root, [&](QTreeWidgetItem *node) {
        if (TCourse *course = CourseOf(node))
            kept.push_back({course, course->Number(), course->RowVersion(), course->RowId()});
    });
    // Runs only when an exception leaves the method, and after the transaction has been destroyed,
    // as it is declared before it. Without it a new node could keep the number and version of a
    // row that the rollback took away.
    const TScopeFail restore([&kept] {
        for (const TKept &k : kept) {
            k.Course->SetNumber(k.Number);
            k.Course->SetRowVersion(k.Version);
            k.Course->SetRowId(k.RowId);
        }
    });
    QSqlDatabase &db = MainConnection();
    TTransaction transaction(db);
    TovBankTable table(fBank->FileName());
    table.SetTableName(QStringLiteral("objective"));
    table.Open();
    ForEachNode(root, [&](QTreeWidgetItem *node) {
        TCourse *course = CourseOf(node);
        if (!course)
            return;
        course->SetName(node->text(0));
        course->SetLevel(TreeLevel(node) - 1);
        // The parent was visited earlier and has its number by now, even if it was appended in
        // this same save. A domain hangs on the root and keeps the parent number it already has.
        if (QTreeWidgetItem *parent = node->parent(); parent != root)
            course->SetParent(CourseOf(parent)->Number());
        // A row that is found is edited. A course that was read from a row no longer there is
        // refused, or skipped when it is marked deleted. A course without a row, its version below
        // 0, is appended.
        if (course->Number() >= 1 && course->FindCourse(&table)) {
            table.Edit();
        } else if (course->RowVersion() >= 0) {
            // Read from its row, which another user has deleted since: writing it again would undo their delete
            // unseen. One this user deleted too is gone as they both wanted.
            if (course->Deleted())
                return;
            fRefusedName = node->text(0);
            throw EChangedByOther::Deleted();
        } else {
            table.Append();
        }
        course->SetBankName(fBank->FileName());
        // The save can itself find that another user changed the row, so the node's text is noted
        // for the message before the error goes on.
        try {
            course->SaveToFile(&table);
        } catch (const EChangedByOther &) {
            fRefusedName = node->text(0);
            throw;
        }
    });
    table.Close();
    // Reached only when every node was written; an error in one of them leaves before this and
    // nothing is stored.
    transaction.Commit();
}

// True when the user chose to reload. With any other answer the tree, fChanged and the lists of
// immediate writes stay as they are, so the work can go on.
bool TfrmObjectives::AskAfterRefusedSave(const EChangedByOther &conflict)
{
    const QString what = Defaults->CourseObjectiveLabel() + QStringLiteral(" '") + fRefusedName + QStringLiteral("'");
    if (AskChangedByOther(conflict, what, QString(), this) != TChangedByOtherChoice::Reload)
        return false;
    // The user lets their changes go: what they stored at once goes too, and the tree shows what is stored.
    UndoImmediateWrites();
    GetObjectives();
    fChanged = false;
    return true;
}

// Finds the marked rows through the tree, which must therefore have been filled after they were
// marked. Each goes to the store with its level and the questions below it, and the store is
// called even when none was found.
void TfrmObjectives::PurgeDeletedObjectives()
{
    std::vector<TPurgedObjective> purged;
    if (QTreeWidgetItem *root = TreeView->topLevelItem(0)) {
        ForEachNode(root, [&](QTreeWidgetItem *node) {
            if (const TCourse *course = CourseOf(node); course && course->Deleted())
                purged.push_back({course->Level(), QuestionsBelow(*course)});
        });
    }
    ObjectiveStore::PurgeDeleted(fBank->FileName(), purged);
}

// The order matters. The tree is saved first, since GetObjectives replaces it; the fresh tree then
// shows the deletion marks that the purge looks for, and the bank's list is built again without
// the purged rows. The tree is not filled after that last step, so a caller that keeps the window
// open must call GetObjectives, as actPrintExecute does.
void TfrmObjectives::SaveEdits()
{
    SaveObjectiveTree();
    GetObjectives();
    PurgeDeletedObjectives();
    fBank->BuildObjectiveList(false);
    fChanged = false;
    // What was written at once is now part of the saved state and must not be undone by a later
    // Close.
    fStoredAtOnce.clear();
    fMarkedDeleted.clear();
}

// Takes back the deletion marks and the rows that StoreNode wrote. The lists are emptied only
// after the store has returned, so an undo that fails can be tried again.
void TfrmObjectives::UndoImmediateWrites()
{
    if (fStoredAtOnce.empty() && fMarkedDeleted.empty())
        return;
    ObjectiveStore::UndoImmediateWrites(fBank->FileName(), fMarkedDeleted, fStoredAtOnce);
    fStoredAtOnce.clear();
    fMarkedDeleted.clear();
}

// Copies the nodes from the domain down to the given one, each copy added to the entries of the
// one above, and returns the domain. Picking skill C below course B of domain A gives A holding B
// holding C. The root has no parent and is left out, so calling it for the root gives null. Being
// copies, the result does not depend on the tree or the bank's list.
std::unique_ptr<TCourse> TfrmObjectives::BuildChain(QTreeWidgetItem *node) const
{
    std::vector<QTreeWidgetItem *> path;
    for (QTreeWidgetItem *n = node; n && n->parent(); n = n->parent())
        path.insert(path.begin(), n);
    std::unique_ptr<TCourse> top;
    TCourse *last = nullptr;
    for (QTreeWidgetItem *n : path) {
        auto copy = std::make_unique<TCourse>();
        copy->Assign(CourseOf(n));
        copy->SetName(n->text(0));
        // Taken before the move empties copy; the next round needs it to add its own node below
        // this one.
        TCourse *raw = copy.get();
        if (!last)
            top = std::move(copy);
        else
            last->Items().AddObject(raw->Name(), std::move(copy));
        last = raw;
    }
    return top;
}

// With menus OK stores the whole tree; otherwise it builds the picked chain for the caller to
// take. The window closes only when nothing was thrown.
void TfrmObjectives::fraButtonsbtnOKClick()
{
    try {
        if (fShowMenus) {
            SaveEdits();
        } else {
            // Nothing can change in pick mode; a tree that did change is stored all the same.
            if (fChanged)
                SaveObjectiveTree();
            QTreeWidgetItem *node = TreeView->currentItem();
            if (node && TreeLevel(node) > 0)
                fCourse = BuildChain(node);
        }
    } catch (const EChangedByOther &conflict) {
        // The window stays open either way: with the user's tree, or with the stored one to work on.
        AskAfterRefusedSave(conflict);
        return;
    } catch (const std::exception &e) {
        // The window stays open with its tree, so nothing the user did is lost.
        ShowErrorDialog(QString::fromUtf8(e.what()), &e, 0);
        return;
    }
    // Tells CloseQuery that there is nothing left to ask about.
    fClosingSaved = true;
    done(mrOK);
}

// Neither saves nor undoes anything; the question about unsaved changes is left to CloseQuery.
void TfrmObjectives::btnCancelClick()
{
    done(mrCancel);
}

bool TfrmObjectives::CloseQuery()
{
    // Immediate writes count as changes too, since they are in the database already and closing
    // without an answer would leave them there. When picking, nothing is asked.
    if (ModalResult() == mrCancel && !fClosingSaved && fShowMenus &&
        (fChanged || !fStoredAtOnce.empty() || !fMarkedDeleted.empty())) {
        const int answer =
            MessageDlg(QStringLiteral("Save changes to the ") + Defaults->CourseObjectiveLabel() + QStringLiteral("s?"),
                       mtConfirmation, 0, mbYes | mbNo | mbCancel);
        // Cancel, or a prompt closed without an answer, keeps the window open and changes nothing.
        if (answer == mrCancel || answer == mrNone)
            return false;
        try {
            if (answer == mrYes)
                SaveEdits();
            else
                UndoImmediateWrites();
        } catch (const EChangedByOther &conflict) {
            AskAfterRefusedSave(conflict);
            return false;
        } catch (const std::exception &e) {
            ShowErrorDialog(QString::fromUtf8(e.what()), &e, 0);
            return false;
        }
        fClosingSaved = true;
    }
    return TfrmBaseDialog::CloseQuery();
}

// When picking, a double click on a node below the bank does the same as OK. The node is made
// current first because the OK handler reads the current item.
void TfrmObjectives::TreeViewDblClick(QTreeWidgetItem *node)
{
    if (fShowMenus || !node || TreeLevel(node) < 1)
        return;
    TreeView->setCurrentItem(node);
    fraButtonsbtnOKClick();
}

// Saves first, so that the report shows what is stored. If the save throws, Guarded shows the
// error and no print window opens.
void TfrmObjectives::actPrintExecute()
{
    {
        // The tree stays hidden while it is saved and filled twice. The local object shows it
        // again at the end of the block, also after an exception, and before the print setup
        // opens.
        TreeView->hide();
        struct TShowAgain {
            QWidget *Tree;
            ~TShowAgain() { Tree->show(); }
        } showAgain{TreeView};
        SaveEdits();
        // SaveEdits built the bank's list once more after filling the tree, so the tree is filled
        // again to match it.
        GetObjectives();
    }
    fReportTitle = QStringLiteral("Course Objectives");
    // The report keeps the address of the bank's list, so this comes after the last rebuild.
    SetUpObjectivesReport(rpsObjectives, fReportTitle, fBank->Name(), &fBank->ObjectiveList());
    ShowPrintSetup(&rpsObjectives, Defaults->ExportFolder() + QStringLiteral("Course Objectives.pdf"), ftPDF, this);
}

// The rows come from the bank's list, not from the tree. If writing fails, the exception skips the
// completion message and Guarded shows the reason.
void TfrmObjectives::actExportExecute()
{
    TSaveDialog dialog;
    dialog.Title = windowTitle();
    dialog.DefaultExt = QStringLiteral("xlsx");
    dialog.Filter = QStringLiteral("Excel Workbooks (*.xlsx)|*.xlsx");
    dialog.OverwritePrompt = true;
    dialog.InitialDir = GetMyDocumentsFolder(true);
    dialog.FileName = fBank->FileName() + QStringLiteral("Objectives.xlsx");
    dialog.Owner = this;
    if (!ExecuteSaveDialog(dialog))
        return;
    ExportObjectives(fBank->ObjectiveList(), dialog.FileName);
    MessageDlg(QStringLiteral("Export Complete\r\n") + dialog.FileName, mtInformation, 0, mbOK);
}

// Opens the window for picking only and gives the chosen chain, which the caller then owns, or
// null when the user cancels. The flags are set before the dialog runs, because the first showing
// reads them while it fills the tree.
std::unique_ptr<TCourse> PickCourseObjective(QWidget *owner, TBank *bank, TUser *user)
{
    TfrmObjectives form(owner);
    form.SetBank(bank);
    form.SetUser(user);
    form.SetLoadBank(false);
    form.SetShowMenus(false);
    form.SetAllowObjectiveDeletion(false);
    form.SetAllowObjectiveAddition(false);
    form.SetAllowObjectiveEditing(false);
    form.setWindowTitle(QStringLiteral("Select Course Objectives"));
    if (DialogService().ExecDialog(form) != mrOK)
        return nullptr;
    // The chain is taken out of the form before the form is destroyed at the end of this function.
    return form.TakeNewCourseObjective();
}
