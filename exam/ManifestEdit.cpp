/*
 * Lets the user enter or change a manifest's details, then copies them into a manifest object
 * owned by the caller. The caller sets the manifest and the new flag before showing the dialog,
 * because showEvent fills the boxes from them. OK reads the boxes back, and for a new manifest
 * first checks that a changed number is free. Nothing is saved here: the caller does that after
 * mrOK, and asks NumberProposed whether the number was left as it was given.
 */
#include "exam/ManifestEdit.h"

#include "bankui/NumberKeyFilter.h"
#include "data/Defaults.h"
#include "exam/ExamFields.h"
#include "model/exam/Manifest.h"
#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"
#include "shell/UIHelpers.h"
#include "util/DateTime.h"
#include "util/SysUtils.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace
{

QString ByLine(const QString &lead, const QString &who, TDateTime when)
{
    // Without both a name and a date the whole line is left out, so the label stays blank rather
    // than reading "created by  on ". With both, lead "Manifest created by ", who "admin" and 3
    // March 2024 give "Manifest created by admin on 3 Mar 2024".
    if (who.trimmed().isEmpty() || IsNullDate(when))
        return QString();
    return lead + who + QStringLiteral(" on ") + FormatDateTime(QStringLiteral("d mmm yyyy"), when);
}

} // namespace

TfrmManifestEdit::TfrmManifestEdit(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmManifestEdit"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtNumber = build.Edit(QStringLiteral("edtNumber"));
    // Eight digits match the upper limit of 99999999 that btnOKClick passes to ReadNumberBox.
    edtNumber->setMaxLength(8);
    TNumberKeyFilter::Install(edtNumber, TNumberKeyFilter::nkInteger);
    edtName = build.Edit(QStringLiteral("edtName"));
    edtName->setMaxLength(100);
    dtpDate = build.Make<QDateEdit>(QStringLiteral("dtpDate"));
    dtpDate->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    dtpDate->setCalendarPopup(true);
    PickDatePartOnClick(dtpDate);
    memDescription = build.Memo(QStringLiteral("memDescription"));
    edtFolder = build.Edit(QStringLiteral("edtFolder"));
    edtFolder->setReadOnly(true);
    btnBrowse = build.Button(QStringLiteral("btnBrowse"), QStringLiteral("Browse"), TFormBuilder::adOnFocus);
    memComments = build.Memo(QStringLiteral("memComments"));
    form->addRow(QStringLiteral("Number"), edtNumber);
    form->addRow(QStringLiteral("Name"), edtName);
    form->addRow(QStringLiteral("Date"), dtpDate);
    form->addRow(QStringLiteral("Description"), memDescription);
    form->addRow(QStringLiteral("Folder"), edtFolder);
    form->addRow(QString(), btnBrowse);
    form->addRow(QStringLiteral("Comments"), memComments);
    layout->addLayout(form);
    lblCreated = build.Label(QStringLiteral("lblCreated"));
    lblChanged = build.Label(QStringLiteral("lblChanged"));
    layout->addWidget(lblCreated);
    layout->addWidget(lblChanged);
    fraButtons = new TfraButtons(this);
    layout->addWidget(fraButtons);
    // Cuts whatever the button frame itself tied to OK, so that btnOKClick alone decides whether
    // the dialog closes. With a frame handler still attached, a refused number could not keep the
    // dialog open.
    disconnect(fraButtons->btnOK, &QPushButton::clicked, fraButtons, nullptr);
    connect(fraButtons->btnOK, &QPushButton::clicked, this, &TfrmManifestEdit::btnOKClick);
    setMinimumWidth(420);
}

void TfrmManifestEdit::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window.
    // Filling the boxes again then would throw away what the user has typed.
    if (event->spontaneous())
        return;
    const QString label = Defaults->ManifestLabel;
    setWindowTitle(fNewManifest ? QStringLiteral("New ") + label
                                : QStringLiteral("Edit ") + label + QStringLiteral(" Details"));
    // The folder belonged to the file-based back end; the database keeps the manifest.
    if (auto *form = findChild<QFormLayout *>()) {
        // Hiding the row takes its label along with the box. The hidden box is still filled below
        // and read back on OK, so the manifest's Directory passes through unchanged.
        form->setRowVisible(edtFolder, false);
        form->setRowVisible(btnBrowse, false);
    }
    // An existing manifest keeps its number, and btnOKClick does not read this box for one.
    edtNumber->setReadOnly(!fNewManifest);
    if (fManifest) {
        edtNumber->setText(QString::number(fManifest->ManifestNo));
        edtName->setText(fManifest->ManifestName);
        // A manifest without a date is offered today's, and OK then stores that date even if the
        // user did not touch it.
        dtpDate->setDate(IsNullDate(fManifest->ExamDate) ? QDate::currentDate()
                                                         : DateTimeToQDateTime(fManifest->ExamDate).date());
        memDescription->setPlainText(fManifest->ManifestDescription);
        edtFolder->setText(fManifest->Directory);
        memComments->setPlainText(fManifest->Comments);
        lblCreated->setText(
            fNewManifest ? QString()
                         : ByLine(label + QStringLiteral(" created by "), fManifest->Creator, fManifest->CreateDate));
        lblChanged->setText(
            fNewManifest ? QString()
                         : ByLine(QStringLiteral("Last changed by "), fManifest->Changer, fManifest->ChangeDate));
    }
    // A new manifest starts with its number counted as proposed; btnOKClick works this out again
    // each time OK is pressed.
    fNumberProposed = fNewManifest;
    adjustSize();
    edtName->setFocus();
}

void TfrmManifestEdit::btnOKClick()
{
    if (!fManifest)
        return;
    int number = fManifest->ManifestNo;
    if (fNewManifest) {
        if (!ReadNumberBox(*this, edtNumber, number, 1, 99999999))
            return;
        // The manifest's own number is not overwritten until all checks pass, so after a retry the
        // comparison is still with the number first given. Given 12 and left at 12, the search
        // below is skipped; changed to 15, the database is asked whether 15 is taken.
        fNumberProposed = number == fManifest->ManifestNo;
        // A separate object does the search, so that fManifest is not the one being looked up
        // while its edits are still pending.
        TManifest probe(fManifest->Connection());
        if (!fNumberProposed && probe.FindManifest(number)) {
            const QString text = Defaults->ManifestLabel + QStringLiteral(" number ") + QString::number(number) +
                                 QStringLiteral(" already exists.");
            // Retry goes back to the number box with everything else as typed. Any other answer
            // cancels the whole dialog and leaves the manifest as it was.
            if (MessageDlg(text, mtError, 0, mbCancel | mbRetry) == mrRetry) {
                edtNumber->setFocus();
                edtNumber->selectAll();
                return;
            }
            done(mrCancel);
            return;
        }
    }
    fManifest->ManifestNo = number;
    fManifest->ManifestName = edtName->text();
    // The box holds a day only, so the time is set to midnight.
    fManifest->ExamDate = QDateTimeToDateTime(QDateTime(dtpDate->date(), QTime(0, 0)));
    fManifest->ManifestDescription = memDescription->toPlainText();
    fManifest->Directory = edtFolder->text();
    fManifest->Comments = memComments->toPlainText();
    done(mrOK);
}
