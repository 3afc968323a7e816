/*
 * Lets the user pick an export format, a file name and a few options, then writes the file or
 * hands the choice back to the opener. The opener fills the public fields and the question list
 * first, because showEvent derives the proposed name, the offered choices and the lock box from
 * them. From then on rbRichTextClick keeps the options panel and the file name in step with the
 * checked button. Choice reads the selection from the buttons, and ecChoiceCount stands for no
 * usable selection. OK settles the name, then either runs the format's writer or just closes with
 * mrOK.
 */
#include "exchange/QTIExport.h"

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
#include "shell/QtPrompts.h"
#include "shell/UIHelpers.h"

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
        // Switching formats toggles two buttons, the one switched off and the one switched on.
        // Reacting to the second alone refreshes the dialog once per switch, when the new button
        // is already checked.
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                rbRichTextClick();
        });
        return rb;
    };
    for (int c = 0; c < ecChoiceCount; ++c) {
        const TExportFormat &format = ExportFormat(TExportChoice(c));
        // The slot in fButtons is the TExportChoice value itself, which Button and Choice rely on.
        // The caption set here is provisional: showEvent replaces it with the one for the exam
        // type.
        fButtons[size_t(c)] = radio(format.Button, QString::fromLatin1(format.File.Caption));
    }
    rbRichText = fButtons[ecRichText];
    rbQTI = fButtons[ecQTI];
    rbCSV = fButtons[ecCSV];
    rbVarel = fButtons[ecVarel];
    rbFerncast = fButtons[ecFerncast];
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
    // Drops the connections from the OK button to its own frame, so that fraButtonsbtnOKClick
    // decides whether and when the dialog closes. Without this the frame's handling would run
    // beside the export.
    disconnect(fraButtons->btnOK, &QPushButton::clicked, fraButtons, nullptr);
    connect(fraButtons->btnOK, &QPushButton::clicked, this, &TfrmQTIExport::fraButtonsbtnOKClick);
    connect(btnBrowse, &QPushButton::clicked, this, &TfrmQTIExport::btnBrowseClick);
    connect(btnConfigure, &QPushButton::clicked, this, &TfrmQTIExport::btnConfigureClick);
    // This must stay last: checking the button fires toggled and so runs rbRichTextClick, which
    // uses the panel, the Configure button and the lock box built above. The name field stays
    // empty at this point because fExportFileName is not set before the dialog is shown.
    rbRichText->setChecked(true);
}

// Defined here rather than in the header, where TQuestion is only forward-declared; the question
// list is destroyed with the full type known.
TfrmQTIExport::~TfrmQTIExport() = default;

QRadioButton *TfrmQTIExport::Button(TExportChoice choice) const
{
    return choice < ecChoiceCount ? fButtons[size_t(choice)] : nullptr;
}

TExportChoice TfrmQTIExport::Choice() const
{
    // The test is isHidden and not isVisible, because a child of a dialog that is not on screen is
    // never visible, although it may well be offered. A checked button that was explicitly hidden
    // does not count as a choice.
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
    // A checked but disabled box counts as no lock, so a format without locking gets false even
    // though the tick is kept for the next format.
    return chkLock->isEnabled() && chkLock->isChecked();
}

TExportOptionsPage TfrmQTIExport::OptionsPage() const
{
    const TExportChoice choice = Choice();
    return choice < ecChoiceCount ? ExportFormat(choice).Options : TExportOptionsPage();
}

TExportRequest TfrmQTIExport::Request()
{
    TExportRequest r;
    r.FileName = FileName();
    r.FromExam = FromExam;
    r.ExamType = ExamType;
    r.Bank = Bank;
    r.Exam = Exam;
    // The request borrows the list that this dialog owns, and names the dialog as owner, so it
    // must not be used after the dialog is destroyed.
    r.Questions = fQuestionList.get();
    r.Lock = GetLock();
    r.LocksHeld = LocksHeld;
    r.Owner = this;
    r.Print = Print;
    return r;
}

QString TfrmQTIExport::GetHelpSubContext(QWidget *) const
{
    return FromExam ? QStringLiteral("EXAM") : QStringLiteral("QUESTION");
}

