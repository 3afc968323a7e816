#pragma once
// The statistics import for an examination that was not assembled in this database: the user names, for each
// question block of the file, the bank question of the current bank it belongs to, and the statistics go to
// those questions under the examination number, name and date the user gives.
#include "exchange/statistics/ImportReport.h"
#include "exchange/statistics/StatsImport.h"

#include <vector>

class QIODevice;

struct TDefinedRow {
    int ExamQnNo = 0;
    int BankQnNo = 0;
};

class TDefinedExamImport
{
public:
    explicit TDefinedExamImport(QIODevice &file);

    // Reads the first section: the examination record and one row per question block. A file of another kind
    // or version raises EImportError, a damaged one EStatsReadError.
    void ReadFile();
    const TTLHVExportExam &ExamRecord() const { return fExam; }
    // The date of the file; false when its date characters are no date (all zeros, say).
    bool FileDate(TDateTime &date) const;
    // The file's style, from its first question block.
    TQuestionStyle QuestionStyle() const { return fQuestionStyle; }
    std::vector<TDefinedRow> &Rows() { return fRows; }

    // Builds one map per row from the bank's questions; true when every row that names a question found it.
    bool LookUpBankQuestions(const QString &bankName, const QString &bankFullName);
    // True when no row has a style, answer or look-up error.
    bool CheckDefinedQuestions();
    std::vector<TDefinedReportRow> ReportRows() const;

    // Stores the statistics of every row whose question is on file, fits the file's style and has a text, in one
    // transaction. An examination number is required: without one, repeated imports could not be told apart.
    TStatsImportOutcome Import(int examNumber, const QString &examName, TDateTime examDate, IPrompts &prompts,
                               const QString &userName);

private:
    QString RowError(size_t row) const;

    QIODevice &fFile;
    TStatsFileReader fReader;
    TTLHVExportExam fExam;
    TQuestionStyle fQuestionStyle = qsNone;
    std::vector<TDefinedRow> fRows;
    // The file's answer of each question block, one character per answer unit.
    std::vector<QString> fFileAnswers;
    std::vector<int> fFileStyles;
    std::vector<TQuestionMap> fMaps;
};
