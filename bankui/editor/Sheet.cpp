/*
 * Builds the text panel out of named widgets and keeps an item's keyword and category buttons in
 * step with its lists. The constructor puts a tab strip over a vertical splitter whose upper pane
 * holds picture, question text and item lists, and whose lower pane holds the feedback editors.
 * Widgets that have no member pointer are found again by object name, so renaming one breaks its
 * lookups. Changes to the lists end in lbxItemCategoriesClick, which works out the button states
 * afresh from the selection and the editor's read-only flag.
 */
#include "bankui/editor/Sheet.h"

#include "bankui/editor/Keyword.h"
#include "bankui/editor/Links.h"
#include "bankui/editor/QuestionEdit.h"
#include "data/Defaults.h"
#include "document/OvCustomRichEdit.h"
#include "model/Item.h"
#include "model/Question.h"
#include "shell/DialogService.h"
#include "shell/FormBuilder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

TQuestionEditSheetPanel::TQuestionEditSheetPanel(TfrmQuestionEdit &editor)
    : TQuestionEditPage(QStringLiteral("pnlMain"), editor)
{
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    tabLanguage = TFormBuilder(this).Make<QTabBar>(QStringLiteral("tabLanguage"));
    tabLanguage->setExpanding(false);
    main->addWidget(tabLanguage);
    // Connected while the strip is still empty. QTabBar emits currentChanged when its first tab
    // arrives, which is why ShowSheetTabs blocks signals while it refills the strip.
    connect(tabLanguage, &QTabBar::currentChanged, &fForm, &TfrmQuestionEdit::OnLanguageTab);

    splQuestion = TFormBuilder::Named(new QSplitter(Qt::Vertical, this), QStringLiteral("splQuestion"));
    splQuestion->setChildrenCollapsible(false);
    connect(splQuestion, &QSplitter::splitterMoved, this, &TQuestionEditSheetPanel::splQuestionMoved);
    // A widget created with the splitter as parent becomes a pane, so creation order sets the
    // index: this one is 0 and pnlFeedback below is 1. The stretch factors at the end rely on that
    // order.
    auto *upper = new QWidget(splQuestion);
    auto *uh = new QHBoxLayout(upper);
    uh->setContentsMargins(0, 0, 0, 0);
    auto *pnlImage = TFormBuilder(upper).Make<QWidget>(QStringLiteral("pnlImage"));
    auto *ih = new QVBoxLayout(pnlImage);
    ih->setContentsMargins(0, 0, 0, 0);
    auto *image = TFormBuilder(pnlImage).Label(QStringLiteral("imgHotspot"), QString());
    image->setMinimumSize(120, 80);
    image->setAlignment(Qt::AlignCenter);
    ih->addWidget(image);
    pnlImage->hide();
    uh->addWidget(pnlImage);
    redQuestion = NewRichEdit(QStringLiteral("redQuestion"), upper);
    redQuestion->setMinimumHeight(60);
    // Stretch 1 gives the text all spare width; the keyword panel beside it has a fixed width.
    uh->addWidget(redQuestion, 1);
    auto *pnlKeywords = TFormBuilder(upper).Make<QWidget>(QStringLiteral("pnlKeywords"));
    auto *kv = new QVBoxLayout(pnlKeywords);
    kv->setContentsMargins(0, 0, 0, 0);
    // Makes one block of the keyword panel: a heading row with an add and a delete button, then
    // the list. Both lists report selection changes to the same slot, which handles categories and
    // keywords together.
    auto itemList = [this, pnlKeywords, kv](const char *label, const QString &caption, const char *list,
                                            const char *add, const char *del) {
        auto *head = new QHBoxLayout;
        head->addWidget(TFormBuilder(pnlKeywords).Label(QString::fromLatin1(label), caption), 1);
        for (const char *name : {add, del}) {
            auto *b = TFormBuilder(pnlKeywords).Make<QToolButton>(QString::fromLatin1(name));
            // Compares pointers, not text. The loop walks copies of the same two pointers, so the
            // first button gets "+" and the second "-".
            b->setText(name == add ? QStringLiteral("+") : QStringLiteral("-"));
            head->addWidget(b);
        }
        kv->addLayout(head);
        auto *l = TFormBuilder(pnlKeywords).Make<QListWidget>(QString::fromLatin1(list));
        connect(l, &QListWidget::itemSelectionChanged, this, &TQuestionEditSheetPanel::lbxItemCategoriesClick);
        kv->addWidget(l);
    };
    itemList("lblItemCategories", QStringLiteral("Categories"), "lbxItemCategories", "btnAddItemCategory",
             "btnDeleteItemCategory");
    itemList("lblItemKeywords", QStringLiteral("Keywords"), "lbxItemKeywords", "btnAddItemKeyword",
             "btnDeleteItemKeyword");
    kv->addStretch();
    // Fetches buttons that itemList has just made. The results are used unchecked, so this must
    // stay after both itemList calls and the names must match.
    auto itemButton = [pnlKeywords](const char *name) {
        return pnlKeywords->findChild<QToolButton *>(QString::fromLatin1(name));
    };
    itemButton("btnAddItemKeyword")->setToolTip(QStringLiteral("Add Keyword"));
    itemButton("btnDeleteItemKeyword")->setToolTip(QStringLiteral("Delete Keyword"));
    connect(itemButton("btnAddItemCategory"), &QToolButton::clicked, this,
            [this] { fForm.fLinksPage->AddCategoryTo(findChild<QListWidget *>(QStringLiteral("lbxItemCategories"))); });
    // The button states are worked out again after the deletion, because the selection that
    // enabled Delete may have gone with the rows.
    connect(itemButton("btnDeleteItemCategory"), &QToolButton::clicked, this, [this] {
        fForm.fLinksPage->DeleteSelected(findChild<QListWidget *>(QStringLiteral("lbxItemCategories")), false);
        lbxItemCategoriesClick();
    });
    connect(itemButton("btnAddItemKeyword"), &QToolButton::clicked, this,
            &TQuestionEditSheetPanel::btnAddItemKeywordClick);
    connect(itemButton("btnDeleteItemKeyword"), &QToolButton::clicked, this, [this] {
        fForm.fLinksPage->DeleteSelected(findChild<QListWidget *>(QStringLiteral("lbxItemKeywords")), false);
        lbxItemCategoriesClick();
    });
    pnlKeywords->setFixedWidth(160);
    pnlKeywords->hide();
    uh->addWidget(pnlKeywords);

    pnlFeedback = TFormBuilder(splQuestion).Make<QWidget>(QStringLiteral("pnlFeedback"));
    auto *fh = new QHBoxLayout(pnlFeedback);
    fh->setContentsMargins(0, 0, 0, 0);
    auto *splFeedback = TFormBuilder::Named(new QSplitter(Qt::Horizontal, pnlFeedback), QStringLiteral("splFeedback"));
    fh->addWidget(splFeedback);
    // Tag 1 is the positive side and 2 the negative. With tag 2 the names become pnlNegFeedback,
    // lblNegFeedback and redNegFeedback, and the editor carries its tag as a property.
    for (int tag : {1, 2}) {
        const QString part = tag == 1 ? QStringLiteral("Pos") : QStringLiteral("Neg");
        auto *panel =
            TFormBuilder(splFeedback).Make<QWidget>(QStringLiteral("pnl") + part + QStringLiteral("Feedback"));
        auto *pv = new QVBoxLayout(panel);
        pv->setContentsMargins(0, 0, 0, 0);
        pv->addWidget(
            TFormBuilder(panel).Label(QStringLiteral("lbl") + part + QStringLiteral("Feedback"),
                                      tag == 1 ? QStringLiteral("Feedback") : QStringLiteral("Negative Feedback")));
        auto *edit = NewRichEdit(QStringLiteral("red") + part + QStringLiteral("Feedback"), panel);
        edit->setProperty(kEditorTag, tag);
        edit->setMinimumHeight(40);
        pv->addWidget(edit);
        (tag == 1 ? redPosFeedback : redNegFeedback) = edit;
    }
    splQuestion->setStretchFactor(0, 3);
    splQuestion->setStretchFactor(1, 1);
    main->addWidget(splQuestion, 1);
}

