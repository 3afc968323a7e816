/*
 * Lays out a form of named widgets and wires the objective buttons and list to slots of the editor
 * in fForm. The class keeps no pointers to them, so other code reaches a field by its object name,
 * and renaming one here breaks such lookups. Synopsis and both objective panels sit inside
 * pnlProperties, which can be hidden as one block, while the rows after it belong to the page
 * itself. Nothing is loaded or stored here.
 */
#include "bankui/QuestionEditProperties.h"

#include "bankui/QuestionEdit.h"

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
    QWidget *page = this;
    auto *form = new QFormLayout(page);
    auto *number = NewEdit(QStringLiteral("edtQnNumber"), page);
    number->setReadOnly(true);
    form->addRow(QStringLiteral("Number"), number);
    auto *title = NewEdit(QStringLiteral("edtQnTitle"), page);
    // Qt cuts text set from code at this limit too, so a longer title would lose its end when put
    // into the edit.
    title->setMaxLength(100);
    form->addRow(QStringLiteral("Title"), title);
    auto *pnlProperties = Named(new QWidget(page), QStringLiteral("pnlProperties"));
    auto *props = new QFormLayout(pnlProperties);
    props->setContentsMargins(0, 0, 0, 0);
    auto *synopsis = NewEditorMemo(QStringLiteral("memSynopsis"), pnlProperties);
    synopsis->setMaximumHeight(70);
    props->addRow(NewEditorLabel(QStringLiteral("lblQnSynopsis"), QStringLiteral("Synopsis"), pnlProperties), synopsis);
    auto *pnlObjectives = Named(new QWidget(pnlProperties), QStringLiteral("pnlObjectives"));
    auto *objectives = new QFormLayout(pnlObjectives);
    objectives->setContentsMargins(0, 0, 0, 0);
    // Each word gives three strings: "Course" becomes the combo cbxCourse, the label lblCourse and
    // the caption. Changing a word therefore changes the object names as well as what the user
    // reads.
    for (const char *name : {"Course", "Skill", "Subject", "Objective"}) {
        auto *combo = Named(new QComboBox(pnlObjectives), QStringLiteral("cbx") + QLatin1String(name));
        combo->setEditable(true);
        objectives->addRow(
            NewEditorLabel(QStringLiteral("lbl") + QLatin1String(name), QLatin1String(name), pnlObjectives), combo);
    }
    props->addRow(pnlObjectives);
    auto *pnlMultiple = Named(new QWidget(pnlProperties), QStringLiteral("pnlMultiple"));
    auto *multiple = new QVBoxLayout(pnlMultiple);
    multiple->setContentsMargins(0, 0, 0, 0);
    auto *list = Named(new QTreeWidget(pnlMultiple), QStringLiteral("lvObjectives"));
    // The entries are a flat list, so the space for expand arrows is dropped.
    list->setRootIsDecorated(false);
    list->setMaximumHeight(110);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    multiple->addWidget(list);
    auto *objectiveButtons = new QHBoxLayout;
    auto *addObjective = Named(new QPushButton(QStringLiteral("Add"), pnlMultiple), QStringLiteral("btnAddObjective"));
    addObjective->setToolTip(QStringLiteral("Choose from the objectives window"));
    auto *deleteObjective =
        Named(new QPushButton(QStringLiteral("Delete"), pnlMultiple), QStringLiteral("btnDeleteObjective"));
    // The list starts empty with nothing to delete. Later selection changes go to
    // lvObjectivesClick.
    deleteObjective->setEnabled(false);
    objectiveButtons->addWidget(addObjective);
    objectiveButtons->addWidget(deleteObjective);
    objectiveButtons->addStretch();
    multiple->addLayout(objectiveButtons);
    connect(addObjective, &QPushButton::clicked, &fForm, &TfrmQuestionEdit::btnAddObjectiveClick);
    connect(deleteObjective, &QPushButton::clicked, &fForm, &TfrmQuestionEdit::btnDeleteObjectiveClick);
    connect(list, &QTreeWidget::itemSelectionChanged, &fForm, &TfrmQuestionEdit::lvObjectivesClick);
    // The page starts with the four combo boxes showing and the list hidden. A hidden panel takes
    // no room in the form, so its row can stay in place.
    pnlMultiple->hide();
    props->addRow(pnlMultiple);
    form->addRow(pnlProperties);
    auto *cross = NewEditorMemo(QStringLiteral("memCrossRef"), page);
    cross->setMaximumHeight(50);
    form->addRow(NewEditorLabel(QStringLiteral("lblCrossRef"), QStringLiteral("Cross Reference"), page), cross);
    form->addRow(QStringLiteral("Status"), Named(new QComboBox(page), QStringLiteral("edtStatus")));
    form->addRow(Named(new QCheckBox(QStringLiteral("Omit"), page), QStringLiteral("chkQnOmit")));
    // These two boxes start without a caption, as do the two labels below, so they show no text
    // until it is set by name.
    form->addRow(Named(new QCheckBox(page), QStringLiteral("chkExport")));
    form->addRow(Named(new QCheckBox(page), QStringLiteral("chkExam")));
    form->addRow(NewEditorLabel(QStringLiteral("lblCreated"), QString(), page));
    form->addRow(NewEditorLabel(QStringLiteral("lblChanged"), QString(), page));
}
