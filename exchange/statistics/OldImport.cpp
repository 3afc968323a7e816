/*
 * Lets the user check and correct an examination described by a statistics file before its figures
 * go into the current bank. The caller sets the file name, bank and user name before the dialog is
 * shown, because the first show reads the file and fills the controls. The parsed import stays
 * with the dialog: the grid is filled from its rows, and OK writes the grid back into them, looks
 * them up in the bank, offers a discrepancy report and runs the import. A refused file sets an
 * error flag and the dialog rejects itself.
 */
#include "exchange/statistics/OldImport.h"
#include "exchange/delivery/FCtoTHPreview.h"
#include "shell/DialogService.h"
#include "util/Exceptions.h"

#include "data/Defaults.h"
#include "document/PrintSetup.h"
#include "exchange/statistics/ImportReport.h"
#include "model/Bank.h"
#include "shell/BaseForm.h"
#include "shell/DigitsDelegate.h"
#include "shell/FormBuilder.h"
#include "shell/MainFormIntf.h"
#include "shell/OvdButtons.h"
#include "shell/QtPrompts.h"
#include "shell/UIHelpers.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

// Does nothing without a main window, so the dialog can run on its own; the import's prompts are
// handed this same function for their progress text.
void Status(const QString &text)
{
    if (MainFormIntf)
        MainFormIntf->SetStatus(text);
}

} // namespace

// Captions that depend on the configured labels are left empty or provisional here and set in
// FormShow.
TfrmOldImport::TfrmOldImport(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmOldImport"));
    setWindowTitle(QStringLiteral("Define Examination"));
    setFixedWidth(517);
    const TFormBuilder form(this);
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    lblDescription = form.Label(QStringLiteral("lblDescription"));
    edtDescription = build.Edit(QStringLiteral("edtDescription"));
    lblNumber = form.Label(QStringLiteral("lblNumber"));
    edtNumber = build.Edit(QStringLiteral("edtNumber"));
    // Nine digits at most keep a typed number below the int limit (999999999 against 2147483647).
    // An empty field passes the pattern and is caught on OK, where it converts to 0.
    edtNumber->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edtNumber));
    lblDate = form.Label(QStringLiteral("lblDate"), QStringLiteral("Date"));
    dtpDate = build.Make<QDateEdit>(QStringLiteral("dtpDate"));
    dtpDate->setDisplayFormat(QStringLiteral("d MMMM yyyy"));
    dtpDate->setCalendarPopup(true);
    dtpDate->setMinimumDate(QDate(1950, 1, 1));
    PickDatePartOnClick(dtpDate);
    lblBank = form.Label(QStringLiteral("lblBank"), QStringLiteral("Bank"));
    cbxBanks = build.Combo(QStringLiteral("cbxBanks"));
    // The bank is shown for information and cannot be changed here; the OK handler has to disable
    // the list again after it re-enables the form.
    cbxBanks->setEnabled(false);
    lblQuestions = form.Label(QStringLiteral("lblQuestions"));
    sgdQuestions = build.Make<QTableWidget>(QStringLiteral("sgdQuestions"));
    sgdQuestions->setColumnCount(2);
    sgdQuestions->setColumnWidth(0, 100);
    sgdQuestions->setColumnWidth(1, 100);
    sgdQuestions->verticalHeader()->setDefaultSectionSize(20);
    sgdQuestions->verticalHeader()->hide();
    sgdQuestions->setItemDelegate(new TDigitsDelegate(sgdQuestions));
    grid->addWidget(lblDescription, 0, 0);
    grid->addWidget(edtDescription, 0, 1);
    grid->addWidget(lblNumber, 1, 0);
    grid->addWidget(edtNumber, 1, 1);
    grid->addWidget(lblDate, 2, 0);
    grid->addWidget(dtpDate, 2, 1);
    grid->addWidget(lblBank, 3, 0);
    grid->addWidget(cbxBanks, 3, 1);
    grid->addWidget(lblQuestions, 4, 0, Qt::AlignTop);
    grid->addWidget(sgdQuestions, 4, 1);
    layout->addLayout(grid);
    fraButtons = new TfraButtons(this);
    layout->addWidget(fraButtons);
    // The button frame's own reaction to OK is removed first, so that a click cannot close the
    // dialog before the checks and the import have run.
    disconnect(fraButtons->btnOK, &QPushButton::clicked, fraButtons, nullptr);
    connect(fraButtons->btnOK, &QPushButton::clicked, this, &TfrmOldImport::fraButtonsbtnOKClick);
    edtDescription->setFocus();
}

// Members go in reverse order of declaration, so the import is destroyed before the file it was
// constructed on.
TfrmOldImport::~TfrmOldImport() = default;

