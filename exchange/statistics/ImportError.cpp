/*
 * Builds and fills a dialog that sets the examination or manifest of the database beside the
 * record of the import file and asks whether to go on. The constructor only lays out the labels;
 * the caller then sets the public fields, and showing the dialog runs FormShow, which turns them
 * into text. A field changed while the dialog is visible needs another call of FormShow.
 */
#include "exchange/statistics/ImportError.h"

#include "data/Defaults.h"
#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmImportError::TfrmImportError(QWidget *owner) : TfrmBaseDialog(owner)
{
    setObjectName(QStringLiteral("frmImportError"));
    setWindowTitle(QStringLiteral("Discrepancies in Import File"));
    const TFormBuilder form(this);
    auto *layout = new QVBoxLayout(this);
    lblHeading = form.Label(QStringLiteral("lblHeading"));
    lblHeading->setWordWrap(true);
    layout->addWidget(lblHeading);
    auto *panel = TFormBuilder(this).Make<QFrame>(QStringLiteral("pnlError"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    pnlError = panel;
    auto *grid = new QGridLayout(panel);
    lblExam = form.Label(QStringLiteral("lblExam"));
    lblFile = form.Label(QStringLiteral("lblFile"), QStringLiteral("Import File"));
    lblNumber = form.Label(QStringLiteral("lblNumber"));
    lblName = form.Label(QStringLiteral("lblName"));
    lblDate = form.Label(QStringLiteral("lblDate"));
    lblQuestions = form.Label(QStringLiteral("lblQuestions"));
    lblExamNo = form.Label(QStringLiteral("lblExamNo"));
    lblExamName = form.Label(QStringLiteral("lblExamName"));
    lblExamDate = form.Label(QStringLiteral("lblExamDate"));
    lblExamQns = form.Label(QStringLiteral("lblExamQns"));
    lblFileNo = form.Label(QStringLiteral("lblFileNo"));
    lblFileName = form.Label(QStringLiteral("lblFileName"));
    lblFileDate = form.Label(QStringLiteral("lblFileDate"));
    lblFileQns = form.Label(QStringLiteral("lblFileQns"));
    lblTestQuestions = form.Label(QStringLiteral("lblTestQuestions"));
    for (QLabel *text : {lblHeading, lblTestQuestions})
        text->setWordWrap(true);
    for (QLabel *heading : {lblExam, lblFile}) {
        QFont f = heading->font();
        f.setBold(true);
        heading->setFont(f);
    }
    grid->addWidget(lblExam, 0, 1);
    grid->addWidget(lblFile, 0, 2);
    // Each row holds the caption, the database value and the file value. Grid row 0 has the column
    // headings, hence r + 1 below: lblExamDate at rows[2][1] goes to grid row 3, column 1.
    QLabel *rows[4][3] = {{lblNumber, lblExamNo, lblFileNo},
                          {lblName, lblExamName, lblFileName},
                          {lblDate, lblExamDate, lblFileDate},
                          {lblQuestions, lblExamQns, lblFileQns}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            grid->addWidget(rows[r][c], r + 1, c);
    grid->addWidget(lblTestQuestions, 5, 1, 1, 2);
    // Equal stretch lets the two value columns share the spare width while the caption column
    // takes none of it.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    layout->addWidget(panel);
    lblAnyway = form.Label(QStringLiteral("lblAnyway"), QStringLiteral("Do you want to import anyway?"));
    layout->addWidget(lblAnyway);
    fraButtons = new TfraButtons(this);
    // Only the captions change: Yes is still the OK button, and the import code tests for mrOK.
    fraButtons->btnOK->setText(QStringLiteral("Yes"));
    fraButtons->btnCancel->setText(QStringLiteral("No"));
    layout->addWidget(fraButtons);
}

namespace
{

// A name of any length is cut with an ellipsis in its cell rather than widen the window; the whole name is
// its tool tip.
void SetNameCell(QLabel *cell, const QString &name)
{
    // The limit is measured in the cell's own font: at an average width of 7 pixels it is 280
    // pixels, so a name in wide letters is cut before its 40th character.
    const int room = cell->fontMetrics().averageCharWidth() * 40;
    cell->setText(cell->fontMetrics().elidedText(name, Qt::ElideRight, room));
    cell->setToolTip(name);
}

} // namespace

void TfrmImportError::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; the labels are filled only when the program itself shows the dialog.
    if (!event->spontaneous())
        FormShow();
}

void TfrmImportError::FormShow()
{
    const TDefaults &d = *Defaults;
    const QString l = fManifest ? d.ManifestLabel : d.ExamLabel;
    lblHeading->setText(QStringLiteral("There are differences between the Import File and the Current ") + l +
                        QStringLiteral("."));
    lblExam->setText(l);
    lblNumber->setText(l + QStringLiteral(" Number"));
    lblName->setText(l + QStringLiteral(" Name"));
    lblDate->setText(l + QStringLiteral(" Date"));
    lblQuestions->setText(QStringLiteral("Number of ") + d.QuestionLabel + QStringLiteral("s"));
    lblExamNo->setText(QString::number(fExamNo));
    SetNameCell(lblExamName, fExamName);
    lblExamDate->setText(FormatDateTime(d.DateFormat, fExamDate));
    const bool excluded = !fImportRec.TestQnsIncluded;
    // When the file leaves out test questions, they are taken off the database count too, so that
    // both columns count the same kind: 120 questions with 20 test questions show as 100.
    lblExamQns->setText(QString::number(excluded ? fExamQnCount - fExamTestQnCount : fExamQnCount));
    lblTestQuestions->setText(
        excluded ? d.TestQnLabel + QLatin1Char(' ') + d.QuestionLabel + QStringLiteral("s excluded") : QString());
    lblTestQuestions->setVisible(excluded);
    lblFileNo->setText(QString::number(fImportRec.TestNo));
    SetNameCell(lblFileName, fImportRec.TestName);
    TDateTime fileDate = 0;
    // The condition is evaluated first, so fileDate is set before it is formatted. Date characters
    // that do not decode are shown as the file has them.
    lblFileDate->setText(fImportRec.DecodeDate(fileDate) ? FormatDateTime(d.DateFormat, fileDate)
                                                         : fImportRec.TestDate);
    lblFileQns->setText(QString::number(fImportRec.NoOfQuestions));
}
