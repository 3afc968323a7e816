/*
 * Collects the output choices for a report in a dialog, writes them into a TReportSystem and, for
 * file output, turns the recorded pages into a file after the run. Callers set the public fields
 * first; FormShow copies them into the controls on the first show, and btnOKClick carries the
 * controls back into the fields and the report system. Closing with mrOK runs nothing by itself:
 * ShowPrintSetup then calls RunReport, and OnAfterPrint leads back into AfterPrint. The dialog
 * object therefore has to outlive the run, although its window is already closed by then.
 */
#include "document/PrintSetup.h"

#include "document/PrintSpool.h"
#include "document/PrinterRegistry.h"
#include "document/ReportOutput.h"
#include "document/ReportRenderers.h"
#include "shell/FormBuilder.h"
#include "shell/UIHelpers.h"
#include "util/OvPaths.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace
{

// The engine's own setup before a file is written (what holding Shift on Print asks for): the file and pages the
// rendering will use, which the user may still change.
class TfrmOutputOptions : public TfrmBaseDialog
{
public:
    // The ranges are set before the values, because a spin box clamps what it is given to its
    // current range. A first page of 0 would show as 1, and a last page of 99999 just fits.
    TfrmOutputOptions(const QString &title, const QString &file, int first, int last, QWidget *owner)
        : TfrmBaseDialog(owner)
    {
        const TFormBuilder build(this);
        setObjectName(QStringLiteral("frmOutputOptions"));
        setWindowTitle(title);
        auto *grid = new QGridLayout(this);
        grid->addWidget(build.Label(QString(), QStringLiteral("File")), 0, 0);
        edtFile = build.Edit(QStringLiteral("edtFile"));
        edtFile->setText(file);
        edtFile->setMinimumWidth(320);
        grid->addWidget(edtFile, 0, 1, 1, 3);
        grid->addWidget(build.Label(QString(), QStringLiteral("From Page")), 1, 0);
        speFrom = build.Make<QSpinBox>(QStringLiteral("speFromPage"));
        speFrom->setRange(1, 99999);
        speFrom->setValue(first);
        grid->addWidget(speFrom, 1, 1);
        grid->addWidget(build.Label(QString(), QStringLiteral("to Page")), 1, 2);
        speTo = build.Make<QSpinBox>(QStringLiteral("speToPage"));
        speTo->setRange(1, 99999);
        speTo->setValue(last);
        grid->addWidget(speTo, 1, 3);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
        buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
        buttons->button(QDialogButtonBox::Cancel)->setProperty("cancelButton", true);
        // Both buttons end the dialog with the mr codes, since AfterPrint compares the result of
        // ExecDialog with mrOK.
        connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(mrOK); });
        connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(mrCancel); });
        grid->addWidget(buttons, 2, 0, 1, 4);
    }
    QLineEdit *edtFile;
    QSpinBox *speFrom, *speTo;
};

// A path as folder (with its "/"), base name and extension (with its "."); only the name's last "." counts.
struct TFileParts {
    QString Folder, Base, Ext;
};
// Folder, Base and Ext joined again give the path exactly as passed in, so a suffix can be put
// between the last two. "/tmp/a.b.pdf" splits into "/tmp/", "a.b" and ".pdf". A name without a
// dot, or with its only dot in front such as ".profile", is all Base with an empty Ext.
TFileParts SplitFileName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return {path.left(path.size() - name.size()), dot > 0 ? name.left(dot) : name, dot > 0 ? name.mid(dot) : QString()};
}

} // namespace

