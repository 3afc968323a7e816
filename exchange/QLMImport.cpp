/*
 * Lets the user pick an import source and then runs the Word, Excel or QTI import into the current
 * bank and category. ImportQuestionsInto drives it from the questions view: it passes in user,
 * bank and category, shows the dialog, saves the chosen method and calls the matching import after
 * the dialog has closed. Each import asks for its files through AskForFiles, lets its own importer
 * do the work, notes the last question for the view and sends its outcome through Report. The OK
 * button itself imports nothing.
 */
#include "exchange/QLMImport.h"

#include "bankui/CategoryChild.h"
#include "bankui/QuestionChild.h"
#include "data/Defaults.h"
#include "data/User.h"
#include "exchange/ImportSupport.h"
#include "exchange/office/ExcelImportForm.h"
#include "exchange/office/WordImport.h"
#include "exchange/qti/Importer.h"
#include "model/Bank.h"
#include "shell/Errors.h"
#include "shell/FileDialog.h"
#include "shell/FormBuilder.h"
#include "shell/MainFormIntf.h"
#include "shell/Options.h"
#include "shell/OvdButtons.h"
#include "shell/PleaseWait.h"
#include "shell/QtPrompts.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{

} // namespace

TfrmQLMImport::TfrmQLMImport(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmQLMImport"));
    setWindowTitle(QStringLiteral("Import Questions"));
    auto *box = new QVBoxLayout(this);
    gbImport = build.Group(QStringLiteral("gbImport"), QStringLiteral("Import Questions"));
    auto *sources = new QVBoxLayout(gbImport);
    const TFormBuilder inImport(gbImport);
    // Makes a source button that refreshes the Configure button whenever its tick changes.
    // OptionChanged uses rbQTI and btnQTIOptions, so no button may be ticked before both exist.
    const auto radio = [&](const char *name, const QString &caption) {
        QRadioButton *button = TFormBuilder::Add(sources, inImport.Radio(QString::fromLatin1(name), caption));
        connect(button, &QRadioButton::toggled, this, [this] { OptionChanged(); });
        return button;
    };
    rbWord = radio("rbWord", QStringLiteral("from Microsoft Word"));
    rbExcel = radio("rbExcel", QStringLiteral("from Microsoft Excel"));
    // The QTI source shares its row with the Configure button, so it is built by hand and not
    // through the helper above, and needs its own connection to OptionChanged.
    auto *qtiRow = new QHBoxLayout;
    rbQTI =
        inImport.Radio(QStringLiteral("rbQTI"), QStringLiteral("from Question and Test Interoperability (QTI) File"));
    connect(rbQTI, &QRadioButton::toggled, this, [this] { OptionChanged(); });
    qtiRow->addWidget(rbQTI, 1);
    btnQTIOptions = TFormBuilder(gbImport).Button(QStringLiteral("btnQTIOptions"), QStringLiteral("Configure"),
                                                  TFormBuilder::adOnFocus);
    connect(btnQTIOptions, &QPushButton::clicked, this, [this] { btnQTIOptionsClick(); });
    qtiRow->addWidget(btnQTIOptions);
    sources->addLayout(qtiRow);
    box->addWidget(gbImport);
    box->addStretch();
    fraButtons = build.Make<TfraButtons>(QStringLiteral("fraButtons"));
    box->addWidget(fraButtons);
    // OK runs this dialog's own step before the dialog closes.
    fraButtons->btnOK->disconnect();
    // The step ends the dialog itself through done(mrOK), which is why the button's earlier
    // connections are removed first: one that closed the dialog would compete with it.
    connect(fraButtons->btnOK, &QPushButton::clicked, this, [this] { fraButtonsbtnOKClick(); });
}

TfrmQLMImport::~TfrmQLMImport() = default;

