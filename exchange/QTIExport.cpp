#include "exchange/QTIExport.h"

#include "bankui/QuestionChild.h"
#include "bankui/QuestionViewPrint.h"
#include "data/Defaults.h"
#include "data/User.h"
#include "model/Bank.h"
#include "model/Question.h"
#include "model/exam/Exam.h"
#include "shell/DialogService.h"
#include "shell/FileDialog.h"
#include "shell/FormBuilder.h"
#include "shell/MainFormIntf.h"
#include "shell/Options.h"
#include "shell/OvdButtons.h"
#include "shell/UIHelpers.h"
#include "util/ScopeGuard.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace
{

QString ExportErrorText(const QString &message)
{
    return QStringLiteral("Error during exporting: ") + message +
           QStringLiteral("\nPlease check if you have write permissions to the selected file location.");
}

} // namespace

TfrmQTIExport::TfrmQTIExport(QWidget *owner, bool ownsQuestions)
    : TfrmBaseDialog(owner), fQuestionList(std::make_unique<TStringListOf<TQuestion>>(ownsQuestions))
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmQTIExport"));
    setWindowTitle(QStringLiteral("Question Export"));
    auto *layout = new QVBoxLayout(this);
    const TFormBuilder form(this);
    lblFileType = TFormBuilder::Add(layout, form.Label(QStringLiteral("lblFileType"), QStringLiteral("File Type")));
    auto radio = [this, layout, &form](const char *name, const QString &caption) {
        QRadioButton *rb = TFormBuilder::Add(layout, form.Radio(QLatin1String(name), caption));
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                rbRichTextClick();
        });
        return rb;
    };
    rbRichText = radio("rbRichText", QStringLiteral("Rich Text File (*.rtf)"));
    rbQTI = radio("rbQTI", QStringLiteral("Question and Test Interoperability File (QTI) (*.zip)"));
    rbCSV = radio("rbCSV", QStringLiteral("Comma Separated Variable File (*.csv)"));
    rbVarel = radio("rbVarel", QStringLiteral("Pearson VUE Files (*.zip)"));
    rbFerncast = radio("rbFerncast", QStringLiteral("Ferncast File (*.exm)"));
    lblUnavailable = TFormBuilder::Add(layout, form.Label(QStringLiteral("lblUnavailable"), QString()));
    lblUnavailable->setWordWrap(true);
    lblUnavailable->hide();
    auto *fileRow = new QHBoxLayout;
    edtFileName = build.Edit(QStringLiteral("edtFileName"));
    edtFileName->setMinimumWidth(360);
    btnBrowse = build.Button(QStringLiteral("btnBrowse"), QStringLiteral("Browse"), TFormBuilder::adOnFocus);
    fileRow->addWidget(edtFileName, 1);
    fileRow->addWidget(btnBrowse);
    layout->addLayout(fileRow);
    pnlText = build.Make<QWidget>(QStringLiteral("pnlText"));
    auto *textRow = new QHBoxLayout(pnlText);
    textRow->setContentsMargins(0, 0, 0, 0);
    btnConfigure = TFormBuilder(pnlText).Button(QStringLiteral("btnConfigure"), QStringLiteral("Configure"),
                                                TFormBuilder::adOnFocus);
    chkLock = TFormBuilder(pnlText).Check(QStringLiteral("chkLock"), QStringLiteral("Lock Question"));
    chkLock->setChecked(true);
    textRow->addWidget(btnConfigure);
    textRow->addWidget(chkLock);
    textRow->addStretch();
    layout->addWidget(pnlText);
    EnableControls(pnlText, false);
    fraButtons = new TfraButtons(this);
    layout->addWidget(fraButtons);
    disconnect(fraButtons->btnOK, &QPushButton::clicked, fraButtons, nullptr);
    connect(fraButtons->btnOK, &QPushButton::clicked, this, &TfrmQTIExport::fraButtonsbtnOKClick);
    connect(btnBrowse, &QPushButton::clicked, this, &TfrmQTIExport::btnBrowseClick);
    connect(btnConfigure, &QPushButton::clicked, this, &TfrmQTIExport::btnConfigureClick);
    rbRichText->setChecked(true);
}

TfrmQTIExport::~TfrmQTIExport() = default;

QRadioButton *TfrmQTIExport::Button(TExportChoice choice) const
{
    QRadioButton *const buttons[ecChoiceCount] = {rbRichText, rbQTI, rbCSV, rbVarel, rbFerncast};
    return choice < ecChoiceCount ? buttons[choice] : nullptr;
}