// Builds the controls with neutral starting values; what the caller wants is not known yet and is
// filled in by FormShow. The signals are connected at the end, so the setChecked and setValue
// calls on the way trigger no handler while later controls are still unset pointers.
TfrmPrintSetup::TfrmPrintSetup(QWidget *owner) : TfrmBaseDialog(owner), rpsGeneral(std::make_unique<TReportSystem>())
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmPrintSetup"));
    setWindowTitle(QStringLiteral("Print Setup"));
    // From here on fReportSystem is never null: SetReportSystem also falls back to rpsGeneral. The
    // other methods use it without checking.
    fReportSystem = rpsGeneral.get();

    auto *top = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout;
    top->addLayout(columns);

    grpDevice = build.Group(QStringLiteral("grpDevice"), QStringLiteral("Output Device"));
    auto *dev = new QGridLayout(grpDevice);
    rbScreen = TFormBuilder(grpDevice).Radio(QStringLiteral("rbScreen"), QStringLiteral("Screen"));
    rbPrinter = TFormBuilder(grpDevice).Radio(QStringLiteral("rbPrinter"), QStringLiteral("Printer"));
    rbPrinter->setChecked(true);
    cbxPrinter = TFormBuilder(grpDevice).Combo(QStringLiteral("cbxPrinter"));
    cbxPrinter->setMinimumWidth(260);
    rbFile = TFormBuilder(grpDevice).Radio(QStringLiteral("rbFile"), QStringLiteral("File"));
    edtFile = TFormBuilder(grpDevice).Edit(QStringLiteral("edtFile"));
    edtFile->setMinimumWidth(300);
    btnBrowse =
        TFormBuilder(grpDevice).Button(QStringLiteral("btnBrowse"), QStringLiteral("Browse"), TFormBuilder::adOnFocus);
    // A button with autoDefault takes over as the default button while it has the focus. Browse,
    // Help and Cancel have it turned off so that Print stays the default.
    btnBrowse->setAutoDefault(false);
    chkSeparate = TFormBuilder(grpDevice).Check(QStringLiteral("chkSeparate"), QStringLiteral("Individual Files"));
    chkSeparate->setEnabled(false);
    dev->addWidget(rbScreen, 0, 0, 1, 2);
    dev->addWidget(rbPrinter, 1, 0, 1, 2);
    dev->addWidget(cbxPrinter, 2, 0, 1, 2);
    dev->addWidget(rbFile, 3, 0, 1, 2);
    dev->addWidget(edtFile, 4, 0);
    dev->addWidget(btnBrowse, 4, 1);
    dev->addWidget(chkSeparate, 5, 0, 1, 2);
    dev->setRowStretch(6, 1);
    columns->addWidget(grpDevice, 1);

    auto *right = new QVBoxLayout;
    columns->addLayout(right);
    gbCopies = build.Group(QStringLiteral("gbCopies"), QStringLiteral("Copies"));
    auto *copies = new QHBoxLayout(gbCopies);
    copies->addWidget(TFormBuilder(gbCopies).Label(QString(), QStringLiteral("Number of Copies")));
    speCopies = TFormBuilder(gbCopies).Make<QSpinBox>(QStringLiteral("speCopies"));
    speCopies->setRange(1, 20);
    copies->addWidget(speCopies);
    right->addWidget(gbCopies);

    gbPages = build.Group(QStringLiteral("gbPages"), QStringLiteral("Page Range"));
    auto *pages = new QGridLayout(gbPages);
    rbAllPages = TFormBuilder(gbPages).Radio(QStringLiteral("rbAllPages"), QStringLiteral("All Pages"));
    rbAllPages->setChecked(true);
    rbPages = TFormBuilder(gbPages).Radio(QStringLiteral("rbPages"), QStringLiteral("From Page"));
    speFromPage = TFormBuilder(gbPages).Make<QSpinBox>(QStringLiteral("speFromPage"));
    speToPage = TFormBuilder(gbPages).Make<QSpinBox>(QStringLiteral("speToPage"));
    // Both boxes start disabled to match rbAllPages, which is already checked; the toggled handler
    // further down runs only on a later change.
    for (QSpinBox *s : {speFromPage, speToPage}) {
        s->setRange(1, 99999);
        s->setEnabled(false);
    }
    speFromPage->setValue(1);
    speToPage->setValue(99999);
    pages->addWidget(rbAllPages, 0, 0, 1, 4);
    pages->addWidget(rbPages, 1, 0);
    pages->addWidget(speFromPage, 1, 1);
    pages->addWidget(TFormBuilder(gbPages).Label(QString(), QStringLiteral("to Page")), 1, 2);
    pages->addWidget(speToPage, 1, 3);
    right->addWidget(gbPages);

    rgpOrientation = build.Group(QStringLiteral("rgpOrientation"), QStringLiteral("Orientation"));
    auto *orient = new QHBoxLayout(rgpOrientation);
    rbPortrait = TFormBuilder(rgpOrientation).Radio(QStringLiteral("rbPortrait"), QStringLiteral("Portrait"));
    rbLandscape = TFormBuilder(rgpOrientation).Radio(QStringLiteral("rbLandscape"), QStringLiteral("Landscape"));
    rbPortrait->setChecked(true);
    orient->addWidget(rbPortrait);
    orient->addWidget(rbLandscape);
    right->addWidget(rgpOrientation);
    right->addStretch();

    auto *buttons = new QHBoxLayout;
    top->addLayout(buttons);
    auto *pnlHelp = build.Make<QWidget>(QStringLiteral("pnlHelp"));
    auto *help = new QHBoxLayout(pnlHelp);
    help->setContentsMargins(0, 0, 0, 0);
    btnHelp = TFormBuilder(pnlHelp).Button(QStringLiteral("btnHelp"), QStringLiteral("&Help"), TFormBuilder::adOnFocus);
    btnHelp->setAutoDefault(false);
    help->addWidget(btnHelp);
    buttons->addWidget(pnlHelp);
    buttons->addStretch();
    auto *pnlOKCancel = build.Make<QWidget>(QStringLiteral("pnlOKCancel"));
    auto *okCancel = new QHBoxLayout(pnlOKCancel);
    okCancel->setContentsMargins(0, 0, 0, 0);
    btnOK = TFormBuilder(pnlOKCancel).Button(QStringLiteral("btnOK"), QStringLiteral("Print"), TFormBuilder::adOnFocus);
    btnOK->setDefault(true);
    btnCancel = TFormBuilder(pnlOKCancel)
                    .Button(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), TFormBuilder::adOnFocus);
    btnCancel->setAutoDefault(false);
    btnCancel->setProperty("cancelButton", true);
    okCancel->addWidget(btnOK);
    okCancel->addWidget(btnCancel);
    buttons->addWidget(pnlOKCancel);

    dlgFile.Title = QStringLiteral("Save Report As ...");
    // The position of a filter in this list is used directly as a TOvOutputFileType by
    // btnBrowseClick, so the entries must stay in the order of that enumeration. CSV is appended
    // at the end by FormShow when the caller allows it.
    dlgFile.Filter = QStringLiteral("Portable Document Format (*.pdf)|*.pdf|Hypertext Markup Language (*.htm)|*.htm|"
                                    "Rich Text Format (*.rtf)|*.rtf|Plain Text (*.txt)|*.txt|"
                                    "Microsoft Excel Workbook (*.xlsx)|*.xlsx");
    dlgFile.Owner = this;

    // Changing the device fires this twice, once for the button going off and once for the one
    // coming on. UpdateControls works out everything from the current state, so the repetition
    // does no harm.
    for (QRadioButton *b : {rbScreen, rbPrinter, rbFile})
        connect(b, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    // The two page buttons share a parent and exclude each other, so each change of the choice
    // also toggles rbAllPages and one connection is enough. Qt has updated rbPages by the time
    // this signal arrives.
    connect(rbAllPages, &QRadioButton::toggled, this, [this] {
        speFromPage->setEnabled(rbPages->isChecked());
        speToPage->setEnabled(rbPages->isChecked());
    });
    // The two handlers bound each other's box, which keeps the range from running backwards. With
    // 3 to 7 entered, the second box cannot go below 3 and the first cannot go above 7. A range of
    // one page, such as 5 to 5, remains possible.
    connect(speFromPage, &QSpinBox::valueChanged, this, [this](int v) {
        if (v > 0)
            speToPage->setMinimum(v);
    });
    connect(speToPage, &QSpinBox::valueChanged, this, [this](int v) {
        if (v > 0)
            speFromPage->setMaximum(v);
    });
    connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpForForm(); });
    // The filter sees an event before the button handles it, so fShiftOnPrint is up to date when
    // the same event makes the button emit clicked.
    btnOK->installEventFilter(this);
}

