// The print-options dialog's buttons and the boxes whose clicks set other boxes, beside the dialog's building and
// its options in PrintOptions.cpp.
#include "data/Defaults.h"
#include "document/Formatting.h"
#include "document/PrintOptions.h"
#include "document/PrintOptionsStore.h"
#include "shell/FileDialog.h"
#include "shell/UIHelpers.h"
#include "util/OvPathFunctions.h"
#include "util/StringUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// --- formatting styles ----------------------------------------------------------------------------------------

void TfrmPrintOptions::SelectStyle(const QString &name)
{
    // An empty name clears the selection. So does a name that is not in the list, as findText then
    // returns -1. MatchFixedString ignores case, so "exam" finds "Exam".
    cmbFormattingStyle->setCurrentIndex(name.isEmpty() ? -1 : cmbFormattingStyle->findText(name, Qt::MatchFixedString));
}

void TfrmPrintOptions::RefreshFormatStyles()
{
    // Taken before clear(), which loses it. The style is found again by name because its index may
    // have moved: if a new style lands ahead of one at index 1, that one is now at 2. A style that
    // was deleted or renamed leaves nothing selected. SelectStyle has to come last, since adding
    // to an empty combo box can make the first item current.
    const QString kept = cmbFormattingStyle->currentText();
    cmbFormattingStyle->clear();
    const TStringListOf<TFormat> &styles = Defaults->FormatStyles;
    for (int i = 0; i < styles.Count(); ++i)
        cmbFormattingStyle->addItem(styles[i]);
    SelectStyle(kept);
}

void TfrmPrintOptions::btnFormattingDetailsClick()
{
    TfrmFormatting formatting(this);
    formatting.SetSelectedFormat(cmbFormattingStyle->currentText());
    DialogService().ExecDialog(formatting);
    // Runs whatever the dialog returned, and reselects the style that was current here before, not
    // one picked in the dialog.
    RefreshFormatStyles();
}

bool TfrmPrintOptions::ValidateFormatting()
{
    // A style is required only while formatting is switched on; with the box clear, an empty
    // selection passes.
    if (chkUseFormatting->isChecked() && cmbFormattingStyle->currentIndex() < 0) {
        MessageDlg(QStringLiteral("Formatting Style must be created and selected."), mtWarning, 0, mbOK);
        return false;
    }
    return true;
}

// --- buttons --------------------------------------------------------------------------------------------------

void TfrmPrintOptions::btnOKClick()
{
    if (!ValidateFormatting())
        return;
    // The record has to be complete before it is saved, because TPrintOptionsStore::Save picks its
    // section from the record's own OutputDevice.
    StoreOptions();
    SaveOptions();
    done(mrOK);
}

void TfrmPrintOptions::btnHelpClick()
{
    ShowHelpForForm();
}

void TfrmPrintOptions::btnAllClick()
{
    CheckAllOptions(true);
}

void TfrmPrintOptions::btnNoneClick()
{
    CheckAllOptions(false);
}

void TfrmPrintOptions::btnResetClick()
{
    // The record is reloaded before ShowOptions, so unsaved changes in the boxes are dropped, not
    // stored.
    LoadOptions(sodNone);
    fLastOutputDevice = GetSelectedOutputDevice();
    ShowOptions();
    UpdateControls();
}

