/*
 * Draws two question reports on a report canvas and drives them from a dialog with two pages. The
 * Print button stores the title, type and writer options in the form and only then opens the print
 * set-up; the report system's callbacks read those fields for the page set-up, header and body.
 * The body callback runs the query for the current bank and passes the result to a drawing
 * function, so no question is loaded before the report is drawn. The drawing functions watch the
 * lines left on the page and start new pages themselves. Labels come from the global Defaults.
 */
#include "document/Reports.h"

#include "data/Defaults.h"
#include "data/Field.h"
#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "document/PrintSetup.h"
#include "model/Bank.h"
#include "model/Question.h"
#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"
#include "shell/UIHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace Reports
{

// Builds the text without touching the canvas, so PrintWriterFeedback can count the lines before
// it prints them. The number and the month take the first four lines, blanks included, whatever
// the options say. Field text is marked by a leading tab, which PrintWriterFeedback turns into an
// indent, so the mark must stay the same in both places.
QStringList WriterFeedbackLines(const TQuestion &question, const TWriterReportOptions &options)
{
    const TDefaults &d = *Defaults;
    QStringList lines;
    lines << d.BankLabel + QStringLiteral(" ") + d.QuestionLabel + QStringLiteral(" Number: ") +
                 QString::number(question.Number())
          << QString() << QStringLiteral("Month: ") + FormatDateTime(QStringLiteral("mm/yy"), question.CreatedDate())
          << QString();
    // Adds the caption, one tabbed line for each line of the value, and a blank. A value of two
    // lines gives four entries; a wanted field without text still gives its caption, a line with
    // just the tab, and the blank. CR LF is reduced to LF first, or a stray CR would stay at the
    // end of each line.
    auto field = [&](bool wanted, const QString &caption, const QString &value) {
        if (!wanted)
            return;
        lines << caption;
        for (const QString &line : QString(value).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n'))
            lines << QStringLiteral("\t") + line;
        lines << QString();
    };
    // The order of these calls is the order on paper. Whether a field is shown at all was settled
    // when the options were filled, so no Show flag of Defaults is tested here.
    field(options.QuestionTitle, d.QuestionLabel + QStringLiteral(" Title:"), question.Title());
    field(options.Stage2Ref, d.Stage2RefLabel + QStringLiteral(":"), question.Stage2Ref());
    field(options.CrossReference, d.CrossRefLabel + QStringLiteral(":"), question.CrossRef());
    field(options.ProofReadingQA, d.ProofReadingQALabel + QStringLiteral(":"), question.ProofReadingQA());
    field(options.SyllabusQA, d.SyllabusQALabel + QStringLiteral(":"), question.SyllabusQA());
    field(options.StructuralQA, d.StructuralQALabel + QStringLiteral(":"), question.StructuralQA());
    field(options.Comment, QStringLiteral("Comments:"), question.Comments());
    return lines;
}

// The exam report needs the wide page because its columns and text blocks reach to 11.0. The
// writer report takes its right edge from the canvas instead.
void SetUpReportPage(TReportCanvas &canvas, TTHReport type)
{
    canvas.SetOrientation(type == rtInExam ? QPageLayout::Landscape : QPageLayout::Portrait);
    canvas.SetPaperSize(QStringLiteral("A4"));
    canvas.SetMargins(0.5, 0.5, 0.5, 0.5);
}

// Leaves the canvas in bold 14 point, so body code has to set its own font and weight. With no
// current bank the name is empty and the label is printed with nothing after the colon.
void PrintReportHeader(TReportCanvas &canvas, const QString &title, const QString &bankName)
{
    canvas.SetFont(QStringLiteral("Arial"), 14);
    canvas.SetBold(true);
    canvas.SetYPos(canvas.SectionTop() + 0.25);
    canvas.PrintCenter(title, canvas.PageWidth() / 2);
    canvas.NewLine();
    canvas.NewLine();
    canvas.PrintCenter(Defaults->BankLabel + QStringLiteral(": ") + bankName, canvas.PageWidth() / 2);
    canvas.NewLine();
}

void PrintReportFooter(TReportCanvas &canvas)
{
    canvas.SetFont(QStringLiteral("Arial"), 8);
    // The header switches bold on, so it has to be switched off here.
    canvas.SetBold(false);
    canvas.GotoFooter();
    // The clock is read once so that date and time belong to the same moment; two readings around
    // midnight could pair the old date with the new day's time.
    const TDateTime now = Now();
    canvas.PrintLeft(
        QStringLiteral("Printed on %1 at %2")
            .arg(FormatDateTime(QStringLiteral("d mmmm yyyy"), now), FormatDateTime(QStringLiteral("hh:mm"), now)),
        canvas.SectionLeft());
    canvas.PrintRight(QStringLiteral("Page %1").arg(canvas.CurrentPage()), canvas.SectionRight());
}

namespace
{

// Returns with the tabs set for the exam rows and bold off. PrintQuestionsInExams relies on both,
// so a page that continues a question's list must come through here again before its next row.
void PrintQuestionHeading(TReportCanvas &c, const TQuestionItem &item)
{
    const TDefaults &d = *Defaults;
    c.SetFont(QStringLiteral("Arial"), 12);
    c.ClearTabs();
    // The title block below starts at 2.0, which is 0.5 plus the first width of 1.5, and ends at
    // 11.0, which is 0.5 + 1.5 + 1.5 + 7.5. Change the tabs and the block together.
    c.SetTab(0.5, pjLeft, 1.5);
    c.SetTab(NA, pjLeft, 1.5);
    c.SetTab(NA, pjLeft, 7.5);
    c.SetBold(true);
    c.PrintTab(d.QuestionLabel + QStringLiteral(" No:"));
    c.PrintTab(d.QuestionLabel + QStringLiteral(" Title:"));
    c.NewLine();
    c.SetBold(false);
    c.PrintTab(QString::number(item.BankQnNo));
    c.PrintBlock(item.Title, 2.0, 11.0);
    c.NewLine();
    // The exam rows use other columns, so the title's tabs are dropped first. 0.75 plus three
    // widths of 1.5 gives 5.25, the left edge PrintQuestionsInExams uses for the exam name's
    // block.
    c.ClearTabs();
    c.SetTab(0.75, pjLeft, 1.5);
    c.SetTab(NA, pjLeft, 1.5);
    c.SetTab(NA, pjLeft, 1.5);
    c.SetTab(NA, pjLeft, 6.0);
    c.SetBold(true);
    c.PrintTab(d.ExamLabel + QStringLiteral(" No:"));
    c.PrintTab(d.ExamLabel + QStringLiteral(" Date:"));
    c.PrintTab(d.QuestionLabel + QStringLiteral(" No:"));
    c.PrintTab(d.ExamLabel + QStringLiteral(" Name:"));
    c.NewLine();
    c.SetBold(false);
}

} // namespace

// Prints each question as a heading followed by one row for each exam, splitting long lists over
// pages with the heading repeated.
void PrintQuestionsInExams(TReportCanvas &c, const std::vector<TQuestionItem> &questions)
{
    c.SetFont(QStringLiteral("Arial"), 12);
    for (const TQuestionItem &item : questions) {
        // Keeps a short question together: with 2 exams it wants 7 lines, the extra 5 being for
        // the heading and spacing. The cap of 10 lets a question with 20 exams start wherever 10
        // lines are left, instead of asking for 25 and leaving much of the page empty.
        if (c.LinesLeft() < std::min(int(item.Exams.size()) + 5, 10))
            c.NewPage();
        PrintQuestionHeading(c, item);
        size_t printed = 0;
        for (const auto &[key, exam] : item.Exams) {
            c.PrintTab(QString::number(exam.ExamNo));
            c.PrintTab(FormatDateTime(Defaults->DateFormat, exam.ExamDate));
            c.PrintTab(QString::number(exam.ExamQnNo));
            c.PrintBlock(exam.ExamName, 5.25, 11.0);
            c.NewLine();
            ++printed;
            // Breaks only while rows remain. After the last row a new page would carry a heading
            // with nothing under it; the test at the top of the outer loop moves the next question
            // on if it needs the room.
            if (c.LinesLeft() <= 1 && printed < item.Exams.size()) {
                c.NewPage();
                PrintQuestionHeading(c, item);
            }
        }
        c.NewLine();
    }
}

// Prints a title page with the writer's code and the period, then the questions one after another,
// each closed by a rule. With no questions it draws nothing, not even the title page.
void PrintWriterFeedback(TReportCanvas &c, const std::vector<std::unique_ptr<TQuestion>> &questions,
                         const TWriterReportOptions &options)
{
    if (questions.empty())
        return;
    const TDefaults &d = *Defaults;
    c.SetFont(QStringLiteral("Arial"), 14);
    c.SetBold(false);
    c.SetYPos(3.0);
    const double centre = c.PageWidth() / 2;
    c.PrintCenter(d.QuestionLabel + QStringLiteral(" Writer Feedback Report"), centre);
    c.NewLine();
    c.NewLine();
    c.PrintCenter(d.WriterCodeLabel + QStringLiteral(" - ") + options.WriterCode, centre);
    c.NewLine();
    c.NewLine();
    c.PrintCenter(FormatDateTime(QStringLiteral("mm/yy"), options.FromDate) + QStringLiteral(" - ") +
                      FormatDateTime(QStringLiteral("mm/yy"), options.ToDate),
                  centre);
    c.NewPage();
    c.SetFont(QStringLiteral("Arial"), 12);
    c.SetBold(false);
    const double left = 0.5, indented = 1.0;
    // Width available to text that starts at the left edge of 0.5. With margins of 0.5 on both
    // sides it is the page width less 1.5, and the test below takes off a further 0.5 for indented
    // text.
    const double room = c.PageWidth() - c.MarginLeft() - c.MarginRight() - 0.5;
    for (const auto &question : questions) {
        const QStringList lines = WriterFeedbackLines(*question, options);
        // Tries to keep a question on one page, with 5 lines to spare for the rule and spacing.
        // The count is of unwrapped lines, so a question with long texts can still run over; the
        // check inside the loop handles that. The font is set again after each new page because
        // the header and footer use fonts of their own.
        if (c.LinesLeft() < int(lines.size()) + 5) {
            c.NewPage();
            c.SetFont(QStringLiteral("Arial"), 12);
            c.SetBold(false);
        }
        for (const QString &line : lines) {
            // A leading tab is the field's indent: the text goes one step in rather than printing the tab.
            const bool tabbed = line.startsWith(u'\t');
            const QString text = tabbed ? line.mid(1) : line;
            const double x = tabbed ? indented : left;
            // Text that fits is printed as one line; longer text goes through a block bounded by
            // the section's right edge.
            if (c.TextWidth(text) <= room - (x - left))
                c.PrintLeft(text, x);
            else
                c.PrintBlock(text, x, c.SectionRight());
            c.NewLine();
            // Needed for questions longer than a page and for wrapped lines, which the test before
            // the loop can't foresee.
            if (c.LinesLeft() < 1) {
                c.NewPage();
                c.SetFont(QStringLiteral("Arial"), 12);
                c.SetBold(false);
            }
        }
        c.HorizontalRule();
        c.NewLine();
        c.NewLine();
    }
}

} // namespace Reports

// ---------------------------------------------------------------------------------------------------------------

TfrmReports::TfrmReports(QWidget *owner) : TfrmBaseDialog(owner)
{
    // Only the fixed parts are set up here. Captions and visibility that depend on Defaults are
    // filled in by FormShow when the dialog first appears.
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmReports"));
    setWindowTitle(QStringLiteral("Report Selection"));
    auto *top = new QVBoxLayout(this);
    pgcReports = build.Make<QStackedWidget>(QStringLiteral("pgcReports"));
    top->addWidget(pgcReports);

    tbsSelect = TFormBuilder(pgcReports).Make<QWidget>(QStringLiteral("tbsSelect"));
    auto *selectLayout = new QVBoxLayout(tbsSelect);
    auto *gbxReports = TFormBuilder(tbsSelect).Group(QStringLiteral("gbxReports"), QStringLiteral("Reports Required"));
    auto *reports = new QGridLayout(gbxReports);
    chkQuestionsInExams =
        TFormBuilder(gbxReports).Check(QStringLiteral("chkQuestionsInExams"), QStringLiteral("Questions in"));
    speQuestionsInExams = TFormBuilder(gbxReports).Make<QSpinBox>(QStringLiteral("speQuestionsInExams"));
    // The lower limit of 1 keeps the report to questions used at least once. The box starts
    // disabled to match its unticked check box, and ReportCheckClick keeps the two in step.
    speQuestionsInExams->setRange(1, INT_MAX);
    speQuestionsInExams->setValue(2);
    speQuestionsInExams->setEnabled(false);
    lblQuestionsInExams =
        TFormBuilder(gbxReports).Label(QStringLiteral("lblQuestionsInExams"), QStringLiteral("or more Exams"));
    chkWriterFeedback =
        TFormBuilder(gbxReports).Check(QStringLiteral("chkWriterFeedback"), QStringLiteral("Writer Feedback Report"));
    reports->addWidget(chkQuestionsInExams, 0, 0);
    reports->addWidget(speQuestionsInExams, 0, 1);
    reports->addWidget(lblQuestionsInExams, 0, 2);
    reports->addWidget(chkWriterFeedback, 1, 0, 1, 3);
    reports->setColumnStretch(2, 1);
    selectLayout->addWidget(gbxReports);
    selectLayout->addStretch();
    pgcReports->addWidget(tbsSelect);

    tbsWriter = TFormBuilder(pgcReports).Make<QWidget>(QStringLiteral("tbsWriter"));
    auto *writer = new QGridLayout(tbsWriter);
    lblWriterCode = TFormBuilder(tbsWriter).Label(QStringLiteral("lblWriterCode"), QStringLiteral("Writer Code"));
    cmbWriterCode = TFormBuilder(tbsWriter).Combo(QStringLiteral("cmbWriterCode"));
    // Must come before the completer is used: a combo box that isn't editable has none, and
    // completer() would return null.
    cmbWriterCode->setEditable(true);
    // The report takes the code exactly as stored, so the box must not turn a code typed in another case into the
    // listed spelling.
    cmbWriterCode->completer()->setCaseSensitivity(Qt::CaseSensitive);
    lblFromDate = TFormBuilder(tbsWriter).Label(QStringLiteral("lblFromDate"), QStringLiteral("From"));
    lblToDate = TFormBuilder(tbsWriter).Label(QStringLiteral("lblToDate"), QStringLiteral("To"));
    dtpFromDate = TFormBuilder(tbsWriter).Make<QDateEdit>(QStringLiteral("dtpFromDate"));
    dtpToDate = TFormBuilder(tbsWriter).Make<QDateEdit>(QStringLiteral("dtpToDate"));
    for (QDateEdit *e : {dtpFromDate, dtpToDate}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        PickDatePartOnClick(e);
    }
    auto check = [&](QCheckBox *&box, const char *name, const QString &caption) {
        box = TFormBuilder(tbsWriter).Check(QString::fromLatin1(name), caption);
    };
    check(chkStage2Ref, "chkStage2Ref", QStringLiteral("Stage 2 Reference"));
    check(chkProofReadingQA, "chkProofReadingQA", QStringLiteral("Proof Reading Quality Assurance"));
    check(chkSyllabusQA, "chkSyllabusQA", QStringLiteral("Syllabus/Objective Quality Assurance"));
    check(chkStructuralQA, "chkStructuralQA", QStringLiteral("Legal/Structural Quality Assurance"));
    check(chkQuestionNumber, "chkQuestionNumber", QStringLiteral("Question Number"));
    check(chkQuestionTitle, "chkQuestionTitle", QStringLiteral("Question Title"));
    check(chkCrossReference, "chkCrossReference", QStringLiteral("Cross Reference"));
    check(chkComment, "chkComment", QStringLiteral("Comments"));
    // WriterFeedbackLines prints the number without asking an option, so this box stays ticked and
    // hidden.
    chkQuestionNumber->setChecked(true);
    chkQuestionNumber->setVisible(false);
    writer->addWidget(lblWriterCode, 0, 0);
    writer->addWidget(cmbWriterCode, 0, 1, 1, 3);
    writer->addWidget(lblFromDate, 1, 0);
    writer->addWidget(dtpFromDate, 1, 1);
    writer->addWidget(lblToDate, 1, 2);
    writer->addWidget(dtpToDate, 1, 3);
    // Rows 0 and 1 hold the code and the dates. The eight boxes take rows 2 to 9, which leaves row
    // at 10 for the stretch that pushes them up.
    int row = 2;
    for (QCheckBox *box : {chkQuestionNumber, chkQuestionTitle, chkStage2Ref, chkCrossReference, chkProofReadingQA,
                           chkSyllabusQA, chkStructuralQA, chkComment})
        writer->addWidget(box, row++, 0, 1, 4);
    writer->setRowStretch(row, 1);
    pgcReports->addWidget(tbsWriter);

    fraButtons = build.Make<TfraButtons>(QStringLiteral("fraButtons"));
    fraButtons->btnOK->setText(QStringLiteral("Print"));
    fraButtons->btnOK->setEnabled(false);
    // Print runs the reports and decides itself whether the dialog closes.
    disconnect(fraButtons->btnOK, &QPushButton::clicked, fraButtons, nullptr);
    connect(fraButtons->btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    top->addWidget(fraButtons);

    connect(chkQuestionsInExams, &QCheckBox::toggled, this, [this] { ReportCheckClick(); });
    connect(chkWriterFeedback, &QCheckBox::toggled, this, [this] { ReportCheckClick(); });

    rpsReport.SetupTitle = QStringLiteral("Report Setup");
    rpsReport.StatusTitle = QStringLiteral("Report Status");
    rpsReport.PreviewTitle = QStringLiteral("Report Preview");
    rpsReport.PreviewZoom = 100;
    rpsReport.PreviewMaximized = true;
    // The callbacks read the form's fields when they are called, not now, so one report system
    // serves both reports. The title and type must therefore be set before RunReport.
    rpsReport.OnBeforePrint = [this](TReportCanvas &c) { Reports::SetUpReportPage(c, fReportType); };
    rpsReport.OnPrintHeader = [this](TReportCanvas &c) {
        Reports::PrintReportHeader(c, fReportTitle, fCurrentBank ? fCurrentBank->Name() : QString());
    };
    rpsReport.OnPrintFooter = [](TReportCanvas &c) { Reports::PrintReportFooter(c); };
    rpsReport.OnPrint = [this](TReportCanvas &c) { rpsReportPrint(c); };
}

TfrmReports::~TfrmReports() = default;

void TfrmReports::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // A show event also comes when the dialog is shown again, and FormShow would then reset the
    // page and dates the user had chosen.
    if (!fShown) {
        fShown = true;
        FormShow();
    }
}

// Hides the parts that Defaults switches off. btnOKClick looks at this visibility again, so a
// hidden box counts as not chosen even if it is ticked.
void TfrmReports::FormShow()
{
    const TDefaults &d = *Defaults;
    pgcReports->setCurrentWidget(tbsSelect);
    chkQuestionsInExams->setText(d.QuestionLabel + QStringLiteral("s in"));
    lblQuestionsInExams->setText(QStringLiteral("or more ") + d.ExamLabel + QStringLiteral("s"));
    chkQuestionNumber->setText(d.QuestionLabel + QStringLiteral(" Number"));
    chkQuestionTitle->setText(d.QuestionLabel + QStringLiteral(" Title"));
    lblWriterCode->setText(d.WriterCodeLabel);
    chkWriterFeedback->setVisible(d.ShowWriterCode);
    chkStage2Ref->setVisible(d.ShowStage2Ref);
    chkStage2Ref->setText(d.Stage2RefLabel);
    chkProofReadingQA->setVisible(d.ShowProofReadingQA);
    chkProofReadingQA->setText(d.ProofReadingQALabel);
    chkSyllabusQA->setVisible(d.ShowSyllabusQA);
    chkSyllabusQA->setText(d.SyllabusQALabel);
    chkStructuralQA->setVisible(d.ShowStructuralQA);
    chkStructuralQA->setText(d.StructuralQALabel);
    // Both dates start at today, so the period is a single day until the user widens it.
    const QDate today = DateTimeToQDateTime(Date()).date();
    dtpFromDate->setDate(today);
    dtpToDate->setDate(today);
}

// Print is available as soon as either report is ticked, and the number box only while its own
// report is.
void TfrmReports::ReportCheckClick()
{
    fraButtons->btnOK->setEnabled(chkQuestionsInExams->isChecked() || chkWriterFeedback->isChecked());
    speQuestionsInExams->setEnabled(chkQuestionsInExams->isChecked());
}

// fReportTitle and fReportType, and fWriterOptions for the writer report, must already be set,
// because the callbacks draw from them.
void TfrmReports::RunReport()
{
    ShowPrintSetup(&rpsReport, QString(), ftPDF, this);
}

// Works in two steps. On the selection page it runs the exam report if ticked, then either turns
// to the writer page and stays open or closes. On the writer page it checks the dates, runs that
// report and closes. With both reports ticked, the first press prints the exam report and the
// second the writer report.
void TfrmReports::btnOKClick()
{
    const TDefaults &d = *Defaults;
    if (pgcReports->currentWidget() == tbsSelect) {
        if (chkQuestionsInExams->isChecked()) {
            fReportTitle = d.QuestionLabel + QStringLiteral("s in ") + QString::number(speQuestionsInExams->value()) +
                           QStringLiteral(" or more ") + d.ExamLabel + QStringLiteral("s");
            fReportType = Reports::rtInExam;
            RunReport();
        }
        // The box lies on the selection page, so isVisible has to be asked before the page is
        // changed; afterwards it would be false.
        if (chkWriterFeedback->isChecked() && chkWriterFeedback->isVisible()) {
            pgcReports->setCurrentWidget(tbsWriter);
            QStringList codes;
            // Without a bank the list stays empty, but a code can still be typed in.
            if (fCurrentBank)
                GetDistinctValues(MainConnection(), codes, QStringLiteral("qn"), QStringLiteral("[bank] = :b"),
                                  QStringLiteral("writercode"), true,
                                  {{QStringLiteral(":b"), fCurrentBank->FileName()}});
            // Questions without a writer code would otherwise put a blank entry in the list.
            codes.removeAll(QString());
            cmbWriterCode->clear();
            cmbWriterCode->addItems(codes);
            cmbWriterCode->setFocus();
            fraButtons->btnOK->setEnabled(true);
            return;
        }
        done(mrOK);
        return;
    }
    // Equal dates pass and mean a period of one day. On an error the dialog stays on this page
    // with its entries kept.
    if (dtpFromDate->date() > dtpToDate->date()) {
        MessageDlg(QStringLiteral("Dates are not in sequence."), mtError, 0, mbRetry);
        dtpFromDate->setFocus();
        return;
    }
    fReportTitle = d.QuestionLabel + QStringLiteral(" Writer Feedback Report");
    fReportType = Reports::rtWriter;
    // Starts from a fresh set so that no choice from an earlier run is carried over.
    fWriterOptions = Reports::TWriterReportOptions();
    fWriterOptions.WriterCode = cmbWriterCode->currentText();
    fWriterOptions.FromDate = QDateToDateTime(dtpFromDate->date());
    fWriterOptions.ToDate = QDateToDateTime(dtpToDate->date());
    // Leaves out a box that FormShow has hidden. isVisibleTo asks about the box relative to its
    // page, so the answer doesn't depend on whether the dialog itself is on screen at that moment.
    auto on = [](QCheckBox *box) { return box->isVisibleTo(box->parentWidget()) && box->isChecked(); };
    fWriterOptions.QuestionTitle = chkQuestionTitle->isChecked();
    fWriterOptions.Stage2Ref = on(chkStage2Ref);
    fWriterOptions.CrossReference = chkCrossReference->isChecked();
    fWriterOptions.ProofReadingQA = on(chkProofReadingQA);
    fWriterOptions.SyllabusQA = on(chkSyllabusQA);
    fWriterOptions.StructuralQA = on(chkStructuralQA);
    fWriterOptions.Comment = chkComment->isChecked();
    RunReport();
    done(mrOK);
}

// Queries afresh each time it is called. The result is a temporary that lives until the drawing
// call returns, which is long enough because the drawing functions don't keep it. The type rtNone
// draws nothing.
void TfrmReports::rpsReportPrint(TReportCanvas &canvas)
{
    const QString bank = fCurrentBank ? fCurrentBank->FileName() : QString();
    if (fReportType == Reports::rtInExam)
        Reports::PrintQuestionsInExams(canvas, Reports::QuestionsInExams(bank, speQuestionsInExams->value()));
    else if (fReportType == Reports::rtWriter)
        Reports::PrintWriterFeedback(canvas, Reports::WriterQuestions(bank, fWriterOptions), fWriterOptions);
}