void TfrmQLMImport::showEvent(QShowEvent *event)
{
    // The captions are set at each show because the question label comes from the settings. The
    // constructor's texts are placeholders until then; with the label "Question" the title reads
    // "Import Questions".
    const QString caption = QStringLiteral("Import ") + ImportQuestionLabel() + QStringLiteral("s");
    setWindowTitle(caption);
    gbImport->setTitle(caption);
    // Word documents and workbooks are read by the program itself, so every source is offered; a source the
    // caller ticked stays ticked.
    if (!rbWord->isChecked() && !rbExcel->isChecked() && !rbQTI->isChecked())
        rbWord->setChecked(true);
    // Called directly because a tick that was already standing sends no toggled signal, and
    // because the user is set after construction and decides whether Configure is enabled.
    OptionChanged();
    TfrmBaseDialog::showEvent(event);
}

void TfrmQLMImport::OptionChanged()
{
    // Without a user set on the dialog, the administrator state of the settings decides.
    const bool admin = fCurrentUser ? fCurrentUser->IsAdmin() : Defaults->IsAdministrator();
    btnQTIOptions->setEnabled(admin && rbQTI->isChecked());
}

void TfrmQLMImport::btnQTIOptionsClick()
{
    TfrmOptions options(this);
    // The options window opens on its import page with changing tabs switched off, and the
    // settings are saved just when it is closed with OK.
    options.SetActivePage(options.tbsImport);
    options.SetChangeTab(false);
    if (DialogService().ExecDialog(options) == mrOK)
        Defaults->SaveSettings();
}

void TfrmQLMImport::fraButtonsbtnOKClick()
{
    // Opened from elsewhere than the questions view, the dialog has no import to start, so it
    // explains where to find the command. With fFromQuestion set it closes silently, and
    // ImportQuestionsInto carries on from the mrOK result.
    if (!fFromQuestion && (rbWord->isChecked() || rbExcel->isChecked() || rbQTI->isChecked())) {
        const TDefaults &d = *Defaults;
        TMessageRequest request;
        request.Text = QStringLiteral("Open the required ") + d.BankLabel + QStringLiteral(".\nSelect the ") +
                       ImportQuestionLabel() + QLatin1Char(' ') + d.CategoryLabel +
                       QStringLiteral(".\nThen choose 'Import' from the '") + ImportQuestionLabel() +
                       QStringLiteral("' menu.");
        request.Type = mtInformation;
        DialogService().MessageDlg(request);
    }
    done(mrOK);
}

QStringList TfrmQLMImport::AskForFiles(const QString &filter, const QString &defaultExt, bool several)
{
    TOpenDialog dialog;
    dialog.Owner = this;
    dialog.FileName.clear();
    dialog.DefaultExt = defaultExt;
    dialog.Filter = filter;
    dialog.InitialDir = Defaults->ImportFolder();
    dialog.AllowMultiSelect = several;
    if (!dialog.Execute())
        return {};
    // Falls back to the single FileName when the dialog fills no list. After an accepted dialog
    // the result therefore has at least one entry, which files.first() here and in the imports
    // depends on; an empty result means cancelled.
    const QStringList files = dialog.Files.isEmpty() ? QStringList{dialog.FileName} : dialog.Files;
    fFileName = files.first();
    return files;
}

// Tells the user how a run ended, in a fixed order: status line, warning for a stopped run,
// problem list, then the plain count if asked for. A stopped run can also have problems, and both
// are then shown.
void TfrmQLMImport::Report(int imported, const QStringList &problems, const QString &stopped, bool sayClean)
{
    const QString label = ImportQuestionLabel();
    // One question gives "1 Question imported"; 0 and 3 give "0 Questions imported" and "3
    // Questions imported".
    SetMainStatus(QString::number(imported) + QLatin1Char(' ') + label +
                  (imported == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" imported"));
    if (!stopped.isEmpty()) {
        TMessageRequest request;
        // The arg calls bind to the literal and not to the joined text, so a "%1" in a file name
        // or an error message inside stopped is left as it is.
        request.Text = stopped + QStringLiteral("\n%1 %2%3 had been imported before.")
                                     .arg(imported)
                                     .arg(label)
                                     .arg(imported == 1 ? QString() : QStringLiteral("s"));
        request.Type = mtWarning;
        DialogService().MessageDlg(request);
    }
    ShowErrors(problems, QStringLiteral("Import ") + label + QStringLiteral("s"));
    // A run with nothing to list would otherwise end without a word: the status line is easily missed.
    if (sayClean && stopped.isEmpty() && problems.isEmpty()) {
        TMessageRequest request;
        request.Text = QStringLiteral("%1 %2%3 imported.")
                           .arg(imported)
                           .arg(label)
                           .arg(imported == 1 ? QString() : QStringLiteral("s"));
        request.Type = mtInformation;
        DialogService().MessageDlg(request);
    }
}