TExportChoice TfrmQTIExport::Choice() const
{
    for (int c = 0; c < ecChoiceCount; ++c)
        if (Button(TExportChoice(c))->isChecked() && !Button(TExportChoice(c))->isHidden())
            return TExportChoice(c);
    return ecChoiceCount;
}

QString TfrmQTIExport::FileName() const
{
    return edtFileName->text();
}

bool TfrmQTIExport::GetLock() const
{
    return chkLock->isEnabled() && chkLock->isChecked();
}

QString TfrmQTIExport::GetHelpSubContext(QWidget *) const
{
    return FromExam ? QStringLiteral("EXAM") : QStringLiteral("QUESTION");
}

void TfrmQTIExport::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    if (event->spontaneous())
        return;
    const TDefaults &d = *Defaults;
    const int count = fQuestionList->Count();
    const TQuestion *first = count > 0 ? fQuestionList->Items(0) : nullptr;
    fExportFileName =
        DefaultExportFileName(FromExam, Exam ? QFileInfo(Exam->Name()).fileName() : QString(),
                              Bank ? Bank->FileName() : QString(), first ? first->Number() : 0, d.ExportFolder());
    setWindowTitle((FromExam ? d.ExamLabel : d.QuestionLabel) + QStringLiteral(" Export"));
    edtFileName->setText(fExportFileName);
    TQTIExportSetup setup;
    setup.FromExam = FromExam;
    setup.QuestionCount = count;
    setup.AllowQTI = AllowQTI;
    setup.ExamType = ExamType;
    setup.MultipleQuestions = MultipleQuestions;
    const TQTIExportChoices choices = InitialExportChoices(setup);
    for (int c = 0; c < ecChoiceCount; ++c) {
        QRadioButton *rb = Button(TExportChoice(c));
        rb->setVisible(choices.States[size_t(c)].Visible);
        rb->setEnabled(choices.States[size_t(c)].Enabled);
    }
    rbFerncast->setText(ExamTypeCaption(ExamType));
    if (ExamType == exsOSCE)
        rbFerncast->setToolTip(QStringLiteral("The clinical export is not available in this version."));
    // A greyed choice says why, as the manifest export does.
    QStringList unavailable;
    const auto explain = [&](QRadioButton *rb, const QString &reason) {
        if (reason.isEmpty() || rb->isHidden() || rb->isEnabled())
            return;
        rb->setToolTip(reason);
        unavailable << reason;
    };
    explain(rbQTI, NoQTIReason);
    explain(rbFerncast, NoExchangeReason);
    lblUnavailable->setText(unavailable.join(QLatin1Char('\n')));
    lblUnavailable->setVisible(!unavailable.isEmpty());
    if (!unavailable.isEmpty()) {
        // The wrapped lines need their height.
        layout()->activate();
        resize(width(), std::max(height(), heightForWidth(width())));
    }
    chkLock->setText(QStringLiteral("Lock ") + d.QuestionLabel + (FromExam || count >= 2 ? QStringLiteral("s") : ""));
    chkLock->setChecked(d.LockExportQuestions);
    // Configure changes settings every user shares, as the import dialog's does.
    const bool mayConfigure = CurrentUser && CurrentUser->UserLevel() == ulAdministrator;
    btnConfigure->setProperty("mayConfigure", mayConfigure);
    if (!mayConfigure)
        btnConfigure->setToolTip(QStringLiteral("Only an administrator can change the export settings."));
    if (choices.OkEnabled()) {
        Button(choices.Checked)->setChecked(true);
    } else {
        // No choice is left that can be written.
        for (int c = 0; c < ecChoiceCount; ++c) {
            Button(TExportChoice(c))->setAutoExclusive(false);
            Button(TExportChoice(c))->setChecked(false);
            Button(TExportChoice(c))->setAutoExclusive(true);
        }
    }
    fraButtons->btnOK->setEnabled(choices.OkEnabled());
    rbRichTextClick();
}

void TfrmQTIExport::rbRichTextClick()
{
    const TExportChoice choice = Choice();
    const bool text = choice == ecQTI || choice == ecFerncast;
    EnableControls(pnlText, text);
    btnConfigure->setEnabled(text && btnConfigure->property("mayConfigure").toBool());
    chkLock->setEnabled(text && choice == ecQTI);
    if (choice != ecChoiceCount && !fExportFileName.isEmpty())
        edtFileName->setText(WithExportExtension(fExportFileName, ExportChoiceExtension(choice, ExamType)));
}