// Shows that come from the window system, such as a restore after minimising, and repeated shows
// must not read the file again and overwrite the user's corrections.
void TfrmOldImport::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    if (event->spontaneous() || fShown)
        return;
    // Set before FormShow, which can open modal dialogs; their event loops could otherwise deliver
    // another show and start a second read.
    fShown = true;
    FormShow();
}

// On a screen 1920 wide the centre is at 959, so the dialog, 517 wide, goes to x = 959 - 258 = 701
// and keeps its y.
void TfrmOldImport::resizeEvent(QResizeEvent *event)
{
    TfrmBaseDialog::resizeEvent(event);
    // Kept centred across the screen whatever its height.
    if (QScreen *s = screen(); s && isVisible())
        move(s->availableGeometry().center().x() - width() / 2, y());
}

// Captions first, then the file, then the controls from what was read. Failures inside the try
// block end in fImportError instead of leaving this method as exceptions of the two import kinds.
void TfrmOldImport::FormShow()
{
    const TDefaults &d = *Defaults;
    setWindowTitle(QStringLiteral("Define ") + d.ExamLabel);
    lblDescription->setText(d.ExamLabel + QStringLiteral(" Description"));
    lblNumber->setText(d.ExamLabel + QStringLiteral(" Number"));
    lblQuestions->setText(d.QuestionLabel + QStringLiteral(" Numbers"));
    // The window's layout was made for its show before these captions came, with the label column as narrow as
    // "Date" and "Bank"; made again now, its first frame shows them whole instead of cut until a later event.
    layout()->activate();
    cbxBanks->clear();
    // Without a bank the list stays empty, and OK returns without doing anything.
    if (fCurrentBank)
        cbxBanks->addItem(fCurrentBank->Name());
    fImportError = false;
    fImportFile.setFileName(fFileName);
    try {
        if (!fImportFile.open(QIODevice::ReadOnly))
            throw EImportError(QStringLiteral("Cannot open %1: %2").arg(fFileName, fImportFile.errorString()));
        // Shift held: the file is shown in the exchange-file viewer before it is read, and read only after OK.
        bool viewed = true;
        if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) {
            TfrmFCtoTHPreview viewer(this);
            viewer.LoadFromStream(fImportFile);
            viewed = DialogService().ExecDialog(viewer) == mrOK;
            // The viewer was given the same open file, so it is put back to its start before the
            // import reads it.
            fImportFile.seek(0);
        }
        if (viewed) {
            fImport = std::make_unique<TDefinedExamImport>(fImportFile);
            fImport->ReadFile();
        } else {
            // Leaving the viewer without OK counts as a refusal, but no message is shown since the
            // user chose it.
            fImportError = true;
        }
    } catch (const EStatsReadError &e) {
        fImportError = true;
        ShowErrorDialog(StatsReadErrorText(e.Position()) + QStringLiteral("\n\n") + e.Message(), &e, 0);
    } catch (const EImportError &e) {
        fImportError = true;
        MessageDlg(QStringLiteral("An error occurred during import: \n\n") + e.Message(), mtError, 0, mbOK);
    }
    if (fImportError) {
        // Closed once the message has been seen, as the timer of the dialog always did.
        QTimer::singleShot(0, this, [this] { reject(); });
        // The queued reject runs only once control is back in the event loop; until then there is
        // no examination to accept.
        fraButtons->btnOK->setEnabled(false);
        return;
    }
    const TTLHVExportExam &exam = fImport->ExamRecord();
    edtNumber->setText(QString::number(exam.TestNo));
    TDateTime date = 0;
    // A date the file does not give in usable form is replaced by today's, which the user can
    // correct.
    dtpDate->setDate(fImport->FileDate(date) ? DateTimeToQDateTime(date).date() : QDate::currentDate());
    edtDescription->setText(exam.TestName);
    FillGrid();
    // A file without questions can be looked at but not imported.
    fraButtons->btnOK->setEnabled(!fImport->Rows().empty());
}

// Grid row r stands for entry r of the import's rows, and ReadGrid relies on that order. A bank
// number of 0 means none and is shown as an empty cell.
void TfrmOldImport::FillGrid()
{
    const TDefaults &d = *Defaults;
    const auto &rows = fImport->Rows();
    sgdQuestions->setRowCount(int(rows.size()));
    sgdQuestions->setHorizontalHeaderLabels({d.ExamLabel, d.BankLabel});
    for (int r = 0; r < int(rows.size()); ++r) {
        sgdQuestions->setItem(r, 0, new QTableWidgetItem(QString::number(rows[size_t(r)].ExamQnNo)));
        sgdQuestions->setItem(
            r, 1,
            new QTableWidgetItem(rows[size_t(r)].BankQnNo ? QString::number(rows[size_t(r)].BankQnNo) : QString()));
    }
}

