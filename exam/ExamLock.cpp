/*
 * Runs one dialog in two modes, chosen by Lock. The public fields carry data both ways: the caller
 * sets them before showing, the show event copies them into the widgets, and OK copies the widgets
 * back. Cancelling leaves the fields as the caller set them.
 */
#include "exam/ExamLock.h"

#include "bankui/NumberKeyFilter.h"
#include "data/Defaults.h"
#include "exam/ExamFields.h"
#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmExamLock::TfrmExamLock(QWidget *owner) : TfrmBaseDialog(owner)
{
    setObjectName(QStringLiteral("frmExamLock"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    const TFormBuilder form(this);
    chkLock = form.Check(QStringLiteral("chkLock"), QString());
    lblLock = form.Label(QStringLiteral("lblLock"));
    chkChangeStatus = form.Check(QStringLiteral("chkChangeStatus"), QString());
    lblChangeStatus = form.Label(QStringLiteral("lblChangeStatus"));
    cbxStatus = form.Combo(QStringLiteral("cbxStatus"));
    lblFirstQn = form.Label(QStringLiteral("lblFirstQn"), QStringLiteral("First Question Number"));
    edtFirstQn = form.Edit(QStringLiteral("edtFirstQn"));
    edtFirstQn->setText(QStringLiteral("1"));
    TNumberKeyFilter::Install(edtFirstQn, TNumberKeyFilter::nkInteger);
    chkUnlockExport = form.Check(QStringLiteral("chkUnlockExport"), QString());
    lblUnlockExport = form.Label(QStringLiteral("lblUnlockExport"), QStringLiteral("Unlock from Export"));
    grid->addWidget(chkLock, 0, 0);
    grid->addWidget(lblLock, 0, 1);
    // The change-status box stands 20 pixels left of its label.
    grid->setHorizontalSpacing(20);
    grid->addWidget(chkChangeStatus, 1, 0);
    grid->addWidget(lblChangeStatus, 1, 1);
    grid->addWidget(cbxStatus, 1, 2);
    grid->addWidget(lblFirstQn, 2, 1);
    grid->addWidget(edtFirstQn, 2, 2);
    grid->addWidget(chkUnlockExport, 3, 0);
    grid->addWidget(lblUnlockExport, 3, 1);
    layout->addLayout(grid);
    fraButtons = new TfraButtons(this);
    layout->addWidget(fraButtons);
    // Which of these belong on the form depends on Lock and CanUnlockExport, which the caller sets
    // after construction; the show event decides.
    lblFirstQn->hide();
    edtFirstQn->hide();
    lblUnlockExport->hide();
    chkUnlockExport->hide();
    // Without this the button frame's own OK handling would run beside btnOKClick, which must be
    // able to keep the dialog open.
    disconnect(fraButtons->btnOK, &QPushButton::clicked, fraButtons, nullptr);
    connect(fraButtons->btnOK, &QPushButton::clicked, this, &TfrmExamLock::btnOKClick);
    connect(chkChangeStatus, &QCheckBox::toggled, cbxStatus, &QWidget::setEnabled);
}

void TfrmExamLock::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // Restoring a minimised window must not reset what the user has already ticked or typed.
    if (event->spontaneous())
        return;
    const TDefaults &d = *Defaults;
    const QString exam = d.ExamLabel, qn = d.QuestionLabel;
    if (Lock) {
        setWindowTitle(QStringLiteral("Lock ") + exam);
        lblLock->setText(QStringLiteral("Lock ") + qn + QStringLiteral("s"));
        chkLock->setChecked(LockQuestions);
        lblFirstQn->setText(QStringLiteral("First ") + qn + QStringLiteral(" number"));
        edtFirstQn->setText(QString::number(FirstQn));
    } else {
        setWindowTitle(QStringLiteral("Unlock ") + exam);
        lblLock->setText(exam + QStringLiteral(" is now complete"));
        chkLock->setChecked(Complete);
    }
    lblFirstQn->setVisible(Lock);
    edtFirstQn->setVisible(Lock);
    lblUnlockExport->setVisible(!Lock && CanUnlockExport);
    chkUnlockExport->setVisible(!Lock && CanUnlockExport);
    // Set even when the box is hidden; OK reads it under the same condition that makes it visible.
    chkUnlockExport->setChecked(d.LockExportQuestions);
    chkChangeStatus->setChecked(ChangeStatus);
    lblChangeStatus->setText(QStringLiteral("Change ") + qn + QStringLiteral(" status to"));
    cbxStatus->clear();
    for (int i = 0; i < d.QuestionStatus.Count(); ++i)
        cbxStatus->addItem(d.QuestionStatus[i]);
    // A Status that is not in the list gives -1, which leaves no entry selected.
    cbxStatus->setCurrentIndex(cbxStatus->findText(Status));
    // toggled fires on a change alone, so a box that was unticked and stays unticked sends
    // nothing; the list has to be set by hand here.
    cbxStatus->setEnabled(chkChangeStatus->isChecked());
}

void TfrmExamLock::btnOKClick()
{
    // Starts from the present value, so unlock mode, which skips the reading, writes FirstQn back
    // unchanged.
    int first = FirstQn;
    // Comes before any field is written, so a refused number leaves all of them as they were.
    if (Lock && !ReadNumberBox(*this, edtFirstQn, first, 1, 9999))
        return;
    // Stored whether or not the change was ticked; ChangeStatus tells the caller if it counts. The
    // lock box below serves two fields: LockQuestions in lock mode, Complete in unlock mode.
    Status = cbxStatus->currentText();
    (Lock ? LockQuestions : Complete) = chkLock->isChecked();
    ChangeStatus = chkChangeStatus->isChecked();
    FirstQn = first;
    // The administrator's choice becomes the new default.
    if (!Lock && CanUnlockExport)
        Defaults->LockExportQuestions = chkUnlockExport->isChecked();
    done(mrOK);
}
