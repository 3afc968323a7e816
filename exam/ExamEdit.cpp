/*
 * Shows one examination on a form and writes the entries back into the same TExam, which belongs
 * to the caller. The caller sets the examination, the user and the new-or-existing flag before
 * showing; the show event then runs ShowExam, which settles the rights, the lists, the captions
 * and the values. OK reads and checks the number boxes into locals, asks the store about a new or
 * changed number, and after that changes the examination. fEditable, worked out on showing,
 * governs both which boxes are enabled and whether OK does anything.
 */
#include "exam/ExamEdit.h"

#include "bankui/NumberKeyFilter.h"
#include "data/Defaults.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "exam/ExamChildLogic.h"
#include "exam/ExamFields.h"
#include "exam/ExamSummary.h"
#include "model/exam/Exam.h"
#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"
#include "shell/UIHelpers.h"
#include "util/StringList.h"
#include "util/StringUtils.h"
#include "util/SysUtils.h"
#include "util/TLHVDefs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace
{
// The filter is chosen here, but the range of the whole-number boxes is checked by ReadNumberBox
// in btnOKClick, where the pass mark has its own parsing.
QLineEdit *NumberBox(QWidget *owner, const char *name, TNumberKeyFilter::TKind kind = TNumberKeyFilter::nkInteger)
{
    QLineEdit *edit = TFormBuilder(owner).Edit(QLatin1String(name), 12);
    TNumberKeyFilter::Install(edit, kind);
    return edit;
}
QString HistoryDate(TDateTime value)
{
    return FormatDateTime(QStringLiteral("d mmm yyyy"), value);
}
// Two places in the user's locale, as the box is read back; an unset pass mark shows an empty box.
QString PassmarkText(float value)
{
    // The mark is a float, so 66.7 is really about 66.699997; rounding to two places hides that.
    return FormatFloatText(2, QString(), true, FormatSettingsFromLocale(QLocale()), double(value));
}
} // namespace