bool TfrmQLMImport::ImportFromWord()
{
    const QStringList files =
        AskForFiles(QStringLiteral("Word Documents (*.doc;*.docx)|*.doc;*.docx"), QStringLiteral(".doc"), true);
    // The bank is tested before the import is built because it is dereferenced there; without one
    // the chosen files are dropped and nothing is imported.
    if (files.isEmpty() || !fCurrentBank)
        return false;
    TQtPrompts prompts(this);
    prompts.Status = [](const QString &text) { SetMainStatus(text); };
    // Lets the import ask for a category while it runs. The picker works on the same bank and user
    // as this dialog, with editing off, and starts with category 0 as its current one.
    prompts.CategoryPicker = [this](const QString &caption) {
        TfrmCategoryChild picker(this);
        picker.setWindowTitle(caption);
        picker.SetFormPurpose(fpCategoryPicker);
        picker.SetCurrentBank(fCurrentBank);
        picker.SetCurrentUser(fCurrentUser);
        picker.SetEditing(false);
        picker.SetCurrentCategory(0);
        return picker.Pick();
    };
    TWordImport run(*fCurrentBank, fCurrentCategory, prompts);
    QString stopped;
    {
        // The progress object lives in this block so that it is gone before the status line is
        // cleared and Report shows its messages.
        TPromptProgress progress(prompts, QStringLiteral("Reading Word Documents"), int(files.size()), true);
        int done = 0;
        for (const QString &file : files) {
            // Asked before each file, so cancelling keeps the questions of the files already done,
            // and they are counted in the report.
            if (prompts.Cancelled()) {
                stopped = QStringLiteral("The import was cancelled.");
                break;
            }
            try {
                run.ImportFile(file);
            } catch (const std::exception &e) {
                // The first file that throws ends the run: the files after it are not read. The
                // text is kept for Report instead of being shown here, so the questions imported
                // up to then are still counted and the view can move to the last of them.
                stopped = QFileInfo(file).fileName() + QStringLiteral(" could not be imported: ") +
                          QString::fromUtf8(e.what());
                break;
            }
            // Counts finished files; a file that failed has left the loop before this line.
            prompts.Progress(QString(), ++done);
        }
    }
    SetMainStatus(QString());
    if (!run.Imported().isEmpty()) {
        fLastQuestion = run.Imported().last();
        fLastCategory = fCurrentCategory;
    }
    Report(int(run.Imported().size()), run.Problems(), stopped, true);
    return !run.Imported().isEmpty();
}

bool TfrmQLMImport::ImportFromExcel()
{
    const QStringList files =
        AskForFiles(QStringLiteral("Excel Workbooks (*.xls;*.xlsx)|*.xls;*.xlsx"), QStringLiteral(".xls"), false);
    if (files.isEmpty() || !fCurrentBank)
        return false;
    TfrmExcelImport window(this);
    window.SetCurrentBank(fCurrentBank);
    window.SetCurrentCategory(fCurrentCategory);
    // The name must be set before ReadWorkbook, which works on the window's own file. The window
    // then does the column mapping and the import, and this method collects its results.
    window.SetFileName(files.first());
    // A workbook that cannot be read opens no column window: there would be no columns to choose.
    if (!window.ReadWorkbook())
        return false;
    if (DialogService().ExecDialog(window) != mrOK)
        return !window.Imported().isEmpty();
    if (!window.Imported().isEmpty()) {
        fLastQuestion = window.Imported().last();
        fLastCategory = fCurrentCategory;
    }
    Report(int(window.Imported().size()), window.Problems(), window.Stopped(), true);
    return !window.Imported().isEmpty();
}