// Collects the words already in the item's list and those of the text's TItem items, lets the
// dialog pick one, and appends it to the list widget. The method itself does not write the keyword
// to the model.
void TQuestionEditSheetPanel::btnAddItemKeywordClick()
{
    if (fForm.fReadOnly)
        return;
    auto *list = findChild<QListWidget *>(QStringLiteral("lbxItemKeywords"));
    TfrmKeyword dialog(&fForm);
    dialog.SetBankName(fForm.fQuestion->BankName());
    for (int i = 0; i < list->count(); ++i)
        dialog.AddKeyword(list->item(i)->text());
    // The keywords of the text's other items are offered too.
    if (const TBaseQuestion *text = fForm.fQuestion->Text(fForm.fLogic->SettingsLanguage()))
        for (int i = 0; i < int(text->Items().size()); ++i)
            if (const auto *item = dynamic_cast<const TItem *>(text->GetItem(i)))
                for (int k = 0; k < item->Keywords().Count(); ++k)
                    dialog.AddKeyword(item->Keywords()[k]);
    if (DialogService().ExecDialog(dialog) == mrOK) {
        bool listed = false;
        // Case is ignored: with "Fever" in the list, choosing "fever" adds nothing and the listed
        // spelling stays.
        for (int i = 0; i < list->count(); ++i)
            listed = listed || list->item(i)->text().compare(dialog.Keyword(), Qt::CaseInsensitive) == 0;
        if (!listed)
            list->addItem(dialog.Keyword());
    }
    lbxItemCategoriesClick();
}

