#pragma once
// Which text class a question of a style holds. Each style registers its creator here, so the question record
// can create texts of styles it does not know itself.
#include "model/BaseQuestion.h"

#include <functional>
#include <memory>
#include <optional>

class TAnswerKeyRead;
enum class TQuestionNaming;

using TQuestionTextCreator = std::function<std::unique_ptr<TBaseQuestion>(TQuestion *owner)>;

// The figures of a style's item statistics that a report can show in its item rows, one bit each.
enum TItemStatsFigure : unsigned {
    isfFacility = 1u << 0,
    isfDiscrimination = 1u << 1,
    isfPointBiserial = 1u << 2,
    isfCorrect = 1u << 3,
    isfThirds = 1u << 4,
    isfResponseFrequency = 1u << 5,
    isfPercent = 1u << 6,
    isfMeanResponse = 1u << 7,
    isfItemDiscrimination = 1u << 8,
    isfPentiles = 1u << 9,
    isfNumberPassed = 1u << 10,
    isfMean = 1u << 11,
    isfStdDev = 1u << 12,
};
// What a report shows of each response of an answer (single correct answer, each true/false statement).
inline constexpr unsigned isfResponses =
    isfThirds | isfResponseFrequency | isfPercent | isfMeanResponse | isfItemDiscrimination;

// What the examination half makes of a question of the style: one record per style, registered with its creator.
// An output, import, print or window decides from it whether and how it holds the style, so that what the export
// dialog offers is what the writers then write, and the exchange file and the statistics import agree on which
// file records a style fits.
struct TQuestionStyleTraits {
    // A question's statistics keep its own point-biserial (one answer per question: single correct answer, single
    // true/false).
    bool QuestionBiserial = false;
    // An item form in QTI 1.2 (the assessment package, the questions' QTI export and the web delivery text).
    bool QTI = false;
    // The style byte of a question record in the delivery product's exchange file: 0 TFD, 1 SCA, 2 OSCE,
    // 3 EMI; -1 for a style the file has no code for.
    int ExchangeStyle = -1;
    // The exchange file (.exm) has records for the style, so its questions can go to it.
    bool ExchangeFile = false;
    // The exchange and statistics file styles (bit 1 << code) whose records fit a question of the style: the one
    // test the writers, the statistics import and the defined-examination import share.
    unsigned FitsExchangeStyles = 0;
    // A record of the file style ExchangeStyle, read without its bank question, stands for this style (one style
    // per code).
    bool ReadFromExchangeStyle = false;
    // The style has items (parts, stems, statements) below its text.
    bool HasItems = false;
    // The style has options that its items answer from (extended matching).
    bool HasOptions = false;
    // Each item is answered on its own, so the answer is a set of responses (multiple true/false).
    bool MultipleResponse = false;
    // An examination chooses which of the question's items it sets (the item choice of an examination question).
    bool ItemsChosenPerExam = false;
    // Each item is a question of the examination of its own (the stems of extended matching): numbered, printed,
    // delivered and analysed one by one.
    bool ItemsAreExamQuestions = false;
    // The style of an examination that sets the question's items one by one as questions of that style (single
    // true/false for multiple true/false); qsNone when none does.
    TQuestionStyle ItemStyle = qsNone;
    // An examination counts a question of the style as one of this style when it asks whether its questions are
    // of one style (the stems of extended matching are single-answer questions); none: the style itself.
    std::optional<TQuestionStyle> SameStyleAs = std::nullopt;
    // An examination of the style goes to the clinical delivery product's own package.
    bool ClinicalPackage = false;
    // Questions of the style can be exported to the clinical delivery product (modified essays, short written
    // answers, stations).
    bool ClinicalExport = false;
    // The question is a clinical station: its items are the station's questions (numbered and laid out by the
    // station, not by the report's format), with responses, borders and scores of their own, and it is named with
    // the station label.
    bool Station = false;
    // The question and its items print and export their feedback (positive and negative).
    bool PrintsFeedback = false;
    // The items are the written parts of an essay (modified essay, patient management problem), each with a
    // model answer and a score.
    bool EssayParts = false;
    // The answer the editor takes is a model answer (written answers), in place of the negative feedback.
    bool ModelAnswer = false;
    // The texts are one per person of the examination (candidate, examiner, role player...), not per language.
    bool PersonSheets = false;
    // The options may be hotspots on the question's picture (single correct answer).
    bool Hotspots = false;
    // The question is answered against a key (correct answers, omits), so its reports can show what is correct.
    bool KeyedAnswer = false;
    // The question is scored by an examiner's marks (written answers, stations), not against a key.
    bool ExaminerMarked = false;
    // The first part of a Word document of the style (its template and its import) names the style so; nullptr
    // for a style without a Word template.
    const char *WordMarker = nullptr;
    // A new, empty statistics entry of the style, for the records of a statistics file to fill; nullptr for a
    // style that keeps no statistics (none, multiple correct answer).
    std::unique_ptr<TQnStats> (*NewStats)(const QString &bankName, TRecordset *table) = nullptr;
    // A style no longer offered whose old rows are edited and keep their feedback and statistics as those of
    // this style (multiple correct answer: single correct answer); none: the style itself.
    std::optional<TQuestionStyle> OldRowsAs = std::nullopt;
    // The figures of the items' statistics a report shows in its item rows (TItemStatsFigure bits); 0: the
    // report has no item statistics rows for the style.
    unsigned ItemStatsFigures = 0;
    // The item statistics also hold the candidates who marked several answers ("Multi") and none ("Blank"), as
    // two records before the items (single correct answer).
    bool MultiAndBlankRecords = false;
    // Reads the answer keys of the style's questions from their key columns alone, for the statistics import;
    // nullptr: their keys come from a load at llAnswerKeys.
    void (*ReadAnswerKeys)(const TAnswerKeyRead &read) = nullptr;

