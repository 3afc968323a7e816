/*
 * Lays out four lists with their Add and Delete buttons in a two by two grid and connects them to
 * the form, which does the adding and deleting. The buttons are made in a loop under names put
 * together from a caption and a stem, and are then found again by these names to be connected, so
 * the table of lists and the connections below it have to agree.
 */
#include "bankui/QuestionEditLinks.h"

#include "bankui/QuestionEdit.h"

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
    // The order counts: the position gives the grid cell and, from the third entry on, selection
    // of several rows.
    struct {
        const char *List, *Label, *Caption, *Stem;
    } const lists[] = {{"lbxCategories", "lblCategories", "Categories", "Category"},
                       {"lbxKeywords", "lblKeywords", "Keywords", "Keyword"},
                       {"lbxLinked", "lblLinked", "Linked Questions", "Linked"},
                       {"lbxRelated", "lblRelated", "Related Questions", "Related"}};
    int i = 0;
    for (const auto &l : lists) {
        auto *cell = new QVBoxLayout;
        cell->addWidget(NewEditorLabel(QString::fromLatin1(l.Label), QString::fromLatin1(l.Caption), page));
        auto *list = Named(new QListWidget(page), QString::fromLatin1(l.List));
        // Linked and related questions are removed several at once.
        if (i >= 2)
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        connect(list, &QListWidget::itemSelectionChanged, &fForm, &TfrmQuestionEdit::UpdateLinkButtons);
        cell->addWidget(list, 1);
        auto *buttons = new QHBoxLayout;
        // Add and Category give btnAddCategory, the name looked up below.
        for (const char *caption : {"Add", "Delete"})
            buttons->addWidget(Named(new QPushButton(QString::fromLatin1(caption), page),
                                     QStringLiteral("btn") + QLatin1String(caption) + QLatin1String(l.Stem)));
        buttons->addStretch();
        cell->addLayout(buttons);
        // Entries 0 to 3 go to row 0 column 0, row 0 column 1, row 1 column 0 and row 1 column 1.
        grid->addLayout(cell, i / 2, i % 2);
        ++i;
    }
    // A name that matches no button gives null and the connection is then not made, so a changed
    // stem would leave its button without effect.
    auto button = [page](const char *name) { return page->findChild<QPushButton *>(QString::fromLatin1(name)); };
    connect(button("btnAddCategory"), &QPushButton::clicked, this,
            [this] { fForm.AddCategoryTo(findChild<QListWidget *>(QStringLiteral("lbxCategories"))); });
    // Categories are the one list deleted with true as the second argument.
    connect(button("btnDeleteCategory"), &QPushButton::clicked, this,
            [this] { fForm.DeleteSelected(findChild<QListWidget *>(QStringLiteral("lbxCategories")), true); });
    connect(button("btnAddKeyword"), &QPushButton::clicked, &fForm, &TfrmQuestionEdit::btnAddKeywordClick);
    connect(button("btnDeleteKeyword"), &QPushButton::clicked, this,
            [this] { fForm.DeleteSelected(findChild<QListWidget *>(QStringLiteral("lbxKeywords")), false); });
    connect(button("btnAddLinked"), &QPushButton::clicked, this, [this] { fForm.AddLinks(true); });
    connect(button("btnAddRelated"), &QPushButton::clicked, this, [this] { fForm.AddLinks(false); });
    connect(button("btnDeleteLinked"), &QPushButton::clicked, this,
            [this] { fForm.DeleteSelected(findChild<QListWidget *>(QStringLiteral("lbxLinked")), false); });
    connect(button("btnDeleteRelated"), &QPushButton::clicked, this,
            [this] { fForm.DeleteSelected(findChild<QListWidget *>(QStringLiteral("lbxRelated")), false); });
}
