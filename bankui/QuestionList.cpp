/*
 * Shows the questions of a bank as rows of number and title and lets the user pick one or a block
 * of neighbouring rows. The rows are read when the dialog is first shown, after which the row of
 * fCurrentQuestion is selected. Find changes that number and selects again. OK leaves the current
 * number in fCurrentQuestion and the selected ones in fQuestionList, then closes with mrOK.
 */
#include "bankui/QuestionList.h"

#include "bankui/DialogButtons.h"
#include "bankui/FindQuestion.h"
#include "data/Defaults.h"
#include "model/QuestionNumbers.h"
#include "shell/FormBuilder.h"
#include "shell/MainFormIntf.h"
#include "util/TLHVDefs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmQuestionList::TfrmQuestionList(QWidget *owner) : TfrmBaseDialog(owner)
{
    setObjectName(QStringLiteral("frmQuestionList"));
    const QString qn = QuestionNumbers::Label();
    setWindowTitle(QStringLiteral("Choose ") + qn);
    auto *layout = new QVBoxLayout(this);
    sgdQuestions = TFormBuilder(this).Make<QTableWidget>(QStringLiteral("sgdQuestions"), 1, 2);
    sgdQuestions->setHorizontalHeaderLabels({QStringLiteral("Number"), qn + QStringLiteral(" Title")});
    sgdQuestions->verticalHeader()->hide();
    sgdQuestions->setColumnWidth(0, 85);
    sgdQuestions->horizontalHeader()->setStretchLastSection(true);
    sgdQuestions->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Limits the selection to one unbroken block, which is why btnOKClick can read the first range
    // and ignore others.
    sgdQuestions->setSelectionMode(QAbstractItemView::ContiguousSelection);
    sgdQuestions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(sgdQuestions, 1);
    QHBoxLayout *row = AddDialogButtons(layout, this, btnOK, btnCancel);
    btnFind = TFormBuilder(this).Button(QStringLiteral("btnFind"), QStringLiteral("&Find"), TFormBuilder::adOnFocus);
    row->insertWidget(0, btnFind);
    resize(480, 420);
    connect(btnOK, &QPushButton::clicked, this, &TfrmQuestionList::btnOKClick);
    connect(btnFind, &QPushButton::clicked, this, &TfrmQuestionList::btnFindClick);
    // A double click counts as OK. The lambda drops the row and column that the signal passes.
    connect(sgdQuestions, &QTableWidget::cellDoubleClicked, this, [this] { btnOKClick(); });
}

void TfrmQuestionList::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // Spontaneous events come from the window system, for instance on restoring a minimised
    // window. Acting on them would throw away the user's selection.
    if (event->spontaneous())
        return;
    // Without a question table nothing is read, and once loaded the rows are kept for later
    // showings.
    if (fQuestionTable && !fLoaded)
        LoadRows();
    SelectCurrentQuestion();
}

void TfrmQuestionList::LoadRows()
{
    const QString qn = QuestionNumbers::Label();
    if (MainFormIntf)
        MainFormIntf->SetStatus(QStringLiteral("Reading list of ") + qn + QStringLiteral("s, Please Wait..."));
    const QList<TQuestionListRow> rows =
        QuestionNumbers::ListRows(QuestionNumbers::ConnectionOf(fQuestionTable), fBankName);
    // Repainting is off while rows are inserted one by one, and must be turned on again after the
    // loop.
    sgdQuestions->setUpdatesEnabled(false);
    sgdQuestions->setRowCount(0);
    for (const TQuestionListRow &r : rows) {
        // Active questions are listed, omitted ones when Defaults->ShowOmit is set, and other
        // states not at all.
        if (r.Status != qstActive && !(r.Status == qstOmit && Defaults->ShowOmit))
            continue;
        const int at = sgdQuestions->rowCount();
        sgdQuestions->insertRow(at);
        sgdQuestions->setItem(at, 0, new QTableWidgetItem(QString::number(r.Number)));
        sgdQuestions->setItem(at, 1, new QTableWidgetItem(r.Title));
    }
    sgdQuestions->setUpdatesEnabled(true);
    if (MainFormIntf)
        MainFormIntf->SetStatus(QString());
    fLoaded = true;
}

// Compares the number text in column 0 with fCurrentQuestion and stops at the first match. Without
// a match the selection stays as it was.
void TfrmQuestionList::SelectCurrentQuestion()
{
    for (int r = 0; r < sgdQuestions->rowCount(); ++r) {
        const QTableWidgetItem *item = sgdQuestions->item(r, 0);
        if (item && item->text().toInt() == fCurrentQuestion) {
            // Sets the current row as well as the selection, because btnOKClick reads both.
            sgdQuestions->setCurrentCell(r, 0);
            sgdQuestions->selectRow(r);
            return;
        }
    }
}

void TfrmQuestionList::btnOKClick()
{
    // With no current row, fCurrentQuestion keeps its earlier value.
    const int current = sgdQuestions->currentRow();
    if (const QTableWidgetItem *item = current >= 0 ? sgdQuestions->item(current, 0) : nullptr)
        fCurrentQuestion = item->text().toInt();
    fQuestionList.clear();
    // Numbers are collected from top to bottom as text. Rows 3 to 5 give three entries, and no
    // selection gives an empty list.
    const QList<QTableWidgetSelectionRange> ranges = sgdQuestions->selectedRanges();
    if (!ranges.isEmpty())
        for (int r = ranges.first().topRow(); r <= ranges.first().bottomRow(); ++r)
            if (const QTableWidgetItem *item = sgdQuestions->item(r, 0))
                fQuestionList << item->text();
    done(mrOK);
}

void TfrmQuestionList::btnFindClick()
{
    if (!fQuestionTable)
        return;
    TfrmFindQuestion find(this);
    // The search works on the same table as this list. Cancelling it leaves number and selection
    // untouched.
    find.SetQuestionTable(fQuestionTable);
    if (DialogService().ExecDialog(find) != mrOK)
        return;
    fCurrentQuestion = find.QuestionNumber();
    SelectCurrentQuestion();
}
