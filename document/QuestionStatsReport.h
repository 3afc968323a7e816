#pragma once
// The statistics section of a question report: the statistics of one examination use as summary lines,
// per-item passes for multiple true/false and extended matching, the response analysis and item discrimination
// tables on tab stops (with the text bar "| "), response scores, the essay and station analysis, and the pentile
// and response-frequency charts as pictures.
#include <QString>
#include <QStringList>

class TQnStats;
class TQuestionReport;

class TQuestionStatsReport
{
public:
    // Writes into the report that is running; it outlives this object.
    explicit TQuestionStatsReport(TQuestionReport &report) : fReport(report) {}

    void PrintStatistics(const QString &title, const TQnStats &stats);

    // The item discrimination row of one answer: label, P, R, M and, with answers and a set R, the bar mark
    // placed 20 characters per unit of R after 40 blanks, with the share in percent and " *" for the correct one.
    static QString DiscriminationRow(const QString &label, int count, int candidates, float itemDisc, float pcMean,
                                     bool correct, const QString &suffix = QString());

private:
    TQuestionReport &fReport;
};
