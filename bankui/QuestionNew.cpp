/*
 * Runs a dialog that gathers a question's number, style and title and hands them back through its
 * getters. The caller sets the purpose, and where there is one the table and bank, before exec,
 * which refuses to start without a purpose. Showing the dialog fills the controls from the fields;
 * OK checks the input, writes it back to the fields and closes with mrOK only for a valid number
 * not found in the bank. Nothing is written to the bank here.
 */
#include "bankui/QuestionNew.h"

#include "bankui/DialogButtons.h"
#include "bankui/NumberKeyFilter.h"
#include "data/Defaults.h"
#include "model/QuestionNumbers.h"
#include "shell/FormBuilder.h"
#include "util/Exceptions.h"
#include "util/StringList.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmQuestionNew::TfrmQuestionNew(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmQuestionNew"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtNumber = build.Edit(QStringLiteral("edtNumber"));
    TNumberKeyFilter::Install(edtNumber, TNumberKeyFilter::nkInteger);
    cbxStyle = build.Combo(QStringLiteral("cbxStyle"));
    edtTitle = build.Edit(QStringLiteral("edtTitle"));
    edtTitle->setMaxLength(100);
    lblNumber = build.Label(QStringLiteral("lblNumber"));
    lblStyle = build.Label(QStringLiteral("lblStyle"));
    lblTitle = build.Label(QStringLiteral("lblTitle"));
    form->addRow(lblNumber, edtNumber);
    form->addRow(lblStyle, cbxStyle);
    form->addRow(lblTitle, edtTitle);
    layout->addLayout(form);
    AddDialogButtons(layout, this, btnOK, btnCancel);
    setMinimumWidth(420);
    connect(btnOK, &QPushButton::clicked, this, &TfrmQuestionNew::btnOKClick);
}

void TfrmQuestionNew::SetFormPurpose(TNewQuestionFormPurpose value)
{
    if (isVisible())
        throw Exception(QString::fromLatin1(metaObject()->className()) +
                        QStringLiteral(".FormPurpose must be set before showing the form"));
    fFormPurpose = value;
}

QString TfrmQuestionNew::GetHelpSubContext(QWidget *) const
{
    switch (fFormPurpose) {
    case TNewQuestionFormPurpose::fpAddNewQuestion:
        return QStringLiteral("NewQuestion");
    case TNewQuestionFormPurpose::fpDuplicateQuestion:
        return QStringLiteral("DuplicateQuestion");
    default:
        return QStringLiteral("Undefined");
    }
}

int TfrmQuestionNew::exec()
{
    if (fFormPurpose == TNewQuestionFormPurpose::fpUndefined)
        throw Exception(QStringLiteral("The ") + QString::fromLatin1(metaObject()->className()) +
                        QStringLiteral(".FormPurpose property must be set before performing this action"));
    return TfrmBaseDialog::exec();
}

void TfrmQuestionNew::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. Filling the controls again then would discard what the user has typed.
    if (!event->spontaneous())
        FormShow();
}

void TfrmQuestionNew::FormShow()
{
    const QString qn = QuestionNumbers::Label();
    // The number is worked out afresh at each show, so one given through SetNumber does not
    // survive it. Without a table the proposal stays 1.
    fNumber = 1;
    if (fQuestionTable)
        fNumber = QuestionNumbers::NextNumber(QuestionNumbers::ConnectionOf(fQuestionTable), fBankName);
    edtNumber->setText(QString::number(fNumber));
    TStringList styles;
    FillQuestionStyles(styles, false);
    // The list is rebuilt at each show, so a second show does not double the entries. Each entry
    // carries its style as data, which keeps the choice independent of position and caption.
    cbxStyle->clear();
    for (int i = 0; i < styles.Count(); ++i)
        cbxStyle->addItem(styles[i], int(QuestionStyleFromList(styles, i)));
    // findData returns -1 for a style that is not offered; the first entry is then chosen instead
    // of none.
    cbxStyle->setCurrentIndex(std::max(0, cbxStyle->findData(int(fStyle))));
    edtTitle->setText(fTitle.isEmpty() ? QStringLiteral("New ") + qn : fTitle);
    lblNumber->setText(qn + QStringLiteral(" Number"));
    lblStyle->setText(qn + QStringLiteral(" Style"));
    lblTitle->setText(qn + QStringLiteral(" Title"));
    edtTitle->setFocus();
}

void TfrmQuestionNew::btnOKClick()
{
    const QString qn = QuestionNumbers::Label();
    const QString text = edtNumber->text().trimmed();
    // An empty text, a lone minus or a number below 1 is no question number.
    const int number = QuestionNumbers::ParseNumber(text);
    if (number <= 0) {
        MessageDlg(qn + QStringLiteral(" number ") + text + QStringLiteral(" is invalid."), mtWarning, 0, mbOK);
        edtNumber->setFocus();
        return;
    }
    // The fields take the input before the number is looked up, so they change even when the
    // dialog then ends with mrCancel. Callers must go by the result of exec, not by the fields.
    fNumber = number;
    fStyle = TQuestionStyle(cbxStyle->currentData().toInt());
    fTitle = edtTitle->text();
    // Without a table there is nothing to look in, and the number is accepted as typed. Retry
    // leaves the dialog open at the number; any other answer closes it as cancelled.
    if (fQuestionTable && QuestionNumbers::Exists(QuestionNumbers::ConnectionOf(fQuestionTable), fBankName, fNumber)) {
        if (MessageDlg(QStringLiteral("%1 \"%2\" already exists.").arg(qn, text), mtError, 0, mbRetry | mbCancel) ==
            mrRetry)
            edtNumber->setFocus();
        else
            done(mrCancel);
        return;
    }
    done(mrOK);
}
