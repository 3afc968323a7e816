#pragma once
// Scores, rating scales and importance groups of a clinical station. The bank holds one as the defaults of its
// stations; a station holds its own whose Parent is the bank's while it loads or saves. An unset score is NaN;
// a NULL column takes the parent's value, and a value equal to the parent's is stored as NULL.
#include "data/TupleList.h"
#include "util/StringList.h"

#include <cmath>
#include <cstdint>
#include <limits>

class TovDataset;

// How a rating scale is printed on the sheet; stored as NULL, "N", "Y", "Z", "X".
enum TOSCEScorePrint : std::uint8_t { ospDefault, ospNone, ospPrint, ospPrintFirst, ospPrintScore };

enum TOSCENoInherit : int { oniMaxScore, oniBonusMarks, oniWeightedScore, oniPassMark, oniPredictedMark };

// Scores that never take the parent's value.
class TOSCENoInherits
{
public:
    constexpr TOSCENoInherits() = default;
    constexpr TOSCENoInherits(std::initializer_list<TOSCENoInherit> members)
    {
        for (TOSCENoInherit m : members)
            Include(m);
    }
    constexpr bool Contains(TOSCENoInherit m) const { return (fBits >> m) & 1u; }
    constexpr void Include(TOSCENoInherit m) { fBits |= 1u << m; }
    constexpr void Exclude(TOSCENoInherit m) { fBits &= ~(1u << m); }
    constexpr bool IsEmpty() const { return fBits == 0; }
    constexpr bool operator==(const TOSCENoInherits &) const = default;

private:
    unsigned fBits = 0;
};

TOSCEScorePrint ReadScorePrint(const QVariant &value);
// ospDefault gives a NULL value.
QVariant WriteScorePrint(TOSCEScorePrint mode);

class TOSCEScoreDetail
{
public:
    static constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    // The comma-text columns hold at most this many characters.
    static constexpr int MaxListText = 250;

    TOSCEScoreDetail();
    TOSCEScoreDetail(const TOSCEScoreDetail &) = delete;
    TOSCEScoreDetail &operator=(const TOSCEScoreDetail &) = delete;
    virtual ~TOSCEScoreDetail();

    virtual void Assign(const TOSCEScoreDetail *source);
    virtual bool Compare(const TOSCEScoreDetail *other) const;
    virtual bool LoadFromFile(TovDataset *dataset);
    virtual bool PartialLoadFromFile(TovDataset *dataset, int level);
    // Every score becomes unset, as for a new station.
    virtual void CreateQuestion();
    // A new bank's defaults: unset scores, items out of 0 with a pass mark of 0 and a weight of 100.
    virtual void CreateBank();
    // Raises EDatabaseError, writing nothing further, for a comma text longer than its column.
    virtual void SaveToFile(TovDataset *dataset) const;

    TOSCEScoreDetail *Parent() const { return fParent; }
    void SetParent(TOSCEScoreDetail *parent) { fParent = parent; }
    const TOSCENoInherits &NoInherit() const { return fNoInherit; }
    void SetNoInherit(const TOSCENoInherits &value) { fNoInherit = value; }

    float BonusMarks() const { return fBonusMarks; }
    void SetBonusMarks(float v) { fBonusMarks = v; }
    float BorderlineRating() const { return fBorderlineRating; }
    void SetBorderlineRating(float v) { fBorderlineRating = v; }
    float CCTScore() const { return fCCTScore; }
    void SetCCTScore(float v) { fCCTScore = v; }
    float EbelScore() const { return fEbelScore; }
    void SetEbelScore(float v) { fEbelScore = v; }
    float MaxScore() const { return fMaxScore; }
    void SetMaxScore(float v) { fMaxScore = v; }
    float PassMark() const { return fPassMark; }
    void SetPassMark(float v) { fPassMark = v; }
    bool PassMarkUsesGrade() const { return fPassMarkUsesGrade; }
    void SetPassMarkUsesGrade(bool v) { fPassMarkUsesGrade = v; }
    float PredictedMark() const { return fPredictedMark; }
    void SetPredictedMark(float v) { fPredictedMark = v; }
    float QnMaxScore() const { return fQnMaxScore; }
    void SetQnMaxScore(float v) { fQnMaxScore = v; }
    float QnPassMark() const { return fQnPassMark; }
    void SetQnPassMark(float v) { fQnPassMark = v; }
    float QnWeightedScore() const { return fQnWeightedScore; }
    void SetQnWeightedScore(float v) { fQnWeightedScore = v; }
    float WeightedScore() const { return fWeightedScore; }
    void SetWeightedScore(float v) { fWeightedScore = v; }
    int ImportanceDefault() const { return fImportanceDefault; }
    void SetImportanceDefault(int v) { fImportanceDefault = v; }

    TOSCEScorePrint GradePrint() const { return fGradePrint; }
    void SetGradePrint(TOSCEScorePrint v) { fGradePrint = v; }
    TOSCEScorePrint ResponsePrint() const { return fResponsePrint; }
    void SetResponsePrint(TOSCEScorePrint v) { fResponsePrint = v; }
    TOSCEScorePrint StationPrint() const { return fStationPrint; }
    void SetStationPrint(TOSCEScorePrint v) { fStationPrint = v; }

