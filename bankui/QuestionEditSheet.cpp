/*
 * Builds the panel as a tab bar over a vertical splitter, whose upper pane holds picture, text and
 * keyword lists side by side and whose lower pane holds two feedback edits. The parts used most
 * get public pointers, and the rest are found by object name. User actions end in slots or methods
 * of the editor in fForm, some through small lambdas that first look up the list concerned.
 * Picture and keyword panels start hidden.
 */
#include "bankui/QuestionEditSheet.h"

#include "bankui/QuestionEdit.h"
#include "document/OvCustomRichEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

TQuestionEditSheetPanel::TQuestionEditSheetPanel(TfrmQuestionEdit &editor)
    : TQuestionEditPage(QStringLiteral("pnlMain"), editor)
{
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    tabLanguage = Named(new QTabBar(this), QStringLiteral("tabLanguage"));
    tabLanguage->setExpanding(false);
    main->addWidget(tabLanguage);
    // Connected while the bar is still empty. Qt reports a current tab as soon as the first one is
    // added, so code that refills the bar must block its signals if OnLanguageTab should not run,
    // as cbxOSCEStationStyleChange does.
    connect(tabLanguage, &QTabBar::currentChanged, &fForm, &TfrmQuestionEdit::OnLanguageTab);

    splQuestion = Named(new QSplitter(Qt::Vertical, this), QStringLiteral("splQuestion"));
    // Dragging the handle cannot shrink a pane to nothing, so the minimum heights of the edits
    // hold.
    splQuestion->setChildrenCollapsible(false);
    connect(splQuestion, &QSplitter::splitterMoved, &fForm, &TfrmQuestionEdit::splQuestionMoved);
    // A widget created with a splitter as parent becomes its next pane. This one is therefore pane
    // 0 and pnlFeedback, created later, pane 1.
    auto *upper = new QWidget(splQuestion);
    auto *uh = new QHBoxLayout(upper);
    uh->setContentsMargins(0, 0, 0, 0);
    auto *pnlImage = Named(new QWidget(upper), QStringLiteral("pnlImage"));
    auto *ih = new QVBoxLayout(pnlImage);
    ih->setContentsMargins(0, 0, 0, 0);
    auto *image = NewEditorLabel(QStringLiteral("imgHotspot"), QString(), pnlImage);
    image->setMinimumSize(120, 80);
    image->setAlignment(Qt::AlignCenter);
    ih->addWidget(image);
    pnlImage->hide();
    uh->addWidget(pnlImage);
    redQuestion = NewRichEdit(QStringLiteral("redQuestion"), upper);
    redQuestion->setMinimumHeight(60);
    uh->addWidget(redQuestion, 1);
    auto *pnlKeywords = Named(new QWidget(upper), QStringLiteral("pnlKeywords"));
    auto *kv = new QVBoxLayout(pnlKeywords);
    kv->setContentsMargins(0, 0, 0, 0);
    // Adds one block to the keyword column: a caption with a + and a - button, then the list. It
    // runs at once for categories and for keywords, so their order on screen is the order of the
    // two calls.
    auto itemList = [this, pnlKeywords, kv](const char *label, const QString &caption, const char *list,
                                            const char *add, const char *del) {
        auto *head = new QHBoxLayout;
        head->addWidget(NewEditorLabel(QString::fromLatin1(label), caption, pnlKeywords), 1);
        for (const char *name : {add, del}) {
            auto *b = Named(new QToolButton(pnlKeywords), QString::fromLatin1(name));
            // Comparing the pointers is enough, because name is a copy of either add or del.
            b->setText(name == add ? QStringLiteral("+") : QStringLiteral("-"));
            head->addWidget(b);
        }
        kv->addLayout(head);
        auto *l = Named(new QListWidget(pnlKeywords), QString::fromLatin1(list));
        // Both lists report to this one slot, so it must cope with a selection change in either.
        connect(l, &QListWidget::itemSelectionChanged, &fForm, &TfrmQuestionEdit::lbxItemCategoriesClick);
        kv->addWidget(l);
    };
    itemList("lblItemCategories", QStringLiteral("Categories"), "lbxItemCategories", "btnAddItemCategory",
             "btnDeleteItemCategory");
    itemList("lblItemKeywords", QStringLiteral("Keywords"), "lbxItemKeywords", "btnAddItemKeyword",
             "btnDeleteItemKeyword");
    kv->addStretch();
    // The result is used without a null check, so the names asked for below must be exactly those
    // passed to itemList, and itemList must have run before.
    auto itemButton = [pnlKeywords](const char *name) {
        return pnlKeywords->findChild<QToolButton *>(QString::fromLatin1(name));
    };
    itemButton("btnAddItemKeyword")->setToolTip(QStringLiteral("Add Keyword"));
    itemButton("btnDeleteItemKeyword")->setToolTip(QStringLiteral("Delete Keyword"));
    connect(itemButton("btnAddItemCategory"), &QToolButton::clicked, this,
            [this] { fForm.AddCategoryTo(findChild<QListWidget *>(QStringLiteral("lbxItemCategories"))); });
    connect(itemButton("btnDeleteItemCategory"), &QToolButton::clicked, this, [this] {
        fForm.DeleteSelected(findChild<QListWidget *>(QStringLiteral("lbxItemCategories")), false);
        // Called directly so that the selection handler also runs after the deletion, whichever
        // signals the removal itself gave.
        fForm.lbxItemCategoriesClick();
    });
    connect(itemButton("btnAddItemKeyword"), &QToolButton::clicked, &fForm, &TfrmQuestionEdit::btnAddItemKeywordClick);
    connect(itemButton("btnDeleteItemKeyword"), &QToolButton::clicked, this, [this] {
        fForm.DeleteSelected(findChild<QListWidget *>(QStringLiteral("lbxItemKeywords")), false);
        fForm.lbxItemCategoriesClick();
    });
    pnlKeywords->setFixedWidth(160);
    pnlKeywords->hide();
    uh->addWidget(pnlKeywords);

    pnlFeedback = Named(new QWidget(splQuestion), QStringLiteral("pnlFeedback"));
    auto *fh = new QHBoxLayout(pnlFeedback);
    fh->setContentsMargins(0, 0, 0, 0);
    auto *splFeedback = Named(new QSplitter(Qt::Horizontal, pnlFeedback), QStringLiteral("splFeedback"));
    fh->addWidget(splFeedback);
    // Tag 1 makes pnlPosFeedback, lblPosFeedback and redPosFeedback, and tag 2 the same names with
    // Neg. The creation order puts the positive feedback on the left.
    for (int tag : {1, 2}) {
        const QString part = tag == 1 ? QStringLiteral("Pos") : QStringLiteral("Neg");
        auto *panel = Named(new QWidget(splFeedback), QStringLiteral("pnl") + part + QStringLiteral("Feedback"));
        auto *pv = new QVBoxLayout(panel);
        pv->setContentsMargins(0, 0, 0, 0);
        pv->addWidget(NewEditorLabel(QStringLiteral("lbl") + part + QStringLiteral("Feedback"),
                                     tag == 1 ? QStringLiteral("Feedback") : QStringLiteral("Negative Feedback"),
                                     panel));
        auto *edit = NewRichEdit(QStringLiteral("red") + part + QStringLiteral("Feedback"), panel);
        // The number travels with the edit as a property, so code that has just the widget can
        // tell the two apart.
        edit->setProperty(kEditorTag, tag);
        edit->setMinimumHeight(40);
        pv->addWidget(edit);
        (tag == 1 ? redPosFeedback : redNegFeedback) = edit;
    }
    // Panes are addressed by index, so this must follow the creation of both. The text pane gets
    // the larger weight when the height is shared out.
    splQuestion->setStretchFactor(0, 3);
    splQuestion->setStretchFactor(1, 1);
    main->addWidget(splQuestion, 1);
}
