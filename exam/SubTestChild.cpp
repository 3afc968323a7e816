/*
 * Fills a tree with the examination's sub-tests and reloads the question view when another node
 * becomes current. The examination and view must be set before BuildSubTestList is called, or the
 * tree stays empty or gets a root only. The fRebuilding flag is shared by the methods that change
 * the tree themselves, so that NodeChanged ignores the selection changes they cause.
 */
#include "exam/SubTestChild.h"

#include "exam/ExamQnChild.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQnList.h"
#include "shell/FormBuilder.h"
#include "shell/ListViewFrame.h"
#include "shell/MainFormIntf.h"
#include "util/ScopeGuard.h"

#include <QHideEvent>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{
// Marks the root node: a sub-test may carry the examination's own name and is still a sub-test.
constexpr int RootRole = Qt::UserRole + 1;
} // namespace

TfrmSubTestChild::TfrmSubTestChild(QWidget *owner) : TfrmBaseChild(owner)
{
    setObjectName(QStringLiteral("frmSubTestChild"));
    setWindowTitle(QStringLiteral("Hide Sub Tests"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const TCoolBar bar = BuildCoolBar(*this, layout, QStringLiteral("cbSubTests"), QStringLiteral("EmptyToolBar"));
    cbSubTests = bar.CoolBar;
    EmptyToolBar = bar.ToolBar;
    tvwSubTests = TFormBuilder(this).Make<QTreeWidget>(QStringLiteral("tvwSubTests"));
    tvwSubTests->setHeaderHidden(true);
    tvwSubTests->setIndentation(19);
    tvwSubTests->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(tvwSubTests);
    connect(tvwSubTests, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) { NodeChanged(node); });
}

void TfrmSubTestChild::BuildSubTestList()
{
    if (!fExam)
        return;
    fRebuilding = true;
    tvwSubTests->setUpdatesEnabled(false);
    {
        // Runs only if filling the tree throws, so that painting and selection do not stay
        // switched off. The normal path resets both below.
        const TScopeFail undo([this] {
            tvwSubTests->setUpdatesEnabled(true);
            fRebuilding = false;
        });
        tvwSubTests->clear();
        auto *root = new QTreeWidgetItem(tvwSubTests, {fExam->Name()});
        root->setData(0, RootRole, true);
        if (fView) {
            const TStringList &names = fView->ExamQuestions().SubTests();
            for (int i = 0; i < names.Count(); ++i)
                new QTreeWidgetItem(root, {names[i]});
        }
    }
    tvwSubTests->setUpdatesEnabled(true);
    tvwSubTests->expandAll();
    // Still under fRebuilding, so selecting the root here does not reload the view.
    tvwSubTests->setCurrentItem(tvwSubTests->topLevelItem(0));
    fRebuilding = false;
}

// The flag is not set here, so moving to the root does reload the view. If the root is already
// current, no signal comes and nothing is loaded.
void TfrmSubTestChild::SelectRoot()
{
    if (QTreeWidgetItem *root = tvwSubTests->topLevelItem(0))
        tvwSubTests->setCurrentItem(root);
}

void TfrmSubTestChild::NodeChanged(QTreeWidgetItem *node)
{
    if (fRebuilding || !node || !fView)
        return;
    // The pane is disabled during loading so that no other node can be picked meanwhile; the guard
    // enables it even if loading throws.
    setEnabled(false);
    {
        const TScopeExit enable([this] { setEnabled(true); });
        fView->SetCurrentSubTest(node->data(0, RootRole).toBool() ? QString() : node->text(0));
        fView->LoadQuestions(false, false);
    }
}

void TfrmSubTestChild::hideEvent(QHideEvent *event)
{
    TfrmBaseChild::hideEvent(event);
    // A spontaneous event comes from the window system, as when the window is minimised; the tree
    // must survive that.
    if (event->spontaneous())
        return;
    fRebuilding = true;
    tvwSubTests->clear();
    fRebuilding = false;
    if (QWidget *dock = parentWidget(); dock && MainFormIntf)
        dock->hide();
}