TfrmPrintSetup::~TfrmPrintSetup() = default;

QString &TfrmPrintSetup::LastChosenPrinter()
{
    static QString printer;
    return printer;
}

// Must be called before the dialog is first shown, because FormShow takes the orientation to
// display from OutputOrientation. The system passed in is not owned and has to live as long as the
// dialog uses it.
void TfrmPrintSetup::SetReportSystem(TReportSystem *system)
{
    fReportSystem = system ? system : rpsGeneral.get();
    // A report that sets its own orientation prints in it whatever is chosen here: the dialog shows that one and
    // offers no other.
    fFixedOrientation = fReportSystem->FixedOrientation();
    OutputOrientation = fFixedOrientation.value_or(fReportSystem->Orientation);
    OutputFromPage = fReportSystem->FirstPage;
    OutputToPage = fReportSystem->LastPage;
    OutputCopies = fReportSystem->Copies;
}

// Includes the leading dot, so the result can be appended straight to a base name. ftNone gives an
// empty string.
QString TfrmPrintSetup::FileTypeExtension(TOvOutputFileType type)
{
    switch (type) {
    case ftPDF:
        return QStringLiteral(".pdf");
    case ftHTML:
        return QStringLiteral(".htm");
    case ftRTF:
        return QStringLiteral(".rtf");
    case ftText:
        return QStringLiteral(".txt");
    case ftExcel:
        return QStringLiteral(".xlsx");
    case ftCSV:
        return QStringLiteral(".csv");
    case ftNone:
        break;
    }
    return QString();
}

