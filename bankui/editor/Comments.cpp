/*
 * Builds the question editor's pages for comments, review notes, flags and personnel or equipment,
 * giving their widgets fixed object names. On the Comments page the menu entries, tool buttons and
 * handlers all meet in the actions of fForm.fActions, so those actions must exist before the page
 * is constructed. The document handlers look the list up again by its name, and adding or removing
 * ends with a call to SetCaptions. The flag page starts with an empty panel, which BuildFlagBoxes
 * fills from the settings.
 */
#include "bankui/editor/Comments.h"

#include "bankui/editor/QuestionDocuments.h"
#include "bankui/editor/QuestionEdit.h"
#include "data/Defaults.h"
#include "shell/FileDialog.h"
#include "shell/FormBuilder.h"
#include "shell/UIHelpers.h"
#include "util/OvPaths.h"

#include <QAction>

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

TQuestionEditCommentsPage::TQuestionEditCommentsPage(TfrmQuestionEdit &editor)
    : TQuestionEditPage(QStringLiteral("tbsComment"), editor)
{
    QWidget *page = this;
    auto *box = new QVBoxLayout(page);
    box->addWidget(new QLabel(QStringLiteral("Comments"), page));
    box->addWidget(NewEditorMemo(QStringLiteral("memComments"), page), 2);
    box->addWidget(TFormBuilder(page).Label(QStringLiteral("lblDocuments"), QStringLiteral("Associated Documents")));
    auto *row = new QHBoxLayout;
    auto *documents = TFormBuilder(page).Make<QListWidget>(QStringLiteral("memDocuments"));
    row->addWidget(documents, 1);
    auto *pupDocuments = TFormBuilder::Named(new QMenu(this), QStringLiteral("pupDocuments"));
    pupDocuments->addAction(fForm.fActions.value(QStringLiteral("actOpenDocument")));
    pupDocuments->setDefaultAction(fForm.fActions.value(QStringLiteral("actOpenDocument")));
    pupDocuments->addAction(fForm.fActions.value(QStringLiteral("actPrintDocument")));
    pupDocuments->addSeparator();
    pupDocuments->addAction(fForm.fActions.value(QStringLiteral("actNewDocument")));
    pupDocuments->addAction(fForm.fActions.value(QStringLiteral("actRemoveDocument")));
    documents->setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested position is relative to the list's viewport, not its frame, so it is mapped
    // from the viewport for the menu to open under the pointer.
    connect(documents, &QWidget::customContextMenuRequested, this, [documents, pupDocuments](const QPoint &at) {
        pupDocuments->popup(documents->viewport()->mapToGlobal(at));
    });
    connect(documents, &QListWidget::itemSelectionChanged, &fForm, &TfrmQuestionEdit::SetCaptions);
    connect(documents, &QListWidget::itemDoubleClicked, this, &TQuestionEditCommentsPage::OpenDocument);
    // The handlers are connected to the actions and not to the buttons, so a menu entry and its
    // button lead to the same single call.
    const std::pair<const char *, void (TQuestionEditCommentsPage::*)()> commands[] = {
        {"actOpenDocument", &TQuestionEditCommentsPage::OpenDocument},
        {"actPrintDocument", &TQuestionEditCommentsPage::PrintDocument},
        {"actNewDocument", &TQuestionEditCommentsPage::NewDocument},
        {"actRemoveDocument", &TQuestionEditCommentsPage::RemoveDocument}};
    for (const auto &[name, command] : commands)
        connect(fForm.fActions.value(QString::fromLatin1(name)), &QAction::triggered, this, command);
    auto *buttons = new QVBoxLayout;
    const char *const buttonNames[] = {"btnOpenDocument", "btnPrintDocument", "btnAddDocument", "btnRemoveDocument"};
    // b_ walks buttonNames in step with the action names, so both lists need the same order and
    // length. The names cannot be derived from each other: actNewDocument goes with
    // btnAddDocument.
    int b_ = 0;
    for (const char *name : {"actOpenDocument", "actPrintDocument", "actNewDocument", "actRemoveDocument"}) {
        auto *b = TFormBuilder(page).Make<QToolButton>(QString::fromLatin1(buttonNames[b_++]));
        b->setDefaultAction(fForm.fActions.value(QString::fromLatin1(name)));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(70);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    row->addLayout(buttons);
    box->addLayout(row, 1);
}

TQuestionEditReviewPage::TQuestionEditReviewPage(TfrmQuestionEdit &editor)
    : TQuestionEditPage(QStringLiteral("tbsReview"), editor)
{
    QWidget *page = this;
    auto *form = new QFormLayout(page);
    // One word yields three things: WriterCode gives the memo memWriterCode, the label
    // lblWriterCode and the caption WriterCode. Changing a word therefore changes the object names
    // too.
    for (const char *name : {"WriterCode", "AccessNo", "Stage2Ref", "ProofReadingQA", "SyllabusQA", "StructuralQA"}) {
        auto *memo = NewEditorMemo(QStringLiteral("mem") + QLatin1String(name), page);
        memo->setMaximumHeight(60);
        form->addRow(TFormBuilder(page).Label(QStringLiteral("lbl") + QLatin1String(name), QLatin1String(name)), memo);
    }
}

TQuestionEditFlagsPage::TQuestionEditFlagsPage(TfrmQuestionEdit &editor)
    : TQuestionEditPage(QStringLiteral("tbsFlags"), editor)
{
    QWidget *page = this;
    auto *box = new QVBoxLayout(page);
    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because the scroll area takes ownership in setWidget.
    pnlFlags = TFormBuilder::Named(new QWidget, QStringLiteral("pnlFlags"));
    scroll->setWidget(pnlFlags);
    box->addWidget(scroll);
}

int TQuestionEditFlagsPage::BuildFlagBoxes()
{
    int height = 0;
    // FlagBoxes also leaves in height the room the boxes need. Boxes from an earlier call are not
    // removed, so a second call would lay a second set over the first.
    for (const TFlagBox &box : FlagBoxes(Defaults->Flags, height)) {
        auto *check = TFormBuilder(pnlFlags).Check(box.Name, box.Caption);
        check->setProperty(kEditorTag, box.Tag);
        check->setGeometry(box.Left, box.Top, 200, 24);
    }
    // The boxes sit at fixed positions outside any layout, so without this minimum the scroll area
    // would not know how far to scroll.
    pnlFlags->setMinimumHeight(height);
    return height;
}

TQuestionEditMaterialsPage::TQuestionEditMaterialsPage(TfrmQuestionEdit &editor)
    : TQuestionEditPage(QStringLiteral("tbsOSCE"), editor)
{
    QWidget *page = this;
    auto *box = new QVBoxLayout(page);
    box->addWidget(TFormBuilder(page).Label(QStringLiteral("lblPersonnel"), QStringLiteral("Personnel")));
    box->addWidget(NewEditorMemo(QStringLiteral("memPersonnel"), page));
    box->addWidget(TFormBuilder(page).Label(QStringLiteral("lblEquipment"), QStringLiteral("Equipment")));
    box->addWidget(NewEditorMemo(QStringLiteral("memEquipment"), page));
}

void TQuestionEditCommentsPage::OpenDocument()
{
    auto *list = findChild<QListWidget *>(QStringLiteral("memDocuments"));
    // A list can keep a current item after its selection is cleared, so both are tested; otherwise
    // the command would act on a document that is not highlighted.
    if (QListWidgetItem *item = list->currentItem(); item && item->isSelected())
        TQuestionDocuments::Open(item->text());
}

void TQuestionEditCommentsPage::PrintDocument()
{
    auto *list = findChild<QListWidget *>(QStringLiteral("memDocuments"));
    if (QListWidgetItem *item = list->currentItem(); item && item->isSelected())
        TQuestionDocuments::Print(item->text());
}

void TQuestionEditCommentsPage::NewDocument()
{
    if (fForm.fReadOnly)
        return;
    TOpenDialog dialog;
    dialog.Owner = &fForm;
    dialog.InitialDir = GetMyDocumentsFolder(true);
    if (ExecuteOpenDialog(dialog)) {
        auto *list = findChild<QListWidget *>(QStringLiteral("memDocuments"));
        bool listed = false;
        // Paths are compared without regard to case, so C:\Docs\A.pdf is not added again when
        // c:\docs\a.pdf is listed.
        for (int i = 0; i < list->count(); ++i)
            listed = listed || list->item(i)->text().compare(dialog.FileName, Qt::CaseInsensitive) == 0;
        if (!listed)
            list->addItem(dialog.FileName);
    }
    fForm.SetCaptions();
}

void TQuestionEditCommentsPage::RemoveDocument()
{
    auto *list = findChild<QListWidget *>(QStringLiteral("memDocuments"));
    // Deleting a QListWidgetItem also takes it out of its list; the file it names is not touched.
    if (QListWidgetItem *item = list->currentItem(); !fForm.fReadOnly && item && item->isSelected())
        delete item;
    fForm.SetCaptions();
}