bool TfrmQLMImport::ImportFromQTI()
{
    const QStringList files =
        AskForFiles(QStringLiteral("QTI Documents (*.zip, *.xml)|*.zip;*.xml"), QStringLiteral(".xml"), false);
    if (files.isEmpty() || !fCurrentBank)
        return false;
    TQTIImportOptions options;
    // The importer works from this set of options and not from the dialog, so bank, category and
    // the bank's question defaults must be filled in before it is constructed.
    options.Flags = Defaults->QTIImportOptions;
    options.Bank = fCurrentBank->FileName();
    options.Category = fCurrentCategory;
    options.BankDefaults = QuestionBankDefaults(*fCurrentBank);
    options.DefaultStyle = fCurrentBank->DefaultQnStyle();
    // Without a current user the right is withheld, and the pointer is not followed.
    options.MayAdministerUsers = fCurrentUser && fCurrentUser->Privileges().CanEditUser;
    TQTIImporter importer(options);
    TQtPrompts prompts(this);
    prompts.ToAllHelp = QStringLiteral("IMPORTQUESTION");
    importer.Prompts = &prompts;
    TfrmPleaseWait wait(this);
    wait.SetText(QStringLiteral("Importing ") + ImportQuestionLabel() + QStringLiteral("s"));
    wait.Show();
    QString stopped;
    // Caught here so that the wait window is hidden and questions imported before the failure are
    // still reported, with the failure as the reason for stopping.
    try {
        importer.ImportQTI(files.first());
    } catch (const std::exception &e) {
        stopped = QFileInfo(files.first()).fileName() + QStringLiteral(" could not be imported: ") +
                  QString::fromUtf8(e.what());
    }
    // Hidden before Report, whose messages would otherwise come up while the wait window still
    // stands.
    wait.hide();
    if (!importer.Imported().isEmpty()) {
        fLastQuestion = importer.Imported().last();
        fLastCategory = fCurrentCategory;
    }
    // sayClean keeps its default of false here, so a run without problems ends with the count on
    // the status line and no closing message, unlike Word and Excel.
    Report(int(importer.Imported().size()), importer.Errors(), stopped);
    return !importer.Imported().isEmpty();
}

bool ImportQuestionsInto(TfrmQuestionChild &view)
{
    TDefaults &d = *Defaults;
    TfrmQLMImport dialog(&view);
    dialog.SetCurrentUser(view.CurrentUser());
    dialog.SetCurrentBank(view.CurrentBank());
    dialog.SetCurrentCategory(view.CurrentCategory());
    // Must be set before the dialog runs, or OK would tell the user to open a bank and choose
    // Import, which has just been done.
    dialog.SetFromQuestion(true);
    // At most one of the three comparisons holds. If the stored method is none of them, nothing is
    // ticked here and showEvent falls back to Word.
    dialog.rbWord->setChecked(d.ImportMethod == imWord);
    dialog.rbQTI->setChecked(d.ImportMethod == imQTI);
    dialog.rbExcel->setChecked(d.ImportMethod == imExcel);
    if (DialogService().ExecDialog(dialog) != mrOK)
        return false;
    d.ImportMethod = dialog.rbWord->isChecked() ? imWord : dialog.rbExcel->isChecked() ? imExcel : imQTI;
    // Saved before the import starts, so the choice is remembered even when the file dialog is
    // cancelled or the import fails.
    d.SaveSettings();
    // The dialog has closed but the object is still alive, and it serves as the owner of the file
    // dialogs and windows the import opens.
    const bool imported = d.ImportMethod == imWord    ? dialog.ImportFromWord()
                          : d.ImportMethod == imExcel ? dialog.ImportFromExcel()
                                                      : dialog.ImportFromQTI();
    // The view is moved just when there is a question number to show; otherwise its current
    // question and category stay as they were.
    if (imported && dialog.LastQuestion() > 0) {
        view.SetCurrentQuestion(dialog.LastQuestion());
        view.SetCurrentCategory(dialog.LastCategory());
    }
    return imported;
}