// The file name is worked out from OutputFile at the moment of the call. After a change to
// OutputFile this has to be called again, or the report system keeps the old name.
void TfrmPrintSetup::SetOutputFileSuffix(const QString &value)
{
    fOutputFileSuffix = value;
    fReportSystem->OutputFileName = TargetFileName();
}

QString TfrmPrintSetup::TargetFileName() const
{
    const TFileParts parts = SplitFileName(OutputFile);
    return parts.Folder + parts.Base + fOutputFileSuffix + parts.Ext;
}

void TfrmPrintSetup::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // The controls are filled on the first show only; hiding and showing the window again keeps
    // what the user has entered. The constructor would be too early, as callers set the public
    // fields after it.
    if (!fShown) {
        fShown = true;
        FormShow();
    }
}

void TfrmPrintSetup::FormShow()
{
    // An unset device counts as the printer, and this comes before the check for installed
    // printers so that it too can be redirected to the screen or a file.
    if (OutputDevice == sodNone)
        OutputDevice = sodPrinter;
    const QStringList printers = InstalledPrinters();
    cbxPrinter->clear();
    cbxPrinter->addItems(printers);
    if (printers.isEmpty()) {
        // Without a printer the report still previews on screen and goes to files; only the printer itself is
        // missing, and that is said when it is chosen.
        OutputOptions.insert(sodFile);
        if (OutputDevice == sodPrinter)
            OutputDevice = OutputOptions.count(sodPreview) > 0 ? sodPreview : sodFile;
    } else {
        // The printer chosen here last, while the caller names none.
        const qsizetype at = printers.indexOf(OutputPrinter.isEmpty() ? LastChosenPrinter() : OutputPrinter);
        cbxPrinter->setCurrentIndex(at >= 0 ? int(at) : std::max(0, int(printers.indexOf(DefaultPrinterName()))));
    }
    // Qt ignores setChecked(false) on the checked button of an exclusive group; that button goes
    // off when another is checked. For file output rbPrinter therefore stays on through the second
    // line and is released by the third.
    rbScreen->setChecked(OutputDevice == sodPreview);
    rbPrinter->setChecked(OutputDevice == sodPrinter);
    rbFile->setChecked(OutputDevice == sodFile);
    rbScreen->setEnabled(OutputOptions.count(sodPreview) > 0);
    // This follows the offered destinations, not the installed printers. The button can be enabled
    // with an empty printer list, and btnOKClick then answers with the warning.
    rbPrinter->setEnabled(OutputOptions.count(sodPrinter) > 0);
    rbFile->setEnabled(OutputOptions.count(sodFile) > 0);
    // Hiding the box also decides the result: btnOKClick takes SeparateFiles as false while it is
    // not visible.
    chkSeparate->setVisible(ShowSeparate);
    if (!SeparateText.isEmpty())
        chkSeparate->setText(QStringLiteral("Individual files for each ") + SeparateText);
    chkSeparate->setChecked(SeparateFiles);
    if (OutputFile.isEmpty())
        OutputFile = GetMyDocumentsFolder(true) + QStringLiteral("report.pdf");
    edtFile->setText(OutputFile);
    if (AllowCSV && !dlgFile.Filter.contains(QLatin1String("*.csv")))
        dlgFile.Filter += QStringLiteral("|Comma Separated Values (*.csv)|*.csv");
    speCopies->setValue(1);
    (OutputOrientation == QPageLayout::Landscape ? rbLandscape : rbPortrait)->setChecked(true);
    speFromPage->setValue(1);
    speToPage->setValue(99999);
    UpdateControls();
    // Whatever size the window was last left at, it opens at least as large as its controls need.
    if (layout())
        layout()->activate();
    // Activating the layout first makes the hint count the changed check box text and visibility.
    // Each dimension grows on its own: a window of 500 x 300 with a hint of 640 x 280 becomes 640
    // x 300.
    resize(size().expandedTo(sizeHint()));
}