// Despite its name it serves both lists and is also called directly after additions and deletions.
// Add needs an editable question; Delete needs a selected row as well. Buttons that are not found
// are skipped.
void TQuestionEditSheetPanel::lbxItemCategoriesClick()
{
    auto selected = [this](const char *name) {
        auto *list = findChild<QListWidget *>(QString::fromLatin1(name));
        return list && !list->selectedItems().isEmpty();
    };
    // The label is configurable, so the tooltips are set here on each call: "Theme" gives "Add
    // Theme" and "Delete Theme", an empty label falls back to "Category".
    const QString category = Defaults->CategoryLabel.isEmpty() ? QStringLiteral("Category") : Defaults->CategoryLabel;
    if (auto *b = findChild<QToolButton *>(QStringLiteral("btnAddItemCategory"))) {
        b->setEnabled(!fForm.fReadOnly);
        b->setToolTip(QStringLiteral("Add ") + category);
    }
    if (auto *b = findChild<QToolButton *>(QStringLiteral("btnDeleteItemCategory"))) {
        b->setEnabled(!fForm.fReadOnly && selected("lbxItemCategories"));
        b->setToolTip(QStringLiteral("Delete ") + category);
    }
    if (auto *b = findChild<QToolButton *>(QStringLiteral("btnAddItemKeyword")))
        b->setEnabled(!fForm.fReadOnly);
    if (auto *b = findChild<QToolButton *>(QStringLiteral("btnDeleteItemKeyword")))
        b->setEnabled(!fForm.fReadOnly && selected("lbxItemKeywords"));
}

// Does nothing while the keyword panel is hidden.
void TQuestionEditSheetPanel::splQuestionMoved()
{
    auto *panel = findChild<QWidget *>(QStringLiteral("pnlKeywords"));
    if (!panel || !panel->isVisible())
        return;
    const int h = panel->height();
    // 40 pixels are held back and the rest is halved: a height of 240 gives 100 here and 95 for
    // the keywords. At 60 the halves would be 10 and 5, so the floor of 20 applies to both.
    findChild<QWidget *>(QStringLiteral("lbxItemCategories"))->setFixedHeight(std::max(20, (h - 40) / 2));
    findChild<QWidget *>(QStringLiteral("lbxItemKeywords"))->setFixedHeight(std::max(20, (h - 40) / 2 - 5));
}

void TQuestionEditSheetPanel::ShowSheetTabs(const QStringList &captions, bool visible)
{
    // Without the block, removing and adding tabs would call OnLanguageTab for each change of
    // current tab. The caller therefore has to reset the editor's language state itself, as
    // cbxOSCEStationStyleChange does.
    const QSignalBlocker block(tabLanguage);
    while (tabLanguage->count() > 0)
        tabLanguage->removeTab(0);
    for (const QString &caption : captions)
        tabLanguage->addTab(caption);
    tabLanguage->setVisible(visible);
    tabLanguage->setCurrentIndex(0);
    // Tabs added while the strip was hidden leave the page's layout with the empty strip's height of 0.
    tabLanguage->updateGeometry();
}