// Copies the corrected numbers back into the import's rows and stops at the first examination
// number that is not an integer. Rows before it are already updated, which does no harm because
// the next OK copies them again. An empty bank cell becomes 0, the reverse of FillGrid.
bool TfrmOldImport::ReadGrid()
{
    auto &rows = fImport->Rows();
    for (int r = 0; r < int(rows.size()); ++r) {
        bool ok = false;
        const QTableWidgetItem *exam = sgdQuestions->item(r, 0);
        const int examQnNo = exam ? exam->text().trimmed().toInt(&ok) : 0;
        if (!ok) {
            MessageDlg(QStringLiteral("'%1' is not a valid integer value").arg(exam ? exam->text() : QString()),
                       mtError, 0, mbOK);
            return false;
        }
        const QTableWidgetItem *bank = sgdQuestions->item(r, 1);
        rows[size_t(r)].ExamQnNo = examQnNo;
        rows[size_t(r)].BankQnNo = bank ? bank->text().trimmed().toInt() : 0;
    }
    return true;
}

// Each early return leaves the dialog open with the user's entries; only an import that finishes
// without an exception reaches accept.
void TfrmOldImport::fraButtonsbtnOKClick()
{
    if (!fImport || !fCurrentBank)
        return;
    const TDefaults &d = *Defaults;
    const int number = edtNumber->text().trimmed().toInt();
    if (number < 1) {
        MessageDlg(d.ExamLabel + QStringLiteral(" Number is required, so that the statistics of this sitting can be "
                                                "told from those of another."),
                   mtWarning, 0, mbOK);
        edtNumber->setFocus();
        return;
    }
    Status(QStringLiteral("Checking Import File"));
    // Read before the controls are disabled, so a bad cell can be corrected at once.
    if (!ReadGrid())
        return;
    EnableControls(this, false);
    // Its destructor restores the form on every way out below, exceptions included, and then
    // disables the bank list again.
    struct TEnableAgain {
        TfrmOldImport *Form;
        ~TEnableAgain()
        {
            EnableControls(Form, true);
            Form->cbxBanks->setEnabled(false);
        }
    } enableAgain{this};
    bool found = false;
    try {
        found = fImport->LookUpBankQuestions(fCurrentBank->FileName(), fCurrentBank->Name());
    } catch (const EDatabaseError &e) {
        // Questions that could not be looked up are not missing: there is nothing to import anyway.
        Status(QStringLiteral("Import Failed"));
        MessageDlg(e.Message() + QStringLiteral("\nNothing was imported."), mtError, 0, mbOK);
        return;
    }
    // The check stands on the left so that it runs even when the lookup found something missing;
    // the other order would skip it.
    const bool agree = fImport->CheckDefinedQuestions() && found;
    if (!agree) {
        if (MessageDlg(QStringLiteral("Discrepancies Found. Print Report?"), mtError, 0, mbYes | mbNo) == mrYes) {
            TReportSystem report;
            SetUpDefinedImportReport(report, fImport->ReportRows(), fFileName);
            ShowPrintSetup(&report, d.ExportFolder() + QStringLiteral("Import Discrepancies.pdf"), ftPDF, this);
        }
        // Asked whether or not the report was printed. Any answer but Yes returns to the dialog,
        // where the numbers can still be corrected.
        if (MessageDlg(QStringLiteral("Discrepancies Found. Import Statistics Anyway?"), mtError, 0, mbYes | mbNo) !=
            mrYes) {
            Status(QStringLiteral("Import Cancelled"));
            return;
        }
    }
    TQtPrompts prompts(this);
    prompts.Status = Status;
    prompts.ToAllCaption = d.ExamLabel + QStringLiteral(" Statistics Already Imported");
    prompts.ToAllHelp = QStringLiteral("IMPORTSTATS");
    try {
        // The date is passed as midnight of the chosen day, since an invalid QTime with a valid
        // date gives the start of the day.
        const TStatsImportOutcome outcome =
            fImport->Import(number, edtDescription->text(), QDateTimeToDateTime(QDateTime(dtpDate->date(), QTime())),
                            prompts, fUserName);
        // Questions passed over do not undo the import: the user is warned and the dialog still
        // closes as accepted.
        const QString passedOver = outcome.Report();
        if (!passedOver.isEmpty())
            MessageDlg(outcome.StatusText() + QStringLiteral("\n\n") + passedOver, mtWarning, 0, mbOK);
    } catch (const std::exception &e) {
        Status(QStringLiteral("Import Failed"));
        ShowErrorDialog(QStringLiteral("The statistics could not be imported; nothing was saved."), &e, 0);
        return;
    }
    accept();
}