// Sets the enabled state from the radio buttons and the caller's settings alone, so it may run at
// any time and in any order. A destination button that is checked but disabled leaves its own
// controls disabled as well.
void TfrmPrintSetup::UpdateControls()
{
    cbxPrinter->setEnabled(rbPrinter->isChecked() && rbPrinter->isEnabled());
    const bool file = rbFile->isChecked() && rbFile->isEnabled();
    edtFile->setEnabled(file);
    btnBrowse->setEnabled(file);
    chkSeparate->setEnabled(file);
    // With a fixed orientation the radio buttons keep showing that value, and btnOKClick writes
    // the same value back into the report system.
    rgpOrientation->setEnabled(AllowOrientationChange && !fFixedOrientation);
}

// Cancelling the save dialog leaves both the file name and the file type as they were. After a
// choice, the filter decides the type and the type decides the extension.
void TfrmPrintSetup::btnBrowseClick()
{
    const QFileInfo info(edtFile->text());
    // A relative name is resolved against the current directory, so the save dialog opens where
    // the file would be written.
    dlgFile.InitialDir = info.absolutePath();
    dlgFile.FileName = info.fileName();
    dlgFile.FilterIndex = int(OutputFileType);
    if (!ExecuteSaveDialog(dlgFile))
        return;
    const int index = dlgFile.FilterIndex;
    // An index outside the offered types keeps the previous type instead of being cast to a value
    // the enumeration may not have. CSV is accepted only when the caller allows it.
    if (index >= int(ftPDF) && index <= int(AllowCSV ? ftCSV : ftExcel))
        OutputFileType = TOvOutputFileType(index);
    // The text after the last dot is replaced whatever it is: "letter.doc" saved as PDF becomes
    // "letter.pdf", and so does a plain "letter".
    const TFileParts parts = SplitFileName(dlgFile.FileName);
    edtFile->setText(parts.Folder + parts.Base + FileTypeExtension(OutputFileType));
}