    // Setting a list replaces the content of the detail's own list (handing back its own list changes nothing).
    TStringList &GradeScore() { return fGradeScore; }
    const TStringList &GradeScore() const { return fGradeScore; }
    void SetGradeScore(const TStringList &v) { CopyList(fGradeScore, v); }
    TStringList &GradeText() { return fGradeText; }
    const TStringList &GradeText() const { return fGradeText; }
    void SetGradeText(const TStringList &v) { CopyList(fGradeText, v); }
    TStringList &ImportanceScore() { return fImportanceScore; }
    const TStringList &ImportanceScore() const { return fImportanceScore; }
    void SetImportanceScore(const TStringList &v) { CopyList(fImportanceScore, v); }
    TStringList &ImportanceText() { return fImportanceText; }
    const TStringList &ImportanceText() const { return fImportanceText; }
    void SetImportanceText(const TStringList &v) { CopyList(fImportanceText, v); }
    TStringList &ResponseScore() { return fResponseScore; }
    const TStringList &ResponseScore() const { return fResponseScore; }
    void SetResponseScore(const TStringList &v) { CopyList(fResponseScore, v); }
    TStringList &ResponseText() { return fResponseText; }
    const TStringList &ResponseText() const { return fResponseText; }
    void SetResponseText(const TStringList &v) { CopyList(fResponseText, v); }
    TStringList &StationScore() { return fStationScore; }
    const TStringList &StationScore() const { return fStationScore; }
    void SetStationScore(const TStringList &v) { CopyList(fStationScore, v); }
    TStringList &StationText() { return fStationText; }
    const TStringList &StationText() const { return fStationText; }
    void SetStationText(const TStringList &v) { CopyList(fStationText, v); }

    // (old group, new group) pairs recorded when the settings dialog renumbers the importance groups.
    TOvTupleList &ImportanceChanges() { return fImportanceChanges; }
    const TOvTupleList &ImportanceChanges() const { return fImportanceChanges; }

    // Three Boolean views of each print mode, as the settings dialog edits them.
    bool PrintStation() const { return IsPrint(fStationPrint); }
    void SetPrintStation(bool v) { SetPrint(fStationPrint, v); }
    bool StationFirstOnly() const { return fStationPrint == ospPrintFirst; }
    void SetStationFirstOnly(bool v) { SetFirstOnly(fStationPrint, v); }
    bool PrintStationScore() const { return fStationPrint == ospPrintScore; }
    void SetPrintStationScore(bool v) { SetPrintScore(fStationPrint, v); }
    bool PrintGrade() const { return IsPrint(fGradePrint); }
    void SetPrintGrade(bool v) { SetPrint(fGradePrint, v); }
    bool GradeFirstOnly() const { return fGradePrint == ospPrintFirst; }
    void SetGradeFirstOnly(bool v) { SetFirstOnly(fGradePrint, v); }
    bool PrintGradeScore() const { return fGradePrint == ospPrintScore; }
    void SetPrintGradeScore(bool v) { SetPrintScore(fGradePrint, v); }
    bool PrintResponse() const { return IsPrint(fResponsePrint); }
    void SetPrintResponse(bool v) { SetPrint(fResponsePrint, v); }
    bool RespFirstOnly() const { return fResponsePrint == ospPrintFirst; }
    void SetRespFirstOnly(bool v) { SetFirstOnly(fResponsePrint, v); }
    bool PrintRespScore() const { return fResponsePrint == ospPrintScore; }
    void SetPrintRespScore(bool v) { SetPrintScore(fResponsePrint, v); }

private:
    static void CopyList(TStringList &own, const TStringList &given)
    {
        if (&own != &given)
            own.Assign(given);
    }
    static bool IsPrint(TOSCEScorePrint m) { return m == ospPrint || m == ospPrintFirst; }
    static void SetPrint(TOSCEScorePrint &m, bool v);
    static void SetFirstOnly(TOSCEScorePrint &m, bool v);
    static void SetPrintScore(TOSCEScorePrint &m, bool v);

    float fBonusMarks = NaN;
    float fBorderlineRating = NaN;
    float fCCTScore = NAN;
    float fEbelScore = NAN;
    TOSCEScorePrint fGradePrint = ospDefault;
    TStringList fGradeScore;
    TStringList fGradeText;
    TOvTupleList fImportanceChanges;
    int fImportanceDefault = 0;
    TStringList fImportanceScore;
    TStringList fImportanceText;
    float fMaxScore = NaN;
    TOSCENoInherits fNoInherit;
    TOSCEScoreDetail *fParent = nullptr;
    float fPassMark = NaN;
    bool fPassMarkUsesGrade = false;
    float fPredictedMark = NaN;
    float fQnMaxScore = NaN;
    float fQnPassMark = NaN;
    float fQnWeightedScore = NaN;
    TOSCEScorePrint fResponsePrint = ospDefault;
    TStringList fResponseScore;
    TStringList fResponseText;
    TOSCEScorePrint fStationPrint = ospDefault;
    TStringList fStationScore;
    TStringList fStationText;
    float fWeightedScore = NaN;
};
