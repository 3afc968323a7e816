/*
 * Asks for the number and name under which an examination is to be saved. The caller sets the
 * examination and the old number before showing the dialog; the show event fills the boxes from
 * the examination, and the OK handler checks the number against the store before writing anything
 * back. A cancelled dialog therefore leaves the examination object as it was.
 */
#include "exam/ExamSave.h"

#include "bankui/NumberKeyFilter.h"
#include "data/Defaults.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "exam/ExamChildLogic.h"
#include "exam/ExamFields.h"
#include "model/exam/Exam.h"
#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"
#include "util/DateTime.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmExamSave::TfrmExamSave(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmExamSave"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtName = build.Edit(QStringLiteral("edtName"));
    edtName->setMaxLength(250);
    edtNumber = build.Edit(QStringLiteral("edtNumber"));
    edtNumber->setMaxLength(8);
    TNumberKeyFilter::Install(edtNumber, TNumberKeyFilter::nkInteger);
    edtFolder = build.Edit(QStringLiteral("edtFolder"));
    edtFolder->setReadOnly(true);
    btnBrowse = build.Button(QStringLiteral("btnBrowse"), QStringLiteral("&Browse"), TFormBuilder::adOnFocus);
    form->addRow(QStringLiteral("Name"), edtName);
    form->addRow(QStringLiteral("Number"), edtNumber);
    lblFolder = build.Label(QStringLiteral("lblFolder"), QStringLiteral("Folder"));
    form->addRow(lblFolder, edtFolder);
    form->addRow(QString(), btnBrowse);
    layout->addLayout(form);
    fraButtons = new TfraButtons(this);
    layout->addWidget(fraButtons);
    // Drops the button frame's own handling of OK, so that btnOKClick alone decides whether the
    // dialog closes; a rejected number must be able to keep it open.
    disconnect(fraButtons->btnOK, &QPushButton::clicked, fraButtons, nullptr);
    connect(fraButtons->btnOK, &QPushButton::clicked, this, &TfrmExamSave::btnOKClick);
    setMinimumWidth(380);
}

void TfrmExamSave::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window; refilling the boxes then would wipe what the user typed.
    if (event->spontaneous())
        return;
    setWindowTitle(QStringLiteral("Save ") + Defaults->ExamLabel + QStringLiteral(" As ..."));
    // Folders belonged to the file-based back end; the database keeps the copy.
    if (auto *form = findChild<QFormLayout *>()) {
        form->setRowVisible(edtFolder, false);
        form->setRowVisible(btnBrowse, false);
    }
    adjustSize();
    if (fExam) {
        edtName->setText(fExam->Name());
        edtNumber->setText(QString::number(fExam->ExamNo()));
        edtFolder->setText(fExam->Directory());
    }
    edtNumber->setFocus();
    edtNumber->selectAll();
}

void TfrmExamSave::btnOKClick()
{
    if (!fExam)
        return;
    int number = 0;
    if (!ReadNumberBox(*this, edtNumber, number, 1, 99999999))
        return;
    // Any status other than esNone means the number is taken. Agreeing to retry keeps the dialog
    // open, declining cancels it.
    if (TExamStore().Status(number) != esNone) {
        if (!AskRetryTakenNumber(*this, edtNumber, mtWarning))
            done(mrCancel);
        return;
    }
    if (number == OldExamNo) {
        done(mrCancel);
        return;
    }
    // Reached only with a free number from 1 to 99999999 that differs from the old one.
    fExam->SetName(edtName->text().trimmed());
    fExam->SetExamNo(number);
    if (fCurrentUser) {
        fExam->SetChanger(fCurrentUser->Description());
        fExam->SetChangeDate(Date());
    }
    done(mrOK);
}
