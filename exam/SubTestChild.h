#pragma once
// The sub-test pane beside the examination-questions view: the examination's sub-tests as a tree under a root
// node for the whole examination; picking a node narrows the view's list to that sub-test, the root lists all.
#include "shell/BaseChildForm.h"

class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TExam;
class TfrmExamQnChild;

class TfrmSubTestChild : public TfrmBaseChild
{
    Q_OBJECT
public:
    explicit TfrmSubTestChild(QWidget *owner = nullptr);

    TExam *Exam() const { return fExam; }
    void SetExam(TExam *exam) { fExam = exam; }
    // The view whose list the pane narrows; not owned.
    void SetExamQnView(TfrmExamQnChild *view) { fView = view; }

    // Rebuilds the tree from the sub-tests of the view's questions and selects the root.
    void BuildSubTestList();
    // Selects the root node, so the whole examination is listed again.
    void SelectRoot();
    QToolBar *ViewToolbar() const override { return EmptyToolBar; }

    QWidget *cbSubTests = nullptr;
    QToolBar *EmptyToolBar = nullptr;
    QTreeWidget *tvwSubTests = nullptr;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void NodeChanged(QTreeWidgetItem *node);

    TExam *fExam = nullptr;
    TfrmExamQnChild *fView = nullptr;
    bool fRebuilding = false;
};
