/*
 * Lets the user type or pick one keyword, and answers two questions about where a control stands
 * in its window. A caller sets the bank and may add keywords before showing the dialog; the list
 * is put together on showing, and the result is read after OK.
 */
#include "bankui/editor/Keyword.h"

#include "data/dmTHADOData.h"
#include "model/BankRows.h"
#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

TfrmKeyword::TfrmKeyword(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmKeyword"));
    setWindowTitle(QStringLiteral("Enter Keyword"));
    auto *box = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    lblKeyword = build.Label(QStringLiteral("lblKeyword"), QStringLiteral("Keyword"));
    row->addWidget(lblKeyword);
    cbxKeyword = build.Combo(QStringLiteral("cbxKeyword"));
    cbxKeyword->setEditable(true);
    // Pressing Enter on a new keyword does not add it to the list.
    cbxKeyword->setInsertPolicy(QComboBox::NoInsert);
    cbxKeyword->setMinimumWidth(240);
    cbxKeyword->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    cbxKeyword->completer()->setCompletionMode(QCompleter::InlineCompletion);
    lblKeyword->setBuddy(cbxKeyword);
    row->addWidget(cbxKeyword, 1);
    box->addLayout(row);
    box->addStretch();
    fraButtons = build.Make<TfraButtons>(QStringLiteral("fraButtons"));
    box->addWidget(fraButtons);
}

void TfrmKeyword::AddKeyword(const QString &keyword)
{
    if (!fKeywords.contains(keyword, Qt::CaseInsensitive))
        fKeywords << keyword;
}

void TfrmKeyword::showEvent(QShowEvent *event)
{
    // Read at every showing; AddKeyword drops repeats, so a second showing does not double the
    // list. A keyword the caller added earlier keeps its own spelling.
    if (!fBankName.isEmpty()) {
        const QSqlDatabase db = fDatabaseName.isEmpty() ? MainConnection() : QSqlDatabase::database(fDatabaseName);
        for (const QString &keyword : BankRows::Keywords(db, fBankName))
            AddKeyword(keyword);
    }
    QStringList sorted = fKeywords;
    sorted.sort(Qt::CaseInsensitive);
    // Kept because clear() empties the edit as well. Filling an empty combo selects its first
    // entry, hence the index of -1 before the text is put back.
    const QString typed = cbxKeyword->currentText();
    cbxKeyword->clear();
    cbxKeyword->addItems(sorted);
    cbxKeyword->setCurrentIndex(-1);
    cbxKeyword->setEditText(typed);
    TfrmBaseDialog::showEvent(event);
    cbxKeyword->setFocus();
}

void TfrmKeyword::done(int result)
{
    // After Cancel the earlier keyword stays.
    if (result == mrOK)
        fKeyword = cbxKeyword->currentText();
    TfrmBaseDialog::done(result);
}

bool ControlIsShowing(const QWidget *control)
{
    if (!control)
        return false;
    const QWidget *top = control;
    while (top->parentWidget())
        top = top->parentWidget();
    // A child counts by whether it and the parents below the top were hidden; the top by whether it shows.
    return top->isVisible() && control->isVisibleTo(top);
}

bool ControlIsOnForm(const QWidget *control)
{
    if (!control)
        return false;
    const QWidget *top = control;
    while (top->parentWidget())
        top = top->parentWidget();
    // A control whose topmost parent is neither a TfrmBase nor a main window counts as not on a
    // form.
    return qobject_cast<const TfrmBase *>(top) || qobject_cast<const QMainWindow *>(top);
}