bool TfrmPrintSetup::eventFilter(QObject *watched, QEvent *event)
{
    // Which keys were held is taken from the press itself, so that Shift counts however Print was pressed.
    if (watched == btnOK) {
        // A mouse click takes effect on release, so the modifiers of the release are the ones that
        // count. The event is only looked at and goes on to the base class, otherwise the button
        // would never be pressed.
        if (event->type() == QEvent::MouseButtonRelease)
            fShiftOnPrint = static_cast<QMouseEvent *>(event)->modifiers() & Qt::ShiftModifier;
        else if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            fShiftOnPrint = static_cast<QKeyEvent *>(event)->modifiers() & Qt::ShiftModifier;
    }
    return TfrmBaseDialog::eventFilter(watched, event);
}

// Transfers the controls to the fields and the report system, then closes with mrOK. A missing
// printer or file name returns early and leaves the dialog open for another try; the printer name
// and orientation have already been written by then, and the next press writes them again.
void TfrmPrintSetup::btnOKClick()
{
    // Return pressed in another field triggers Print without a key event passing through btnOK, so
    // the live keyboard state is asked too. The flag is cleared right after, so that a press that
    // ends in a warning does not carry its Shift over to the next one.
    ShowSetupDialog = fShiftOnPrint || (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
    fShiftOnPrint = false;
    TReportSystem &rs = *fReportSystem;
    OutputPrinter = cbxPrinter->currentText();
    rs.PrinterName = OutputPrinter;
    OutputFile = edtFile->text().trimmed();
    OutputCopies = speCopies->value();
    OutputOrientation = rbLandscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    if (rbAllPages->isChecked()) {
        // The whole report is expressed as the full range of the spin boxes, so later steps need
        // no separate case for all pages.
        OutputFromPage = 1;
        OutputToPage = 99999;
    } else {
        OutputFromPage = speFromPage->value();
        OutputToPage = speToPage->value();
    }
    rs.Orientation = OutputOrientation;
    // The preview gets neither copies nor page range: the report system keeps the values it had
    // for these.
    if (rbScreen->isChecked()) {
        OutputDevice = sodPreview;
        rs.Destination = rdPreview;
        rs.PreviewMaximized = true;
    } else if (rbPrinter->isChecked()) {
        if (cbxPrinter->count() == 0) {
            MessageDlg(QStringLiteral("No printer has been installed."), mtWarning, 0, mbOK);
            return;
        }
        OutputDevice = sodPrinter;
        rs.Destination = rdPrinter;
        // Remembered for a print to the printer only. Choosing the screen or a file leaves the
        // earlier choice in place, even if another name is selected in the disabled list.
        LastChosenPrinter() = OutputPrinter;
        TPrinterRegistry::Instance().SetCurrentPrinter(OutputPrinter);
        rs.Copies = OutputCopies;
        rs.FirstPage = OutputFromPage;
        rs.LastPage = OutputToPage;
    } else {
        if (OutputFile.isEmpty()) {
            MessageDlg(QStringLiteral("Please enter the name of the file to print to."), mtWarning, 0, mbOK);
            edtFile->setFocus();
            return;
        }
        OutputDevice = sodFile;
        rs.Destination = rdFile;
        rs.Copies = OutputCopies;
        rs.FirstPage = OutputFromPage;
        rs.LastPage = OutputToPage;
        // Clears a suffix left from an earlier use and at the same time makes the report system's
        // file name the one just entered. It has to come after OutputFile is read from the edit
        // field.
        SetOutputFileSuffix(QString());
        SeparateFiles = chkSeparate->isVisible() && chkSeparate->isChecked();
        // The handler captures this dialog and replaces whatever the report system had.
        // ShowPrintSetup puts the caller's handler back before the dialog is destroyed.
        if (DefaultAfterPrint)
            rs.OnAfterPrint = [this](const TReportDocument &doc) { AfterPrint(doc); };
    }
    done(mrOK);
}

void TfrmPrintSetup::AfterPrint(const TReportDocument &document)
{
    // A CSV report writes its own file during the run, so there is nothing to render from the
    // pages.
    if (OutputDevice != sodFile || OutputFileType == ftCSV || OutputFileType == ftNone)
        return;
    TReportRenderOptions options;
    options.FirstPage = fReportSystem->FirstPage;
    options.LastPage = fReportSystem->LastPage;
    options.Creator = GetProductName();
    options.Producer = GetCompanyName();
    // Asked for at each call, so a caller that sets a new suffix between runs gets a separate file
    // from each run.
    QString target = TargetFileName();
    if (ShowSetupDialog) {
        // What is changed here applies to this one file; OutputFile and the report system keep
        // their values. Cancel returns before any renderer is called, so no file is written.
        TfrmOutputOptions setup(fReportSystem->SetupTitle, target, options.FirstPage, options.LastPage, this);
        if (DialogService().ExecDialog(setup) != mrOK)
            return;
        target = setup.edtFile->text().trimmed();
        options.FirstPage = setup.speFrom->value();
        options.LastPage = setup.speTo->value();
    }
    // The chosen type selects the renderer, not the extension of the target, which may have been
    // edited by hand.
    switch (OutputFileType) {
    case ftPDF:
        RenderReportToPdf(document, target, options);
        break;
    case ftHTML:
        RenderReportToHtml(document, target, options);
        break;
    case ftRTF:
        RenderReportToRtf(document, target, options);
        break;
    case ftText:
        RenderReportToText(document, target, options);
        break;
    case ftExcel:
        RenderReportToXlsx(document, target, options);
        break;
    // Both types have already returned at the top. Naming them keeps the switch without a default,
    // so compilers can warn when a file type is added.
    case ftNone:
    case ftCSV:
        break;
    }
}

// An empty outputFile leaves the proposal to FormShow. A print that is refused is reported to the
// user here and gives false, just as Cancel does; other exceptions go on to the caller.
bool ShowPrintSetup(TReportSystem *reportSystem, const QString &outputFile, TOvOutputFileType fileType, QWidget *owner)
{
    TfrmPrintSetup dialog(owner);
    dialog.SetReportSystem(reportSystem);
    if (!outputFile.isEmpty())
        dialog.OutputFile = outputFile;
    dialog.OutputFileType = fileType;
    // Must be set before the dialog runs, because btnOKClick reads it when deciding whether to
    // install the after-print handler.
    dialog.DefaultAfterPrint = true;
    TReportSystem &rs = *dialog.ReportSystem();
    // The dialog's after-print handler lives only as long as the dialog; the caller's own comes back afterwards.
    struct TRestore {
        // Declared after the dialog and so destroyed before it: the saved handler goes back while
        // the report system still exists, even when that system is the dialog's own. Being a
        // destructor, it also covers Cancel and exceptions.
        TReportSystem &System;
        std::function<void(const TReportDocument &)> Saved;
        ~TRestore() { System.OnAfterPrint = std::move(Saved); }
    } restore{rs, rs.OnAfterPrint};
    if (DialogService().ExecDialog(dialog) != mrOK)
        return false;
    try {
        // Runs inside the lifetime of both the dialog and the restore object, since the installed
        // handler calls AfterPrint on the dialog.
        RunReport(rs);
    } catch (const EPrintNotAccepted &refused) {
        TMessageRequest request;
        request.Text = refused.Message();
        request.Type = mtError;
        request.Owner = owner;
        DialogService().MessageDlg(request);
        return false;
    }
    return true;
}