void TfrmPrintOptions::btnFileClick()
{
    TSaveDialog dlgFile;
    dlgFile.Owner = this;
    // Both HTML cases have rbFileHTML checked, so the raw one must be tested first; otherwise a
    // plain page would be offered as a zip file.
    if (rbFileHTML->isChecked() && fRawHTML) {
        dlgFile.Title = QStringLiteral("HTML File");
        dlgFile.DefaultExt = QStringLiteral("html");
        dlgFile.Filter = QStringLiteral("HTML Files|*.html");
    } else if (rbFileHTML->isChecked()) {
        dlgFile.Title = QStringLiteral("HTML Export File");
        dlgFile.DefaultExt = QStringLiteral("zip");
        dlgFile.Filter = QStringLiteral("Zip Files|*.zip");
    } else if (rbFileCSV->isChecked()) {
        dlgFile.Title = QStringLiteral("CSV Export File");
        dlgFile.DefaultExt = QStringLiteral("csv");
        dlgFile.Filter = QStringLiteral("Comma Separated Variable Files|*.csv");
    } else {
        dlgFile.Title = QStringLiteral("Print to File");
        dlgFile.DefaultExt = QStringLiteral("rtf");
        dlgFile.Filter = QStringLiteral("RTF Files|*.rtf");
    }
    const QString current = edtFileName->text();
    // For "C:/out/exam.rtf" the last slash is at 6, so the folder is "C:/out/" and the name
    // "exam.rtf". Without a slash the index is -1, which gives an empty folder and the whole text
    // as the name.
    const int slash = current.lastIndexOf(QLatin1Char('/'));
    dlgFile.InitialDir = CleanFileName(current.left(slash + 1), 1, false);
    dlgFile.FileName = CleanFileName(current.mid(slash + 1), 0, false);
    if (ExecuteSaveDialog(dlgFile))
        edtFileName->setText(CleanFileName(dlgFile.FileName, 1, false));
    UpdateControls();
}

void TfrmPrintOptions::btnExamQuestionClick()
{
    // isHidden tells the group's own state. isVisible would also be false while a parent is
    // hidden, and the toggle would then go the wrong way.
    gbQuestion->setVisible(gbQuestion->isHidden());
    UpdateControls();
    FitToGroups();
}

void TfrmPrintOptions::btnQnStatsClick()
{
    gbStatistics->setVisible(gbStatistics->isHidden());
    UpdateControls();
    FitToGroups();
}

// --- coupled boxes --------------------------------------------------------------------------------------------

void TfrmPrintOptions::chkQnCorrectAnswerClick()
{
    // This slot and chkAnswersClick keep two boxes equal. They cannot chase each other endlessly,
    // as setChecked emits nothing when the state is unchanged.
    Check("chkAnswers")->setChecked(Check("chkQnCorrectAnswer")->isChecked());
}

void TfrmPrintOptions::chkAnswersClick()
{
    Check("chkQnCorrectAnswer")->setChecked(Check("chkAnswers")->isChecked());
}

void TfrmPrintOptions::chkExamQnNewPageClick()
{
    // Serves both boxes and copies the clicked one to the other, so it needs sender() to know the
    // direction. Called directly instead of by a signal, it has no sender and changes nothing.
    auto *clicked = qobject_cast<QCheckBox *>(sender());
    QCheckBox *exam = Check("chkExamQnNewPage"), *question = Check("chkQnNewPage");
    if (clicked == exam)
        question->setChecked(exam->isChecked());
    else if (clicked == question)
        exam->setChecked(question->isChecked());
}

void TfrmPrintOptions::chkHeaderClick()
{
    // Only enables or greys the box; its tick stays as it was.
    Check("chkShortNames")->setEnabled(Check("chkHeader")->isChecked());
}

void TfrmPrintOptions::chkAllStatsClick()
{
    // The two statistics choices exclude each other, but both may be off: clearing one does not
    // tick the other.
    if (Check("chkAllStats")->isChecked())
        Check("chkMostRecentStats")->setChecked(false);
    UpdateControls();
}

void TfrmPrintOptions::chkMostRecentStatsClick()
{
    if (Check("chkMostRecentStats")->isChecked())
        Check("chkAllStats")->setChecked(false);
    UpdateControls();
}

void TfrmPrintOptions::chkIncludeLinkedClick()
{
    // Page breaks need an output with pages and more than one question. HTML or CSV to file
    // disables the box whatever else is set; a preview of a single question enables it only while
    // linked questions are included. The tick itself is kept.
    Check("chkQnNewPage")
        ->setEnabled((!rbFile->isChecked() || rbFileRTF->isChecked()) &&
                     (fMultipleQuestions || Check("chkIncludeLinked")->isChecked()));
}
