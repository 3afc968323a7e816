/*
 * Each fresh showing sets the number back to 0 and takes the labels anew. A click on OK then
 * parses the text, looks the number up and closes with mrOK only once a number is accepted. The
 * table has to be set before OK is clicked for any lookup to happen, and the number is read after
 * the dialog has closed.
 */
#include "bankui/FindQuestion.h"

#include "bankui/DialogButtons.h"
#include "bankui/NumberKeyFilter.h"
#include "data/Defaults.h"
#include "data/ovDataset.h"
#include "model/QuestionNumbers.h"
#include "shell/FormBuilder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmFindQuestion::TfrmFindQuestion(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmFindQuestion"));
    auto *layout = new QVBoxLayout(this);
    auto *line = new QHBoxLayout;
    lblNumber = build.Label(QStringLiteral("lblNumber"));
    edtNumber = build.Edit(QStringLiteral("edtNumber"));
    TNumberKeyFilter::Install(edtNumber, TNumberKeyFilter::nkInteger);
    line->addWidget(lblNumber);
    line->addWidget(edtNumber, 1);
    layout->addLayout(line);
    AddDialogButtons(layout, this, btnOK, btnCancel);
    setMinimumWidth(300);
    connect(btnOK, &QPushButton::clicked, this, &TfrmFindQuestion::btnOKClick);
}

void TfrmFindQuestion::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising; it must
    // not clear the number.
    if (event->spontaneous())
        return;
    // Only an OK sets the number: Cancel, Escape and the close button leave 0.
    fQuestionNumber = 0;
    const QString qn = QuestionNumbers::Label();
    setWindowTitle(QStringLiteral("Search for ") + qn);
    lblNumber->setText(qn + QStringLiteral(" Number"));
    edtNumber->setFocus();
}

void TfrmFindQuestion::btnOKClick()
{
    const QString qn = QuestionNumbers::Label();
    const QString text = edtNumber->text().trimmed();
    const int number = QuestionNumbers::ParseNumber(text);
    // Without a table nothing is checked: whatever ParseNumber gave is accepted, even 0.
    if (!fQuestionTable) {
        fQuestionNumber = number;
        done(mrOK);
        return;
    }
    if (number <= 0) {
        MessageDlg(qn + QStringLiteral(" number ") + text + QStringLiteral(" is invalid."), mtWarning, 0, mbOK);
        return;
    }
    if (!fQuestionTable->Active())
        fQuestionTable->Open();
    // Both key fields must match, so a row with this number but a version other than -1 does not
    // count as found.
    if (fQuestionTable->Locate(QStringLiteral("number;version"), QVariantList{number, -1})) {
        fQuestionNumber = number;
        done(mrOK);
        return;
    }
    // Retry keeps the dialog open with the text as typed; any other answer closes it as cancelled,
    // with 0.
    if (MessageDlg(qn + QStringLiteral(" number ") + text + QStringLiteral(" not found."), mtInformation, 0,
                   mbRetry | mbCancel) == mrRetry) {
        edtNumber->setFocus();
        return;
    }
    fQuestionNumber = 0;
    done(mrCancel);
}
