/*
 * Creates an examination in two dialogs and one write to the store. MakeNewExam asks for number,
 * date, name and counts in TfrmExamNew, copies them into a fresh TExam, lets TfrmExamEdit complete
 * it, and then has the store create it. The number is looked up in each dialog and checked once
 * more by the store during the write, because it may be taken in the meantime. Cancelling either
 * dialog, or a failed write, returns a result without an examination.
 */
#include "exam/ExamNew.h"

#include "bankui/NumberKeyFilter.h"
#include "data/Defaults.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "exam/ExamChildLogic.h"
#include "exam/ExamEdit.h"
#include "exam/ExamFields.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamStore.h"
#include "shell/DialogService.h"
#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"
#include "shell/UIHelpers.h"
#include "util/TLHVDefs.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlQuery>
#include <QVBoxLayout>

TfrmExamNew::TfrmExamNew(QWidget *owner, TBank *bank) : TfrmBaseDialog(owner), fBank(bank)
{
    setObjectName(QStringLiteral("frmExamNew"));
    const QString exam = Defaults->ExamLabel;
    setWindowTitle(QStringLiteral("New ") + exam);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    const TFormBuilder b(this);
    edtNumber = b.Edit(QStringLiteral("edtNumber"), 9);
    dtpDate = TFormBuilder::Named(new QDateEdit(QDate::currentDate(), this), QStringLiteral("dtpDate"));
    dtpDate->setCalendarPopup(true);
    // Routes the date box's key presses through eventFilter, which changes what Tab does there.
    dtpDate->installEventFilter(this);
    PickDatePartOnClick(dtpDate);
    edtName = b.Edit(QStringLiteral("edtName"), 250);
    edtName->setText(QStringLiteral("New ") + exam);
    edtNoOfQuestions = b.Edit(QStringLiteral("edtNoOfQuestions"), 9);
    edtNoOfValidation = b.Edit(QStringLiteral("edtNoOfValidation"), 9);
    edtValidationStart = b.Edit(QStringLiteral("edtValidationStart"), 9);
    for (QLineEdit *e : {edtNumber, edtNoOfQuestions, edtNoOfValidation, edtValidationStart})
        TNumberKeyFilter::Install(e, TNumberKeyFilter::nkInteger);
    // The zeros let untouched boxes pass the checks in btnOKClick, which reads the test-question
    // boxes even when the settings hide them.
    for (QLineEdit *e : {edtNoOfQuestions, edtNoOfValidation, edtValidationStart})
        e->setText(QStringLiteral("0"));
    edtExamWeek = b.Edit(QStringLiteral("edtExamWeek"));
    lblNumber = b.AddRow(form, QString(), edtNumber, QStringLiteral("lblNumber"));
    lblDate = b.AddRow(form, QString(), dtpDate, QStringLiteral("lblDate"));
    lblName = b.AddRow(form, QString(), edtName, QStringLiteral("lblName"));
    lblNoOfQuestions = b.AddRow(form, QString(), edtNoOfQuestions, QStringLiteral("lblNoOfQuestions"));
    lblNoOfValidation = b.AddRow(form, QString(), edtNoOfValidation, QStringLiteral("lblNoOfValidation"));
    lblValidationStart = b.AddRow(form, QString(), edtValidationStart, QStringLiteral("lblValidationStart"));
    lblExamWeek = b.AddRow(form, QString(), edtExamWeek, QStringLiteral("lblExamWeek"));
    layout->addLayout(form);
    fraButtons = new TfraButtons(this);
    layout->addWidget(fraButtons);
    disconnect(fraButtons->btnOK, &QPushButton::clicked, fraButtons, nullptr);
    connect(fraButtons->btnOK, &QPushButton::clicked, this, &TfrmExamNew::btnOKClick);
    setMinimumWidth(420);
}