void TfrmQTIExport::btnBrowseClick()
{
    const TExportChoice choice = Choice();
    if (choice == ecChoiceCount)
        return;
    TSaveDialog dialog;
    dialog.Owner = this;
    dialog.FileName = edtFileName->text();
    dialog.InitialDir = Defaults->ExportFolder();
    dialog.DefaultExt = ExportChoiceExtension(choice, ExamType).mid(1);
    dialog.Filter = ExportChoiceFilter(choice, ExamType);
    dialog.OverwritePrompt = true;
    if (ExecuteSaveDialog(dialog))
        edtFileName->setText(dialog.FileName);
}

void TfrmQTIExport::btnConfigureClick()
{
    if (!btnConfigure->property("mayConfigure").toBool())
        return;
    TfrmOptions options(this);
    TOptionsBank bank;
    if (Bank) {
        bank.FileName = Bank->FileName();
        bank.Name = Bank->Name();
        options.SetCurrentBank(&bank);
    }
    options.SetActivePage(options.tbsExport);
    options.SetChangeTab(false);
    options.grpSubTests->setEnabled(!rbQTI->isChecked());
    options.grpQTIExport->setEnabled(!rbFerncast->isChecked());
    if (DialogService().ExecDialog(options) == mrOK)
        Defaults->SaveSettings();
}

TQTIExportResult TfrmQTIExport::SaveToXML(const QString &zipFileName)
{
    TQTIExportOptions o = TQTIExportOptions::FromDefaults(zipFileName);
    o.VUE = VUE;
    o.LockForExport = GetLock();
    o.LocksHeld = LocksHeld;
    o.FromExam = FromExam;
    o.PackageName = FromExam && Exam ? Exam->Name() : Bank ? Bank->FileName() : QString();
    if (!FromExam && Bank)
        o.BankScores = QuestionBankDefaults(*Bank);
    TQTIPackageWriter writer(o);
    writer.Status = [](const QString &text) {
        if (MainFormIntf)
            MainFormIntf->SetStatus(text);
    };
    std::vector<TQTIExportEntry> entries;
    for (int i = 0; i < fQuestionList->Count(); ++i) {
        TQuestion *q = fQuestionList->Items(i);
        entries.push_back({q, FromExam || !Bank ? q->BankName() : Bank->FileName()});
    }
    return writer.SaveToXML(entries);
}

void TfrmQTIExport::fraButtonsbtnOKClick()
{
    const TExportChoice choice = Choice();
    if (choice == ecChoiceCount)
        return;
    const QString fileName =
        WithExportExtension(edtFileName->text().trimmed(), ExportChoiceExtension(choice, ExamType));
    if (QFileInfo(fileName).fileName().trimmed().isEmpty() ||
        QFileInfo(fileName).completeBaseName().trimmed().isEmpty()) {
        MessageDlg(QStringLiteral("Please give the name of the file to export to."), mtWarning, 0, mbOK);
        return;
    }
    edtFileName->setText(fileName);
    try {
        if (!FromExam && (choice == ecRichText || choice == ecCSV)) {
            if (!SenderForm)
                return;
            SenderForm->SetForceRTF(choice == ecRichText);
            SenderForm->SetForceExport(choice == ecCSV);
            SenderForm->SetExportFile(fileName);
            int printed = 0;
            {
                TScopeExit clear([this] {
                    SenderForm->SetForceRTF(false);
                    SenderForm->SetForceExport(false);
                    SenderForm->SetExportFile(QString());
                });
                printed = SenderForm->Printing().PrintQuestion(0);
            }
            // The print says mrOK only when it wrote its output; a cancel of its options or of its progress is no
            // export.
            done(printed == mrOK ? mrOK : mrCancel);
            return;
        }
        if (choice == ecQTI) {
            const TQTIExportResult result = SaveToXML(fileName);
            if (MainFormIntf)
                MainFormIntf->SetStatus(QString());
            if (!result.Ok) {
                ShowErrorDialog(ExportErrorText(result.Error), nullptr, 0);
                return;
            }
            if (!result.Messages.isEmpty())
                MessageDlg(result.Messages.join(QLatin1Char('\n')), mtWarning, 0, mbOK);
        }
        done(mrOK);
    } catch (const std::exception &e) {
        ShowErrorDialog(ExportErrorText(QString::fromUtf8(e.what())), &e, 0);
    }
}
