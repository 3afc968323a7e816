/*
 * Builds the page with four lists (categories, keywords, linked and related questions) and handles
 * the buttons that fill and empty them. The list widgets themselves hold the working state: the
 * handlers read entries from them and write entries back, and find them by object name. Additions
 * come from a dialog or, for categories and questions, from a function set on the editor form that
 * takes the dialog's place. Chosen questions also pass through TQuestionEditLists, which expands
 * and filters them. The handlers do nothing in read-only mode, and UpdateLinkButtons brings the
 * buttons back in step after a change.
 */
#include "bankui/editor/Links.h"

#include "bankui/CategoryChild.h"
#include "bankui/QuestionList.h"
#include "bankui/editor/Keyword.h"
#include "bankui/editor/Lists.h"
#include "bankui/editor/QuestionEdit.h"
#include "bankui/editor/Sheet.h"
#include "data/Defaults.h"
#include "model/Question.h"
#include "shell/DialogService.h"
#include "shell/FormBuilder.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TQuestionEditLinksPage::TQuestionEditLinksPage(TfrmQuestionEdit &editor)
    : TQuestionEditPage(QStringLiteral("tbsLinks"), editor)
{
    QWidget *page = this;
    auto *grid = new QGridLayout(page);
    // The order of the rows matters: the loop below gives several-at-once selection to rows 2 and
    // 3, and the row index also sets the cell in the grid.
    struct {
        const char *List, *Label, *Caption, *Stem;
    } const lists[] = {{"lbxCategories", "lblCategories", "Categories", "Category"},
                       {"lbxKeywords", "lblKeywords", "Keywords", "Keyword"},
                       {"lbxLinked", "lblLinked", "Linked Questions", "Linked"},
                       {"lbxRelated", "lblRelated", "Related Questions", "Related"}};
    int i = 0;
    for (const auto &l : lists) {
        auto *cell = new QVBoxLayout;
        cell->addWidget(TFormBuilder(page).Label(QString::fromLatin1(l.Label), QString::fromLatin1(l.Caption)));
        auto *list = TFormBuilder(page).Make<QListWidget>(QString::fromLatin1(l.List));
        // Linked and related questions are removed several at once.
        if (i >= 2)
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        connect(list, &QListWidget::itemSelectionChanged, this, &TQuestionEditLinksPage::UpdateLinkButtons);
        cell->addWidget(list, 1);
        auto *buttons = new QHBoxLayout;
        // The caption and the stem together make the object name, so "Add" and "Category" give
        // btnAddCategory. The connections below and UpdateLinkButtons look the buttons up by these
        // names.
        for (const char *caption : {"Add", "Delete"})
            TFormBuilder(page).AddButton(buttons,
                                         QStringLiteral("btn") + QLatin1String(caption) + QLatin1String(l.Stem),
                                         QString::fromLatin1(caption), TFormBuilder::adOnFocus);
        buttons->addStretch();
        cell->addLayout(buttons);
        // Two cells a row: Keywords (1) goes to row 0, column 1, and Linked (2) to row 1, column
        // 0.
        grid->addLayout(cell, i / 2, i % 2);
        ++i;
    }
    // The lookup works only after the loop has created the buttons, so the wiring has to follow
    // it.
    auto button = [page](const char *name) { return page->findChild<QPushButton *>(QString::fromLatin1(name)); };
    connect(button("btnAddCategory"), &QPushButton::clicked, this,
            [this] { AddCategoryTo(findChild<QListWidget *>(QStringLiteral("lbxCategories"))); });
    // Only categories pass true, which keeps the last entry. This list has Qt's default single
    // selection, so a click removes one entry at most and the count test in DeleteSelected is
    // enough.
    connect(button("btnDeleteCategory"), &QPushButton::clicked, this,
            [this] { DeleteSelected(findChild<QListWidget *>(QStringLiteral("lbxCategories")), true); });
    connect(button("btnAddKeyword"), &QPushButton::clicked, this, &TQuestionEditLinksPage::btnAddKeywordClick);
    connect(button("btnDeleteKeyword"), &QPushButton::clicked, this,
            [this] { DeleteSelected(findChild<QListWidget *>(QStringLiteral("lbxKeywords")), false); });
    connect(button("btnAddLinked"), &QPushButton::clicked, this, [this] { AddLinks(true); });
    connect(button("btnAddRelated"), &QPushButton::clicked, this, [this] { AddLinks(false); });
    connect(button("btnDeleteLinked"), &QPushButton::clicked, this,
            [this] { DeleteSelected(findChild<QListWidget *>(QStringLiteral("lbxLinked")), false); });
    connect(button("btnDeleteRelated"), &QPushButton::clicked, this,
            [this] { DeleteSelected(findChild<QListWidget *>(QStringLiteral("lbxRelated")), false); });
}

void TQuestionEditLinksPage::btnAddKeywordClick()
{
    if (fForm.fReadOnly)
        return;
    TfrmKeyword dialog(&fForm);
    dialog.SetBankName(fForm.fQuestion->BankName());
    if (DialogService().ExecDialog(dialog) == mrOK)
        findChild<QListWidget *>(QStringLiteral("lbxKeywords"))->addItem(dialog.Keyword());
    UpdateLinkButtons();
}

