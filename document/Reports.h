#pragma once
// "Report Selection" and the two fixed reports about the current bank's questions: the questions used in N or
// more live examinations (with those examinations), and the writer feedback report (the review notes of the
// questions one writer created in a date range). The reports are drawn by the functions below, which the form's
// report system calls, so they can be run and checked without the form.
#include "document/ReportEngine.h"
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

// One use of a question (not the examination model's item).
struct TExamItem {
    int ExamNo = 0;
    QString ExamName;
    TDateTime ExamDate = 0;
    int ExamQnNo = 0; // the question's printed number in that examination
};

// One question of the first report, with its examinations keyed by the number as ten digits, so they come in
// numeric order and each examination counts once however many rows the question has in it.
struct TQuestionItem {
    QString BankName;
    int BankQnNo = 0;
    QString Title;
    std::map<QString, TExamItem> Exams;
};

// The current versions of the bank's questions used in at least minExams current, not deleted examinations.
std::vector<TQuestionItem> QuestionsInExams(const QString &bankName, int minExams);

struct TWriterReportOptions {
    QString WriterCode;
    TDateTime FromDate = 0; // dates only; the to-date counts as a whole day
    TDateTime ToDate = 0;
    bool QuestionTitle = false, Stage2Ref = false, CrossReference = false, ProofReadingQA = false, SyllabusQA = false,
         StructuralQA = false, Comment = false;
};

// The bank's current questions created by exactly that writer code within the dates, in order of creation day.
std::vector<std::unique_ptr<TQuestion>> WriterQuestions(const QString &bankName, const TWriterReportOptions &options);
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
    Reports::TTHReport ReportType() const { return fReportType; }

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
