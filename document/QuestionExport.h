#pragma once
// The CSV rows of one question: the columns the report options switch on, with short or long headings, one row
// per statistics entry, option and item (or everything on one row), appended to the list of the question's
// style with the heading row kept and merged at line 0. The statistics column groups (QuestionStatsColumns) and
// the fixed item-sheet layout (ItemExportLayout) work on the same state.
#include "document/PrintDefs.h"
#include "util/StringList.h"
#include "util/TLHVDefs.h"

#include <QByteArray>
#include <QString>
#include <vector>

class TBaseQuestion;
class TEMQuestion;
class TOvRichEdit;
class TQnStats;
class TQuestion;
class TQuestionStyleList;

class TQuestionExport
{
public:
    TQuestionExport(TQuestion &question, TOvRichEdit &richEdit, TQuestionStyleList &strings,
                    const TReportOptions &options);
    // The whole export of the question; an error still leaves the heading row merged and the row appended.
    void Run();

    // --- what the column groups share
    TQuestion &Question;
    TOvRichEdit &RichEdit;
    TStringList &List; // the list of the question's style
    const TReportOptions Options;
    TQuestionStyle Style;
    TStringList Headings;
    TStringList Row;
    // The statistics entries being exported, in ascending key order.
    std::vector<TQnStats *> DatedStats;
    // The text of the settings' language: statistics and scores come from it.
    TBaseQuestion *StatsText = nullptr;
    bool HeadingsWanted = false;
    bool FirstItem = false;
    int ItemStatsLeadIn = 0;
    int RespStatsLeadIn = 0;

    // The short or the long heading, as the options ask.
    QString Heading(const QString &shortHeading, const QString &longHeading) const;
    void AddHeading(const QString &shortHeading, const QString &longHeading);
    // The heading when asked for, and the value.
    void AddColumn(bool withHeading, const QString &shortHeading, const QString &longHeading, const QString &value);
    // The current row goes to the list and a new one starts with leadIn empty cells.
    void NewRow(int leadIn);
    bool StatsOn() const { return Options.AllStats || Options.MostRecentStats >= 1; }
    bool HaveDatedStats() const { return StatsOn() && !DatedStats.empty(); }

    // Rich text as plain text, trimmed at both ends.
    QString Plain(const QByteArray &rich);

    // --- value formats
    // The first n characters of a label.
    static QString Cut(const QString &label, int n) { return label.left(n); }
    // The first character of a label for a short heading; an empty label then ends the export with an error.
    QString Initial(const QString &label) const;
    // Scores: two decimals, an unset one "NAN".
    static QString Score(float value);
    // Statistics: the decimals given, "n/a" when unset.
    static QString Real(float value, int decimals = 2);
    // Correlations: as Real, and "n/a" outside -1 to 1.
    static QString Correlation(float value, int decimals = 2);
    // Counts: "n/a" when negative.
    static QString Count(int value);
    static QString Date(double testDate);
    // Count / candidates as a percentage ("%.2f") or a fraction ("%.3f"); "n/a" when the count is negative or
    // the candidates are below 1.
    static QString Percent(int count, int candidates);
    static QString Fraction(int count, int candidates);
    // Plain field texts lose trailing blanks and control characters.
    static QString Field(const QString &text);

private:
    void ExportLanguage(int language);
    void QuestionColumns(TBaseQuestion &text);
    void ScoreColumns();
    void SummaryColumns();
    void QuestionStatistics();
    void OptionsItemsAndAnswers(TBaseQuestion &text);
    bool ItemSectionWanted() const;
    bool ItemExported(const TBaseQuestion &text, int index) const;
    void ItemColumns(TBaseQuestion &text, int index);
    void EMAnswerBlock(TEMQuestion &em, int index);
    void MergeHeadings();

    int fQuestionLeadIn = 0;
    int fStatsLeadIn = 0;
    int fSingleBlockStart = -1;
    int fMultipleBlockStart = -1;
};

// Installs the question exporter the model forwards its ExportToFile and VarelPreview to.
void InstallQuestionExport();