// Creates widgets and layout without examination data: list entries, values and the captions built
// from the settings' labels wait for ShowExam.
TfrmExamEdit::TfrmExamEdit(QWidget *owner) : TfrmBaseDialog(owner)
{
    setObjectName(QStringLiteral("frmExamEdit"));
    auto *layout = new QVBoxLayout(this);
    pgcExam = TFormBuilder(this).Make<QTabWidget>(QStringLiteral("pgcExam"));
    tabDescription = TFormBuilder(pgcExam).Make<QWidget>(QStringLiteral("tabDescription"));
    tabDelivery = TFormBuilder(pgcExam).Make<QWidget>(QStringLiteral("tabDelivery"));
    pgcExam->addTab(tabDescription, QStringLiteral("Description"));
    layout->addWidget(pgcExam, 1);

    auto *grid = new QGridLayout(tabDescription);
    const TFormBuilder description(tabDescription);
    int row = 0;
    // Places a label and its field on the current row; column 0 starts at grid column 0, column 1
    // at grid column 2. The row is captured by reference, so both pairs of a line must be placed
    // before it is increased.
    auto pair = [&](QLabel *&label, const char *labelName, QWidget *field, int column) {
        label =
            description.AddRow(grid, row, QString(), field, QLatin1String(labelName), TFormBuilder::bdNone, column * 2);
    };
    // The captions of these labels are settled in this constructor, so ShowExam needs no pointer
    // to them.
    QLabel *lblName = nullptr, *lblDate = nullptr, *lblSeparator = nullptr, *lblItemSeparator = nullptr,
           *lblPassmark = nullptr, *lblStatus = nullptr;
    edtNumber = NumberBox(tabDescription, "edtNumber");
    dtpDate = description.Make<QDateEdit>(QStringLiteral("dtpDate"));
    dtpDate->setCalendarPopup(true);
    PickDatePartOnClick(dtpDate);
    pair(lblNumber, "lblNumber", edtNumber, 0);
    pair(lblDate, "lblDate", dtpDate, 1);
    lblDate->setText(QStringLiteral("Date"));
    ++row;
    edtName = description.Edit(QStringLiteral("edtName"), 250);
    lblName = description.Label(QStringLiteral("lblName"), QStringLiteral("Name"));
    grid->addWidget(lblName, row, 0);
    grid->addWidget(edtName, row, 1, 1, 3);
    ++row;
    edtFirstQn = NumberBox(tabDescription, "edtFirstQn");
    edtNoOfQuestions = NumberBox(tabDescription, "edtNoOfQuestions");
    pair(lblFirstQn, "lblFirstQn", edtFirstQn, 0);
    pair(lblNoOfQuestions, "lblNoOfQuestions", edtNoOfQuestions, 1);
    ++row;
    cbxStyle = description.Combo(QStringLiteral("cbxStyle"));
    cbxStatus = description.Combo(QStringLiteral("cbxStatus"));
    pair(lblStyle, "lblStyle", cbxStyle, 0);
    pair(lblStatus, "lblStatus", cbxStatus, 1);
    lblStatus->setText(QStringLiteral("Status"));
    ++row;
    edtNoOfValidation = NumberBox(tabDescription, "edtNoOfValidation");
    edtValidationStart = NumberBox(tabDescription, "edtValidationStart");
    pair(lblNoOfValidation, "lblNoOfValidation", edtNoOfValidation, 0);
    pair(lblValidationStart, "lblValidationStart", edtValidationStart, 1);
    ++row;
    cbxQnNumbering = description.Combo(QStringLiteral("cbxQnNumbering"));
    edtQnSeparator = description.Make<QLineEdit>(QStringLiteral("edtQnSeparator"));
    edtQnSeparator->setMaxLength(10);
    pair(lblQnNumbering, "lblQnNumbering", cbxQnNumbering, 0);
    pair(lblSeparator, "lblQnSeparator", edtQnSeparator, 1);
    lblSeparator->setText(QStringLiteral("Separator"));
    ++row;
    cbxItemNumbering = description.Combo(QStringLiteral("cbxItemNumbering"));
    // Each box is as wide as its longest entry ("Single Correct Answer", "Roman (iii...)").
    for (QComboBox *box : {cbxStyle, cbxStatus, cbxQnNumbering, cbxItemNumbering})
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    edtItemSeparator = description.Make<QLineEdit>(QStringLiteral("edtItemSeparator"));
    edtItemSeparator->setMaxLength(10);
    pair(lblItemNumbering, "lblItemNumbering", cbxItemNumbering, 0);
    pair(lblItemSeparator, "lblItemSeparator", edtItemSeparator, 1);
    lblItemSeparator->setText(QStringLiteral("Separator"));
    ++row;
    edtExamDuration = NumberBox(tabDescription, "edtExamDuration");
    edtQnDuration = NumberBox(tabDescription, "edtQnDuration");
    pair(lblExamDuration, "lblExamDuration", edtExamDuration, 0);
    pair(lblQnDuration, "lblQnDuration", edtQnDuration, 1);
    ++row;
    edtPassmark = NumberBox(tabDescription, "edtPassmark", TNumberKeyFilter::nkFloat);
    btnAngoff = description.Make<QPushButton>(QStringLiteral("btnAngoff"));
    btnAngoff->setText(QStringLiteral("Calculate An&goff"));
    btnAngoff->setToolTip(QStringLiteral("Calculates Angoff Score"));
    pair(lblPassmark, "lblPassmark", edtPassmark, 0);
    lblPassmark->setText(QStringLiteral("Pass Mark"));
    grid->addWidget(btnAngoff, row, 3);
    ++row;
    edtFolder = description.Make<QLineEdit>(QStringLiteral("edtFolder"));
    pair(lblFolder, "lblFolder", edtFolder, 0);
    lblFolder->setText(QStringLiteral("Folder"));
    ++row;
    auto *lblDescription = description.Make<QLabel>(QStringLiteral("lblDescription"));
    lblDescription->setText(QStringLiteral("Description"));
    memDescription = description.Make<QPlainTextEdit>(QStringLiteral("memDescription"));
    grid->addWidget(lblDescription, row, 0, Qt::AlignTop);
    grid->addWidget(memDescription, row, 1, 1, 3);
    ++row;
    auto *lblRubric = description.Make<QLabel>(QStringLiteral("lblRubric"));
    lblRubric->setText(QStringLiteral("Instructions"));
    memRubric = description.Make<QPlainTextEdit>(QStringLiteral("memRubric"));
    grid->addWidget(lblRubric, row, 0, Qt::AlignTop);
    grid->addWidget(memRubric, row, 1, 1, 3);
    ++row;
    lblHistory = description.Make<QLabel>(QStringLiteral("lblHistory"));
    grid->addWidget(lblHistory, row, 0, 1, 4);

    fraButtons = new TfraButtons(this);
    layout->addWidget(fraButtons);
    // Drops the button frame's own handling of OK, so that a click runs btnOKClick, which may
    // refuse to close the dialog.
    disconnect(fraButtons->btnOK, &QPushButton::clicked, fraButtons, nullptr);
    connect(fraButtons->btnOK, &QPushButton::clicked, this, &TfrmExamEdit::btnOKClick);
    connect(btnAngoff, &QPushButton::clicked, this, &TfrmExamEdit::CalculateAngoff);
    resize(640, 560);
}