// The choice goes through two steps before it reaches the list. With question 5 open and 7 chosen
// as linked, where 7 is itself linked to 9 and 5, ExpandChosen gives 7, 9, 5 and NewLinks drops 5
// as the question itself. If 9 already stands in either list, only 7 is added.
void TQuestionEditLinksPage::AddLinks(bool linked)
{
    if (fForm.fReadOnly)
        return;
    QStringList chosen;
    const QString caption =
        (linked ? QStringLiteral("Choose Linked ") : QStringLiteral("Choose Related ")) + Defaults->QuestionLabel;
    // When the editor has a chooser function, it replaces the dialog; a false result ends the
    // action with the lists unchanged.
    if (fForm.fQuestionChooser) {
        if (!fForm.fQuestionChooser(caption, fForm.fQuestion->Number(), chosen))
            return;
    } else {
        // The list form is created on first use and kept by the editor. It serves both linked and
        // related questions, so caption, table, current question and bank are set again before
        // each showing.
        if (!fForm.fQuestionListForm)
            fForm.fQuestionListForm = std::make_unique<TfrmQuestionList>(&fForm);
        fForm.fQuestionListForm->setWindowTitle(caption);
        fForm.fQuestionListForm->SetQuestionTable(fForm.fQuestionTable);
        fForm.fQuestionListForm->SetCurrentQuestion(fForm.fQuestion->Number());
        fForm.fQuestionListForm->SetBankName(fForm.fQuestion->BankName());
        if (DialogService().ExecDialog(*fForm.fQuestionListForm) != mrOK)
            return;
        chosen = fForm.fQuestionListForm->QuestionList();
    }
    const QString bank = fForm.fQuestion->BankName();
    const int version = fForm.fQuestion->Version();
    // Called for each chosen question to read its own links, in the same bank and version as the
    // open question. A question that fails to load contributes no links but stays chosen itself.
    chosen = TQuestionEditLists::ExpandChosen(chosen, fForm.fQuestion->Number(), [&](int number) {
        TQuestion other(bank, version, number);
        if (!other.PartialLoadFromDatabase(bank, number, 4, version))
            return QStringList();
        return (linked ? other.Linked() : other.Related()).ToQStringList();
    });
    // Both lists are read, whichever one is being filled, because a question already in one is not
    // offered to the other.
    auto items = [this](const char *name) {
        QStringList texts;
        auto *list = findChild<QListWidget *>(QString::fromLatin1(name));
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    };
    auto *target = findChild<QListWidget *>(linked ? QStringLiteral("lbxLinked") : QStringLiteral("lbxRelated"));
    target->addItems(
        TQuestionEditLists::NewLinks(chosen, fForm.fQuestion->Number(), items("lbxLinked"), items("lbxRelated")));
    UpdateLinkButtons();
}

// Calls made before fLoaded is set, such as selection changes while the lists are being filled,
// have no effect; the buttons get their state from the first call after it.
void TQuestionEditLinksPage::UpdateLinkButtons()
{
    if (!fForm.fLoaded)
        return;
    auto selected = [this](const char *name) {
        return !findChild<QListWidget *>(QString::fromLatin1(name))->selectedItems().isEmpty();
    };
    auto button = [this](const char *name) { return findChild<QPushButton *>(QString::fromLatin1(name)); };
    // The last category of a question cannot be removed.
    button("btnDeleteCategory")
        ->setEnabled(!fForm.fReadOnly && selected("lbxCategories") &&
                     findChild<QListWidget *>(QStringLiteral("lbxCategories"))->count() > 1);
    button("btnDeleteKeyword")->setEnabled(!fForm.fReadOnly && selected("lbxKeywords"));
    button("btnDeleteLinked")->setEnabled(!fForm.fReadOnly && selected("lbxLinked"));
    button("btnDeleteRelated")->setEnabled(!fForm.fReadOnly && selected("lbxRelated"));
    button("btnAddCategory")->setEnabled(!fForm.fReadOnly);
    button("btnAddKeyword")->setEnabled(!fForm.fReadOnly);
    button("btnAddLinked")->setEnabled(!fForm.fReadOnly);
    button("btnAddRelated")->setEnabled(!fForm.fReadOnly);
}

// Also serves the item sheet's category list, hence the list parameter. The number stays 0 until a
// picker supplies one, and nothing is added unless LookupCategory accepts it.
void TQuestionEditLinksPage::AddCategoryTo(QListWidget *list)
{
    if (fForm.fReadOnly || !list)
        return;
    int number = 0;
    if (fForm.fCategoryPicker)
        number = fForm.fCategoryPicker();
    else {
        TfrmCategoryChild picker(&fForm);
        picker.SetFormPurpose(fpCategoryPicker);
        picker.SetCurrentBank(fForm.fCurrentBank);
        picker.SetCurrentUser(fForm.fCurrentUser);
        picker.SetCategoryTable(fForm.fCategoryTable);
        picker.SetEditing(false);
        picker.SetCurrentCategory(0);
        number = picker.Pick();
    }
    QString description;
    // Duplicates are judged by the description, which LookupCategory fills in before findItems
    // uses it, so the order of the two conditions matters.
    if (fForm.LookupCategory(number, description) && list->findItems(description, Qt::MatchExactly).isEmpty()) {
        // Constructing the item with the list as parent inserts it and hands it over to the list.
        // The category number travels in UserRole, as the text shows only the description.
        auto *item = new QListWidgetItem(description, list);
        item->setData(Qt::UserRole, number);
    }
    // The item sheet has its own handler for its list; the buttons on this page depend only on
    // this page's lists.
    if (list->objectName() == QLatin1String("lbxItemCategories"))
        fForm.fSheetPanel->lbxItemCategoriesClick();
    else
        UpdateLinkButtons();
}

void TQuestionEditLinksPage::DeleteSelected(QListWidget *list, bool keepOne)
{
    if (fForm.fReadOnly || !list || list->selectedItems().isEmpty() || (keepOne && list->count() <= 1))
        return;
    // selectedItems returns a separate list of pointers, so deleting while looping is fine;
    // deleting an item also takes it out of the widget.
    for (QListWidgetItem *item : list->selectedItems())
        delete item;
    UpdateLinkButtons();
}