bool TfrmExamNew::eventFilter(QObject *watched, QEvent *event)
{
    // Tab leaves the date box at once, as from every other box, instead of stepping through day, month and year
    // (the arrow keys do that), so that what is typed next lands in the next box.
    if (watched == dtpDate && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shift+Tab usually arrives as Key_Backtab, but a Tab with Shift held is treated as
        // backwards too. Combinations with Ctrl or Alt are passed on.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Moves the focus itself and then reports the key as handled; otherwise the date box
            // would also act on it.
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return TfrmBaseDialog::eventFilter(watched, event);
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
    // Hidden on each first showing, so the user has no way to type an examination week.
    lblExamWeek->hide();
    edtExamWeek->hide();
    for (QWidget *w : {static_cast<QWidget *>(lblNoOfValidation), static_cast<QWidget *>(edtNoOfValidation),
                       static_cast<QWidget *>(lblValidationStart), static_cast<QWidget *>(edtValidationStart)})
        w->setVisible(d.ShowTestQns());
    // OK stays off until the store has proposed a number.
    fraButtons->btnOK->setEnabled(false);
    // Replaces any number set before showing. The question count is left alone, which is why
    // MakeNewExam can fill it in beforehand.
    edtNumber->setText(QString::number(TExamStore().ProposedNumber()));
    fraButtons->btnOK->setEnabled(true);
    edtNumber->setFocus();
    edtNumber->selectAll();
}

// Each outcome either returns with the dialog open, closes it with mrCancel, or reaches the end,
// where the results are stored and mrOK is given.
void TfrmExamNew::btnOKClick()
{
    int number = 0, questions = 0, count = 0, first = 0;
    if (!ReadNumberBox(*this, edtNumber, number, 1, 2147483647) ||
        !ReadNumberBox(*this, edtNoOfQuestions, questions, 0, 32767) ||
        !ReadNumberBox(*this, edtNoOfValidation, count, 0, 32767) ||
        !ReadNumberBox(*this, edtValidationStart, first, 0, 32767))
        return;
    const int status = TExamStore().Status(number);
    // Must be tested before the general check below, which would report a deleted number as simply
    // taken.
    if (status == esDeleted) {
        const QString text =
            QStringLiteral("%1 number %2 already exists and has been deleted. Do you want to reinstate it?")
                .arg(Defaults->ExamLabel, edtNumber->text().trimmed());
        if (MessageDlg(text, mtWarning, 0, mbYes | mbNo) == mrYes) {
            // Reinstating brings back the old examination as inactive. The dialog then closes with
            // mrCancel, so MakeNewExam does not go on to create another under the same number.
            TExamStore().SetStatus(number, esInactive);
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
    // The first test question comes before the count in the arguments, the reverse of the order in
    // which the boxes are read.
    const int fit = CheckTestQuestions(*this, questions, first, count, edtNoOfValidation);
    if (fit == mrRetry)
        return;
    if (fit == mrCancel) {
        done(mrCancel);
        return;
    }
    // The results are kept only after the last check, so a refused attempt leaves nothing behind
    // in them.
    fNumber = number;
    fNoOfQuestions = questions;
    fNoOfValidation = count;
    fValidationStart = first;
    done(mrOK);
}

// Works through early returns: the examination stays in a local unique_ptr until the store has
// accepted it, so each failure on the way frees it.
TNewExamResult MakeNewExam(const TNewExamRequest &request)
{
    TNewExamResult result;
    TDefaults &d = *Defaults;
    TfrmExamNew ask(request.Owner, request.Bank);
    if (!request.Caption.isEmpty())
        ask.setWindowTitle(request.Caption);
    // A negative count means no proposal; 0 is a proposal and is shown.
    if (request.ProposedQuestions >= 0)
        ask.edtNoOfQuestions->setText(QString::number(request.ProposedQuestions));
    if (DialogService().ExecDialog(ask) != mrOK)
        return result;
    // From here on the caller can tell a cancelled first dialog from a later stop: both come back
    // without an examination, but NumberAsked differs.
    result.NumberAsked = true;
    auto exam = std::make_unique<TExam>();
    exam->SetExamNo(ask.Number());
    exam->SetName(ask.Title());
    exam->SetExamDate(ask.ExamDate());
    exam->SetNoOfQuestions(ask.NoOfQuestions());
    exam->SetNoOfTestQuestions(ask.NoOfValidation());
    exam->SetTestQuestionStart(ask.ValidationStart());
    exam->SetExamWeek(ask.ExamWeek());
    // Holds a plain pointer to the examination. Being declared after it, the dialog is destroyed
    // first and does not outlive what it points to.
    TfrmExamEdit details(request.Owner);
    details.SetExam(exam.get());
    details.SetCurrentUser(request.User);
    details.SetBank(request.Bank);
    details.SetDefaultFolder(d.DataDir);
    // These settings must be complete before the dialog runs, since its show event reads them to
    // fill the form.
    details.SetNewExam(true);
    if (DialogService().ExecDialog(details) != mrOK)
        return result;
    if (request.User)
        exam->SetCreator(request.User->Description());
    exam->SetCreateDate(Date());
    auto refuse = [&](const QString &text) {
        TMessageRequest message;
        message.Text = text;
        message.Type = mtError;
        message.Buttons = mbOK;
        message.Owner = request.Owner;
        DialogService().MessageDlg(message);
    };
    // A number taken by someone else after the dialogs' checks is refused here. The message is
    // shown and the entries are dropped, so the user has to start again.
    try {
        // The number check and the write are one step in the store.
        TExamStore().Create(*exam);
    } catch (const Exception &e) {
        refuse(e.Message());
        return result;
    } catch (const std::exception &e) {
        refuse(QString::fromUtf8(e.what()));
        return result;
    }
    // Written after the store has succeeded, so a refused examination leaves no entry. The number
    // comes from the examination and not from the first dialog, because the details dialog may
    // have changed it.
    d.Audit(QStringLiteral("%1 %2 added").arg(d.ExamLabel).arg(exam->ExamNo()), QString(), exam->ExamNo());
    // Ownership passes to the caller; the local pointer is empty afterwards, so the audit entry
    // has to come first.
    result.Exam = std::move(exam);
    return result;
}