void TfrmExamEdit::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored; filling the boxes again would throw away what was typed.
    if (!event->spontaneous())
        ShowExam();
}

// The order matters: rights, then lists, then values, because a row can be selected only once its
// list has entries. The lists are cleared first, so a second show does not double them.
void TfrmExamEdit::ShowExam()
{
    if (!fExam)
        return;
    const TDefaults &d = *Defaults;
    const QString exam = d.ExamLabel, qn = d.QuestionLabel;
    // The second numbering caption uses QuestLabel; if that is the same word as QuestionLabel,
    // both captions would read alike, so ItemLabel takes its place.
    const QString item = d.QuestionLabel != d.QuestLabel ? d.QuestLabel : d.ItemLabel;
    const TUserPrivs *may = fCurrentUser ? &fCurrentUser->Privileges() : nullptr;
    edtPassmark->clear();
    // This page is a child of the tab widget but was not added as a tab, so nothing else keeps it
    // out of sight.
    tabDelivery->hide();
    // Without a user there are no privileges and the form is read-only; the null test must stay in
    // front of the privilege.
    fEditable = may && may->CanModifyExam && !fExam->InUse();
    SetAskBeforeClose(fEditable && d.AskBeforeClose);
    // Covers every descendant of the page except labels, which stay readable in a read-only form.
    // The narrower rules for the number, the status and the Angoff button must come after this
    // loop, or it would undo them.
    for (QWidget *w : tabDescription->findChildren<QWidget *>())
        if (!qobject_cast<QLabel *>(w))
            w->setEnabled(fEditable);
    // Renumbering an existing examination takes the right to create as well as the right to
    // change.
    edtNumber->setEnabled(fEditable && (fNewExam || (may && may->CanCreateExam)));
    // Folders belonged to the file-based back end; the database keeps everything.
    lblFolder->hide();
    edtFolder->hide();
    cbxStatus->clear();
    // The list starts at esInactive, so a row is one less than its status. Filling subtracts the
    // one and btnOKClick adds it back; a change of the first entry has to be made in all three
    // places.
    for (int s = esInactive; s <= esDeleted; ++s)
        cbxStatus->addItem(ExamStatusNames[s]);
    // The status is shown but cannot be picked here, whatever the user's rights.
    cbxStatus->setEnabled(false);
    TStringList styles;
    FillQuestionStyles(styles, false);
    cbxStyle->clear();
    // The style travels as item data, so neither filling nor saving depends on the order of this
    // list.
    for (int i = 0; i < styles.Count(); ++i)
        cbxStyle->addItem(styles[i], int(QuestionStyleFromList(styles, i)));
    for (QComboBox *box : {cbxQnNumbering, cbxItemNumbering}) {
        box->clear();
        // Here the row number itself serves as the TNumberStyle, so the entries must keep the
        // order of the enumeration, starting with nsNone.
        for (int s = nsNone; s <= nsRomanUpper; ++s)
            box->addItem(NumberStyleNames[s]);
    }
    // The entries come while the dialog is shown, after its size was settled on empty boxes; a box's width for
    // its entries is held as its minimum, so the dialog widens for them whatever the font and the captions.
    for (QComboBox *box : {cbxStyle, cbxStatus, cbxQnNumbering, cbxItemNumbering})
        box->setMinimumWidth(box->sizeHint().width());
    setWindowTitle(QStringLiteral("Edit ") + exam);
    lblNumber->setText(exam + QStringLiteral(" Number"));
    lblFirstQn->setText(QStringLiteral("First ") + qn + QStringLiteral(" Number"));
    lblNoOfQuestions->setText(QStringLiteral("No. of ") + qn + QStringLiteral("s"));
    lblStyle->setText(exam + QStringLiteral(" Style"));
    lblNoOfValidation->setText(TestQuestionsCaption());
    lblValidationStart->setText(FirstTestQuestionCaption());
    lblQnNumbering->setText(qn + QStringLiteral(" Number Style"));
    lblItemNumbering->setText(item + QStringLiteral(" Number Style"));
    lblExamDuration->setText(exam + QStringLiteral(" Duration"));
    lblQnDuration->setText(qn + QStringLiteral(" Duration"));
    // Hidden boxes still take part: they are filled below, and OK checks and stores them like the
    // others.
    for (QWidget *w : {static_cast<QWidget *>(lblNoOfValidation), static_cast<QWidget *>(edtNoOfValidation),
                       static_cast<QWidget *>(lblValidationStart), static_cast<QWidget *>(edtValidationStart)})
        w->setVisible(d.ShowTestQns());

    TExam &e = *fExam;
    // An examination without a pass mark shows an empty box.
    edtPassmark->setText(PassmarkText(e.Passmark()));
    edtNumber->setText(QString::number(e.ExamNo()));
    edtName->setText(e.Name());
    // A date of zero or less counts as unset and is shown as today, which OK then stores.
    dtpDate->setDate(e.ExamDate() > 0 ? DateTimeToQDateTime(e.ExamDate()).date() : QDate::currentDate());
    // A new examination gets a single day, from 0 to 0.9999; as a fraction of a day that is about
    // 23:59:51. These values enter the examination during filling, before any OK.
    if (fNewExam) {
        e.SetLastDate(e.ExamDate());
        e.SetFirstTime(0);
        e.SetLastTime(0.9999);
    }
    memDescription->setPlainText(e.Description());
    memRubric->setPlainText(e.Rubric());
    // Has to come before the audit-file step below, which builds its path from this folder. The
    // folder, too, is stored on showing and not on OK.
    if (fNewExam || e.Directory().isEmpty())
        e.SetDirectory(fDefaultFolder);
    edtFolder->setText(e.Directory());
    // The fallback is 1 because OK refuses a first number below that.
    edtFirstQn->setText(QString::number(fNewExam || e.StartQn() <= 0 ? 1 : e.StartQn()));
    // A stored count above zero wins: a new examination prepared with 40 questions shows 40.
    // Otherwise a new one shows 0 and an existing one shows NoOfQuestions().
    edtNoOfQuestions->setText(
        QString::number(e.StoredNoOfQuestions() > 0 ? e.StoredNoOfQuestions() : (fNewExam ? 0 : e.NoOfQuestions())));
    // esNone has no row of its own and is shown as esInactive, which OK then stores.
    const int status = fNewExam || e.Status() == esNone ? esInactive : e.Status();
    cbxStatus->setCurrentIndex(status - 1);
    // findData gives -1 for a style missing from the list; max turns that into the first row, so
    // the box still has a style for OK to read.
    cbxStyle->setCurrentIndex(std::max(0, cbxStyle->findData(int(e.Style()))));
    edtExamDuration->setText(QString::number(e.ExamDuration()));
    edtQnDuration->setText(QString::number(e.QuestionDuration()));
    cbxQnNumbering->setCurrentIndex(int(e.QnNumbering()));
    edtQnSeparator->setText(e.QnSeparator());
    cbxItemNumbering->setCurrentIndex(int(e.ItemNumbering()));
    edtItemSeparator->setText(e.ItemSeparator());
    edtNoOfValidation->setText(QString::number(fNewExam ? e.StoredNoOfTestQuestions() : e.NoOfTestQuestions()));
    edtValidationStart->setText(QString::number(e.TestQuestionStart()));
    // An audit file is never made from an empty folder: that would be the root of the disk.
    if (e.Audit() && (fNewExam || e.AuditFile().isEmpty()) && !e.Directory().isEmpty())
        e.SetAuditFile(e.Directory() + QStringLiteral("audit.log"));
    lblHistory->setVisible(!fNewExam);
    if (!fNewExam)
        lblHistory->setText(exam + QStringLiteral(" created by ") + e.Creator() + QStringLiteral(" on ") +
                            HistoryDate(e.CreateDate()) + QStringLiteral("\nLast changed by ") + e.Changer() +
                            QStringLiteral(" on ") + HistoryDate(e.ChangeDate()));
    btnAngoff->setEnabled(fEditable && !fNewExam);
    fraButtons->btnOK->setEnabled(fEditable);
    edtName->setFocus();
}