void TfrmQTIExport::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Repeating the set-up then would overwrite the file name and the format the user
    // has already chosen.
    if (event->spontaneous())
        return;
    const TDefaults &d = *Defaults;
    const int count = fQuestionList->Count();
    const TQuestion *first = count > 0 ? fQuestionList->Items(0) : nullptr;
    // This proposal is kept apart from the edit field as the base for later names: each change of
    // format puts its own extension on it, which replaces a name typed meanwhile. With an empty
    // list the question number is 0.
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
    setup.CsvOfSeveral = CsvOfSeveral;
    const TQTIExportChoices choices = InitialExportChoices(setup);
    // The first two reasons come from the opener; the rich text and CSV reasons start empty and
    // are filled below when they apply.
    TExportReasons reasons{NoQTIReason, NoExchangeReason, QString(), QString()};
    if (!FromExam && count != 1)
        reasons.NoRichTextReason =
            QStringLiteral("Rich text is written for one %1 at a time; Print writes several to a "
                           "file.")
                .arg(d.QuestionLabel);
    // Stations are tested first, so an export of several OSCE questions is explained by the
    // missing CSV form and not by their number.
    if (ExamType == exsOSCE)
        reasons.NoCSVReason = QStringLiteral("CSV has no form for stations.");
    else if (MultipleQuestions && !CsvOfSeveral)
        reasons.NoCSVReason = QStringLiteral("CSV is written for one %1 at a time here.").arg(d.QuestionLabel);
    // A greyed choice says why, as the manifest export does.
    QStringList unavailable;
    for (int c = 0; c < ecChoiceCount; ++c) {
        const TExportFormat &format = ExportFormat(TExportChoice(c));
        QRadioButton *rb = Button(TExportChoice(c));
        const TExportChoiceState &state = choices.States[size_t(c)];
        rb->setVisible(state.Visible);
        rb->setEnabled(state.Enabled);
        rb->setText(format.Caption(ExamType));
        if (const QString hint = format.HintFor(ExamType); !hint.isEmpty())
            rb->setToolTip(hint);
        const QString reason = format.WhyNotOffered(reasons);
        // A reason is listed only for a choice that is shown but greyed. For such a choice the
        // reason replaces the hint set as tooltip just above.
        if (reason.isEmpty() || !state.Visible || state.Enabled)
            continue;
        rb->setToolTip(reason);
        unavailable << reason;
    }
    lblUnavailable->setText(unavailable.join(QLatin1Char('\n')));
    lblUnavailable->setVisible(!unavailable.isEmpty());
    if (!unavailable.isEmpty()) {
        // The wrapped lines need their height.
        layout()->activate();
        // Taking the larger of the two heights lets the dialog grow for the wrapped reasons but
        // never shrink. The layout is activated first so that the height is computed with the
        // label now shown.
        resize(width(), std::max(height(), heightForWidth(width())));
    }
    chkLock->setText(QStringLiteral("Lock ") + d.QuestionLabel + (FromExam || count >= 2 ? QStringLiteral("s") : ""));
    chkLock->setChecked(d.LockExportQuestions);
    // Configure changes settings every user shares, as the import dialog's does.
    const bool mayConfigure = CurrentUser && CurrentUser->UserLevel() == ulAdministrator;
    // Kept as a property on the button because rbRichTextClick enables and disables it again at
    // each change of format and has to respect the right found here.
    btnConfigure->setProperty("mayConfigure", mayConfigure);
    if (!mayConfigure)
        btnConfigure->setToolTip(QStringLiteral("Only an administrator can change the export settings."));
    if (choices.OkEnabled()) {
        Button(choices.Checked)->setChecked(true);
    } else {
        // No choice is left that can be written.
        for (int c = 0; c < ecChoiceCount; ++c) {
            // Qt refuses to uncheck the checked button of an auto-exclusive group, so exclusivity
            // is lifted for the moment of unchecking and then restored.
            Button(TExportChoice(c))->setAutoExclusive(false);
            Button(TExportChoice(c))->setChecked(false);
            Button(TExportChoice(c))->setAutoExclusive(true);
        }
    }
    fraButtons->btnOK->setEnabled(choices.OkEnabled());
    // Called directly because toggled does not fire when the preselected button was checked
    // already, as rich text is from the constructor. The name and the panel would then keep their
    // state from before the show.
    rbRichTextClick();
}

void TfrmQTIExport::rbRichTextClick()
{
    const TExportChoice choice = Choice();
    const TExportOptionsPage page = OptionsPage();
    // The panel as a whole is switched first; the next two lines then narrow the Configure button
    // and the lock box. In the reverse order the panel switch could undo them.
    EnableControls(pnlText, page.Panel);
    btnConfigure->setEnabled(page.Panel && btnConfigure->property("mayConfigure").toBool());
    chkLock->setEnabled(page.Panel && page.Lock);
    if (choice != ecChoiceCount && !fExportFileName.isEmpty())
        edtFileName->setText(WithExportExtension(fExportFileName, ExportFormat(choice).Extension(ExamType)));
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
    // The extension carries its dot, which the save dialog's default extension goes without:
    // ".csv" becomes "csv".
    dialog.DefaultExt = ExportFormat(choice).Extension(ExamType).mid(1);
    dialog.Filter = ExportFormat(choice).Filter(ExamType);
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
    const TExportOptionsPage page = OptionsPage();
    options.EnableExportSettings(page.ExchangeSettings, page.QTISettings);
    if (DialogService().ExecDialog(options) == mrOK)
        Defaults->SaveSettings();
}

void TfrmQTIExport::fraButtonsbtnOKClick()
{
    const TExportChoice choice = Choice();
    if (choice == ecChoiceCount)
        return;
    const TExportFormat &format = ExportFormat(choice);
    const QString fileName = WithExportExtension(edtFileName->text().trimmed(), format.Extension(ExamType));
    // A blank field has become a bare extension by now, such as ".csv", whose file name is not
    // empty but whose base name is. Testing the base name also catches a path that ends in a
    // folder separator.
    if (QFileInfo(fileName).fileName().trimmed().isEmpty() ||
        QFileInfo(fileName).completeBaseName().trimmed().isEmpty()) {
        MessageDlg(QStringLiteral("Please give the name of the file to export to."), mtWarning, 0, mbOK);
        return;
    }
    // The completed name goes back into the field before writing, because Request takes the file
    // name from there.
    edtFileName->setText(fileName);
    // The dispatcher writes the other outputs of an examination once the dialog has closed.
    if (FromExam && !format.ExamWrittenInDialog) {
        done(mrOK);
        return;
    }
    try {
        TQtPrompts prompts(this);
        const TWorkOutcome written = format.Write(Request(), prompts);
        // A print says it was cancelled (its options or its progress), which is no export; a failure was said and
        // leaves the dialog open for another name.
        if (written.Done)
            done(mrOK);
        else if (written.Cancelled)
            done(mrCancel);
    } catch (const std::exception &e) {
        ShowErrorDialog(ExportErrorText(QString::fromUtf8(e.what())), &e, 0);
    }
}
