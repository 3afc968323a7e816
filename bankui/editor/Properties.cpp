/*
 * Builds the Properties page and runs its list of objectives. Objectives have two views, four
 * combo boxes for single values or a tree with one row per objective, and
 * Defaults->ObjectivesTable decides which is visible. The combo boxes are controls that the base
 * class moves by name, but its load and store do not handle a tree. The list commands therefore
 * change the question's Objectives directly, and they depend on row i of the tree being objective
 * i.
 */
#include "bankui/editor/Properties.h"

#include "bankui/Objectives.h"
#include "bankui/editor/QuestionEdit.h"
#include "data/Defaults.h"
#include "model/Question.h"
#include "shell/FormBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TQuestionEditPropertiesPage::TQuestionEditPropertiesPage(TfrmQuestionEdit &editor)
    : TQuestionEditPage(QStringLiteral("tbsProperties"), editor)
{
    const TFormBuilder b(this);
    auto *form = new QFormLayout(this);
    QLineEdit *number = b.Edit(QStringLiteral("edtQnNumber"));
    number->setReadOnly(true);
    form->addRow(QStringLiteral("Number"), number);
    form->addRow(QStringLiteral("Title"), b.Edit(QStringLiteral("edtQnTitle"), 100));
    auto *pnlProperties = b.Make<QWidget>(QStringLiteral("pnlProperties"));
    const TFormBuilder properties = b.In(pnlProperties);
    auto *props = new QFormLayout(pnlProperties);
    props->setContentsMargins(0, 0, 0, 0);
    QPlainTextEdit *synopsis = NewEditorMemo(QStringLiteral("memSynopsis"), pnlProperties);
    synopsis->setMaximumHeight(70);
    properties.AddRow(props, QStringLiteral("Synopsis"), synopsis, QStringLiteral("lblQnSynopsis"));
    auto *pnlObjectives = properties.Make<QWidget>(QStringLiteral("pnlObjectives"));
    const TFormBuilder single = b.In(pnlObjectives);
    auto *objectives = new QFormLayout(pnlObjectives);
    objectives->setContentsMargins(0, 0, 0, 0);
    // Each word gives two control names: Course makes cbxCourse and lblCourse. LoadObjectives
    // looks the combos up by these names and uses the result unchecked, so both places have to
    // change together.
    for (const char *name : {"Course", "Skill", "Subject", "Objective"}) {
        QComboBox *combo = single.Combo(QStringLiteral("cbx") + QLatin1String(name));
        combo->setEditable(true);
        single.AddRow(objectives, QLatin1String(name), combo, QStringLiteral("lbl") + QLatin1String(name));
    }
    props->addRow(pnlObjectives);
    auto *pnlMultiple = properties.Make<QWidget>(QStringLiteral("pnlMultiple"));
    const TFormBuilder multiple = b.In(pnlMultiple);
    auto *box = new QVBoxLayout(pnlMultiple);
    box->setContentsMargins(0, 0, 0, 0);
    auto *list = TFormBuilder::Add(box, multiple.Make<QTreeWidget>(QStringLiteral("lvObjectives")));
    list->setRootIsDecorated(false);
    list->setMaximumHeight(110);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPushButton *addObjective = multiple.Button(QStringLiteral("btnAddObjective"), QStringLiteral("Add"));
    addObjective->setToolTip(QStringLiteral("Choose from the objectives window"));
    QPushButton *deleteObjective = multiple.Button(QStringLiteral("btnDeleteObjective"), QStringLiteral("Delete"));
    // Disabled until a row is selected; lvObjectivesClick then decides.
    deleteObjective->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(addObjective);
    buttons->addWidget(deleteObjective);
    buttons->addStretch();
    box->addLayout(buttons);
    connect(addObjective, &QPushButton::clicked, this, &TQuestionEditPropertiesPage::btnAddObjectiveClick);
    connect(deleteObjective, &QPushButton::clicked, this, &TQuestionEditPropertiesPage::btnDeleteObjectiveClick);
    connect(list, &QTreeWidget::itemSelectionChanged, this, &TQuestionEditPropertiesPage::lvObjectivesClick);
    // The page starts with the single values showing, until LoadObjectives picks the view from the
    // defaults.
    pnlMultiple->hide();
    props->addRow(pnlMultiple);
    form->addRow(pnlProperties);
    QPlainTextEdit *cross = NewEditorMemo(QStringLiteral("memCrossRef"), this);
    cross->setMaximumHeight(50);
    b.AddRow(form, QStringLiteral("Cross Reference"), cross, QStringLiteral("lblCrossRef"));
    form->addRow(QStringLiteral("Status"), b.Combo(QStringLiteral("edtStatus")));
    form->addRow(b.Check(QStringLiteral("chkQnOmit"), QStringLiteral("Omit")));
    form->addRow(b.Check(QStringLiteral("chkExport"), QString()));
    form->addRow(b.Check(QStringLiteral("chkExam"), QString()));
    form->addRow(b.Label(QStringLiteral("lblCreated")));
    form->addRow(b.Label(QStringLiteral("lblChanged")));
}