// Tests for a new examination itself, because it is public and can be called without the button
// that ShowExam disables.
void TfrmExamEdit::CalculateAngoff()
{
    if (!fExam || fNewExam)
        return;
    TExamSummary summary(fExam);
    // The question is asked when there are test questions to leave out; any answer but Yes keeps
    // them in the calculation.
    if (fExam->NoOfTestQuestions() > 0) {
        TMessageRequest request;
        request.Text = QStringLiteral("Ignore Marker Questions?");
        request.Title = QStringLiteral("Calculate Angoff Score");
        request.Type = mtConfirmation;
        request.Buttons = mbYes | mbNo;
        request.Owner = this;
        summary.SetIgnoreTestQn(DialogService().MessageDlg(request) == mrYes);
    }
    // A false result leaves the box as it was. The score is put there as text and reaches the
    // examination when OK reads the box.
    if (summary.Calculate(false))
        edtPassmark->setText(PassmarkText(summary.Angoff()));
}

// Everything that can refuse comes first and works on locals; the setters follow. A refusal
// therefore leaves the examination unchanged, and a new check belongs above the first setter.
void TfrmExamEdit::btnOKClick()
{
    // ShowExam returns early without an examination and does not touch the OK button, so the null
    // test is needed here as well.
    if (!fExam || !fEditable)
        return;
    TExam &e = *fExam;
    int number = 0, firstQn = 0, questions = 0, tests = 0, testStart = 0, examDuration = 0, qnDuration = 0;
    // The chain stops at the first box that fails, so one error is shown at a time.
    if (!ReadNumberBox(*this, edtNumber, number, 1, 2147483647) ||
        !ReadNumberBox(*this, edtFirstQn, firstQn, 1, 9999) ||
        !ReadNumberBox(*this, edtNoOfQuestions, questions, 0, 32767) ||
        !ReadNumberBox(*this, edtNoOfValidation, tests, 0, 32767) ||
        !ReadNumberBox(*this, edtValidationStart, testStart, 0, 32767) ||
        !ReadNumberBox(*this, edtExamDuration, examDuration, 0, 2147483647) ||
        !ReadNumberBox(*this, edtQnDuration, qnDuration, 0, 2147483647))
        return;
    // An existing examination that keeps its number would collide with itself, so 12 left as 12 is
    // not looked up. A new one already carries the number from the first dialog and is looked up
    // regardless. Any status but esNone counts as taken, including esDeleted.
    if ((fNewExam || number != e.ExamNo()) && TExamStore().Status(number) != esNone) {
        if (!AskRetryTakenNumber(*this, edtNumber, mtWarning))
            done(mrCancel);
        return;
    }
    // Needs all three numbers, so it follows the reading. Retry keeps the dialog open with the
    // entries intact; Cancel closes it without saving.
    const int fit = CheckTestQuestions(*this, questions, testStart, tests, edtNoOfValidation);
    if (fit == mrRetry)
        return;
    if (fit == mrCancel) {
        done(mrCancel);
        return;
    }
    e.SetExamNo(number);
    e.SetName(edtName->text().trimmed());
    e.SetExamDate(QDateTimeToDateTime(dtpDate->date().startOfDay()));
    // Repeats the copy made on showing, since the date may have been changed in between. An
    // existing examination keeps its last date.
    if (fNewExam)
        e.SetLastDate(e.ExamDate());
    e.SetDescription(memDescription->toPlainText());
    e.SetRubric(memRubric->toPlainText());
    e.SetStartQn(firstQn);
    e.SetStatus(TExamStatus(cbxStatus->currentIndex() + 1));
    e.SetExamDuration(examDuration);
    e.SetQuestionDuration(qnDuration);
    e.SetQnNumbering(TNumberStyle(cbxQnNumbering->currentIndex()));
    e.SetQnSeparator(edtQnSeparator->text());
    e.SetItemNumbering(TNumberStyle(cbxItemNumbering->currentIndex()));
    e.SetItemSeparator(edtItemSeparator->text());
    e.SetNoOfQuestions(questions);
    e.SetNoOfTestQuestions(tests);
    e.SetTestQuestionStart(testStart);
    e.SetStyle(TQuestionStyle(cbxStyle->currentData().toInt()));
    // A pass mark that is not a number keeps the one the examination had.
    bool ok = false;
    // The user's locale is tried first, so "62,5" is read as 62.5 where the comma is the decimal
    // sign; text it rejects gets a second try with a decimal point.
    QString passmark = edtPassmark->text().trimmed();
    double value = QLocale().toDouble(passmark, &ok);
    if (!ok)
        value = passmark.toDouble(&ok);
    // Text such as "inf" or "nan" can parse as a number, so success alone is not enough.
    if (ok && std::isfinite(value))
        e.SetPassmark(float(value));
    if (fCurrentUser)
        e.SetChanger(fCurrentUser->Description());
    e.SetChangeDate(Date());
    done(mrOK);
}