    // An examination may set the question's items one by one as questions of another style.
    bool HasItemStyle() const { return ItemStyle != qsNone; }
};
// The NewStats of a style whose statistics entries are of class S.
template <class S> std::unique_ptr<TQnStats> NewStatsOf(const QString &bankName, TRecordset *table)
{
    return std::make_unique<S>(bankName, table);
}
inline constexpr int kExchangeTFD = 0, kExchangeSCA = 1, kExchangeOSCE = 2, kExchangeEMI = 3;
inline constexpr unsigned ExchangeStyleBit(int code)
{
    return 1u << unsigned(code);
}

// A later registration for the same style replaces the earlier one; without traits the style keeps the ones it
// was registered with.
void RegisterQuestionStyle(TQuestionStyle style, TQuestionTextCreator creator);
void RegisterQuestionStyle(TQuestionStyle style, TQuestionTextCreator creator, const TQuestionStyleTraits &traits);
// The style's traits. The two styles without classes (none, multiple correct answer: old rows only) fit the
// single-answer file records and have no other trait; any other number has none.
const TQuestionStyleTraits &QuestionStyleTraits(TQuestionStyle style);
// Whether records of the exchange or statistics file style (its code) fit a question of the style.
bool StyleFitsExchangeStyle(int fileStyle, TQuestionStyle style);
// Whether an examination chooses items within one question of the style (items chosen per examination, the
// question staying one question of the examination).
bool ItemsChosenWithinQuestion(TQuestionStyle style);
// Whether, in an examination of examStyle, each item of a question of the style counts as a question of its own:
// the stems of extended matching always, the items of a style whose item style the examination has.
bool ItemsCountAsQuestions(TQuestionStyle style, TQuestionStyle examStyle);
// Whether an examination of the style sets the items of another style's questions one by one as its questions
// (single true/false: the statements of multiple true/false).
bool ExamOfItemStyle(TQuestionStyle examStyle);
// The style whose Word documents begin with the marker; qsNone for any other text.
TQuestionStyle QuestionStyleOfWordMarker(const QString &marker);
// The style whose editing, feedback and statistics old rows of the style take (OldRowsAs, or the style itself).
TQuestionStyle OldRowsStyleOf(TQuestionStyle style);
// The style an examination counts a question of the style as (SameStyleAs, or the style itself).
TQuestionStyle ExamStyleOf(TQuestionStyle style);
// How a bank whose questions are of the style names them: a bank of stations with the station label.
TQuestionNaming QuestionNamingOf(TQuestionStyle style);
// The style a question record of the file style stands for when read without its bank question; qsNone for a
// code no style reads.
TQuestionStyle QuestionStyleOfExchangeStyle(int fileStyle);
// A new, empty text of the style; nullptr for a style without texts (none, multiple correct answer) or one that
// has not been registered.
std::unique_ptr<TBaseQuestion> CreateQuestionText(TQuestionStyle style, TQuestion *owner);
bool QuestionStyleHasTexts(TQuestionStyle style);
