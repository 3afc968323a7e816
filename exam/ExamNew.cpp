#include "exam/ExamNew.h"

#include "bankui/NumberKeyFilter.h"
#include "data/Defaults.h"
#include "data/dmTHADOData.h"
#include "exam/ExamChildLogic.h"
#include "exam/ExamFields.h"
#include "shell/OvdButtons.h"
#include "util/TLHVDefs.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace
{
QLineEdit *NumberBox(QWidget *owner, const char *name)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(9);
    TNumberKeyFilter::Install(edit, TNumberKeyFilter::nkInteger);
    return edit;
}
QLabel *Label(QWidget *owner, const char *name)
{
    auto *label = new QLabel(owner);
    label->setObjectName(QLatin1String(name));
    return label;
}
} // namespace

TfrmExamNew::TfrmExamNew(QWidget *owner, TBank *bank) : TfrmBaseDialog(owner), fBank(bank)
{
    setObjectName(QStringLiteral("frmExamNew"));
    const QString exam = Defaults->ExamLabel;
    setWindowTitle(QStringLiteral("New ") + exam);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtNumber = NumberBox(this, "edtNumber");
    dtpDate = new QDateEdit(QDate::currentDate(), this);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setCalendarPopup(true);
    edtName = new QLineEdit(QStringLiteral("New ") + exam, this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(250);
    edtNoOfQuestions = NumberBox(this, "edtNoOfQuestions");
    edtNoOfValidation = NumberBox(this, "edtNoOfValidation");
    edtValidationStart = NumberBox(this, "edtValidationStart");
    for (QLineEdit *e : {edtNoOfQuestions, edtNoOfValidation, edtValidationStart})
        e->setText(QStringLiteral("0"));
    edtExamWeek = new QLineEdit(this);
    edtExamWeek->setObjectName(QStringLiteral("edtExamWeek"));
    form->addRow(lblNumber = Label(this, "lblNumber"), edtNumber);
    form->addRow(lblDate = Label(this, "lblDate"), dtpDate);
    form->addRow(lblName = Label(this, "lblName"), edtName);
    form->addRow(lblNoOfQuestions = Label(this, "lblNoOfQuestions"), edtNoOfQuestions);
    form->addRow(lblNoOfValidation = Label(this, "lblNoOfValidation"), edtNoOfValidation);
    form->addRow(lblValidationStart = Label(this, "lblValidationStart"), edtValidationStart);
    form->addRow(lblExamWeek = Label(this, "lblExamWeek"), edtExamWeek);
    layout->addLayout(form);
    fraButtons = new TfraButtons(this);
    layout->addWidget(fraButtons);
    disconnect(fraButtons->btnOK, &QPushButton::clicked, fraButtons, nullptr);
    connect(fraButtons->btnOK, &QPushButton::clicked, this, &TfrmExamNew::btnOKClick);
    setMinimumWidth(420);
}

QString TfrmExamNew::Title() const
{
    return edtName->text().trimmed();
}

TDateTime TfrmExamNew::ExamDate() const
{
    return QDateTimeToDateTime(dtpDate->date().startOfDay());
}

QString TfrmExamNew::ExamWeek() const
{
    return edtExamWeek->text().trimmed();
}

void TfrmExamNew::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    if (event->spontaneous())
        return;
    const TDefaults &d = *Defaults;
    const QString exam = d.ExamLabel;
    lblNumber->setText(exam + QStringLiteral(" Number"));
    lblDate->setText(exam + QStringLiteral(" Date"));
    lblName->setText(exam + QStringLiteral(" Name"));
    lblNoOfQuestions->setText(QStringLiteral("Number of ") + d.QuestionLabel + QStringLiteral("s"));
    lblNoOfValidation->setText(TestQuestionsCaption());
    lblValidationStart->setText(FirstTestQuestionCaption());
    lblExamWeek->hide();
    edtExamWeek->hide();
    for (QWidget *w : {static_cast<QWidget *>(lblNoOfValidation), static_cast<QWidget *>(edtNoOfValidation),
                       static_cast<QWidget *>(lblValidationStart), static_cast<QWidget *>(edtValidationStart)})
        w->setVisible(d.ShowTestQns());
    fraButtons->btnOK->setEnabled(false);
    edtNumber->setText(QString::number(ProposedExamNo(MainConnection())));
    fraButtons->btnOK->setEnabled(true);
    edtNumber->setFocus();
    edtNumber->selectAll();
}

void TfrmExamNew::btnOKClick()
{
    int number = 0, questions = 0, count = 0, first = 0;
    if (!ReadNumberBox(*this, edtNumber, number, 1, 2147483647) ||
        !ReadNumberBox(*this, edtNoOfQuestions, questions, 0, 32767) ||
        !ReadNumberBox(*this, edtNoOfValidation, count, 0, 32767) ||
        !ReadNumberBox(*this, edtValidationStart, first, 0, 32767))
        return;
    const int status = StoredExamStatus(MainConnection(), number);
    if (status == esDeleted) {
        const QString text =
            QStringLiteral("%1 number %2 already exists and has been deleted. Do you want to reinstate it?")
                .arg(Defaults->ExamLabel, edtNumber->text().trimmed());
        if (MessageDlg(text, mtWarning, 0, mbYes | mbNo) == mrYes) {
            SetStoredExamStatus(MainConnection(), number, esInactive);
            done(mrCancel);
        } else {
            edtNumber->setFocus();
        }
        return;
    }
    // A live examination is never taken over: only a deleted one can come back.
    if (status != esNone) {
        if (!AskRetryTakenNumber(*this, edtNumber, mtError))
            done(mrCancel);
        return;
    }
    const int fit = CheckTestQuestions(*this, questions, first, count, edtNoOfValidation);
    if (fit == mrRetry)
        return;
    if (fit == mrCancel) {
        done(mrCancel);
        return;
    }
    fNumber = number;
    fNoOfQuestions = questions;
    fNoOfValidation = count;
    fValidationStart = first;
    done(mrOK);
}