void TQuestionEditPropertiesPage::LoadObjectives()
{
    // The objectives list, or a single value of each level.
    findChild<QWidget *>(QStringLiteral("pnlObjectives"))->setVisible(!Defaults->ObjectivesTable);
    findChild<QWidget *>(QStringLiteral("pnlMultiple"))->setVisible(Defaults->ObjectivesTable);
    // The five labels also set the number of columns. Cells are filled from the left, so the name
    // of the objective's top node stands under the domain label and each level below it moves one
    // column to the right.
    if (Defaults->ObjectivesTable)
        findChild<QTreeWidget *>(QStringLiteral("lvObjectives"))
            ->setHeaderLabels({Defaults->DomainLabel, Defaults->CourseLabel, Defaults->SkillLabel,
                               Defaults->SubjectLabel, Defaults->ObjectiveLabel});
    // LoadValues can show a text missing from the list only in an editable combo, so values
    // outside the bank's lists depend on this.
    for (const char *name : {"cbxCourse", "cbxSkill", "cbxSubject", "cbxObjective"})
        findChild<QComboBox *>(QString::fromLatin1(name))->setEditable(true);
}

// Rebuilds the tree from the question. Each entry is read as a chain by following the first child
// of each node: A with first child B, whose first child is C, gives the cells A, B, C. Further
// children of a node are not shown.
void TQuestionEditPropertiesPage::LoadObjectivesList()
{
    auto *list = findChild<QTreeWidget *>(QStringLiteral("lvObjectives"));
    list->setUpdatesEnabled(false);
    list->clear();
    const TStringListOf<TCourse> &objectives = fForm.fQuestion->Objectives();
    for (int i = 0; i < objectives.Count(); ++i) {
        QStringList cells = {objectives[i]};
        for (const TCourse *node = objectives.Items(i); node && node->Items().Count() > 0;) {
            node = node->Items().Items(0);
            if (!node)
                break;
            cells << node->Name();
        }
        // The item adds itself to the tree, which then owns it. An entry without a node still gets
        // a row holding its name, so that row numbers keep matching objective numbers for the
        // delete.
        new QTreeWidgetItem(list, cells);
    }
    list->setUpdatesEnabled(true);
}

void TQuestionEditPropertiesPage::lvObjectivesClick()
{
    auto *list = findChild<QTreeWidget *>(QStringLiteral("lvObjectives"));
    QTreeWidgetItem *row = list->currentItem();
    // The current item can remain after its selection is gone, so both are checked. A read-only
    // editor keeps the button disabled.
    findChild<QPushButton *>(QStringLiteral("btnDeleteObjective"))
        ->setEnabled(!fForm.fReadOnly && row && row->isSelected());
}

void TQuestionEditPropertiesPage::btnAddObjectiveClick()
{
    if (fForm.fReadOnly || !fForm.fQuestion)
        return;
    // The picker hands over ownership of the chosen chain; null means nothing was chosen and the
    // question stays as it is.
    std::unique_ptr<TCourse> chain = PickCourseObjective(&fForm, fForm.fCurrentBank, fForm.fCurrentUser);
    if (!chain)
        return;
    TStringListOf<TCourse> &objectives = fForm.fQuestion->Objectives();
    // An objective that compares equal to one already there is dropped without a message, and the
    // new chain is freed on return.
    for (int i = 0; i < objectives.Count(); ++i)
        if (objectives.Items(i) && objectives.Items(i)->Compare(chain.get()))
            return;
    // The name is read first because the order in which call arguments are evaluated is not fixed,
    // and the move could empty chain before Name() is called.
    const QString name = chain->Name();
    objectives.AddObject(name, std::move(chain));
    LoadObjectivesList();
}

void TQuestionEditPropertiesPage::btnDeleteObjectiveClick()
{
    auto *list = findChild<QTreeWidget *>(QStringLiteral("lvObjectives"));
    QTreeWidgetItem *row = list->currentItem();
    if (fForm.fReadOnly || !row)
        return;
    // The index has to be taken while the row is still in the tree. With three objectives and the
    // second selected it is 1; the row and objective 1 both go, and the third becomes 1 on both
    // sides, so the tree needs no reload.
    const int index = list->indexOfTopLevelItem(row);
    delete row;
    TStringListOf<TCourse> &objectives = fForm.fQuestion->Objectives();
    if (index >= 0 && index < objectives.Count())
        objectives.Delete(index);
}
