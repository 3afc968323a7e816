#pragma once
// "Report Selection" and the two fixed reports about the current bank's questions: the questions used in N or
// more live examinations (with those examinations), and the writer feedback report (the review notes of the
// questions one writer created in a date range). The reports are drawn by the functions below, which the form's
// report system calls, so they can be run and checked without the form.
#include "document/ReportEngine.h"
#include "model/ReportQueries.h"
#include "shell/BaseDialogForm.h"
#include "util/DateTime.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QSpinBox;
class QStackedWidget;
class QWidget;
class TBank;
class TQuestion;
class TfraButtons;

namespace Reports
{

// In this namespace because the station responses' type has an rtNone of its own.
enum TTHReport { rtNone, rtInExam, rtWriter };

// The lines printed for one question of the writer report.
QStringList WriterFeedbackLines(const TQuestion &question, const TWriterReportOptions &options);

// The page set-up, header and footer both reports share.
void SetUpReportPage(TReportCanvas &canvas, TTHReport type);
void PrintReportHeader(TReportCanvas &canvas, const QString &title, const QString &bankName);
void PrintReportFooter(TReportCanvas &canvas);

void PrintQuestionsInExams(TReportCanvas &canvas, const std::vector<TQuestionItem> &questions);
void PrintWriterFeedback(TReportCanvas &canvas, const std::vector<std::unique_ptr<TQuestion>> &questions,
                         const TWriterReportOptions &options);

} // namespace Reports

class TfrmReports : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmReports(QWidget *owner = nullptr);
    ~TfrmReports() override;

    TBank *CurrentBank() const { return fCurrentBank; }
    void SetCurrentBank(TBank *bank) { fCurrentBank = bank; }
    TReportSystem &ReportSystem() { return rpsReport; }
    const QString &ReportTitle() const { return fReportTitle; }

    TfraButtons *fraButtons;
    QStackedWidget *pgcReports;
    QWidget *tbsSelect, *tbsWriter;
    QCheckBox *chkQuestionsInExams, *chkWriterFeedback;
    QSpinBox *speQuestionsInExams;
    QLabel *lblQuestionsInExams, *lblWriterCode, *lblFromDate, *lblToDate;
    QComboBox *cmbWriterCode;
    QDateEdit *dtpFromDate, *dtpToDate;
    QCheckBox *chkStage2Ref, *chkProofReadingQA, *chkSyllabusQA, *chkStructuralQA, *chkQuestionNumber,
        *chkQuestionTitle, *chkCrossReference, *chkComment;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void ReportCheckClick();
    void btnOKClick();
    void RunReport();
    void rpsReportPrint(TReportCanvas &canvas);

    TReportSystem rpsReport;
    TBank *fCurrentBank = nullptr; // not owned
    QString fReportTitle;
    Reports::TTHReport fReportType = Reports::rtNone;
    Reports::TWriterReportOptions fWriterOptions;
    bool fShown = false;
};
