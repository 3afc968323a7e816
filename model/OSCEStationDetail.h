/*
 * A station object combines its own plain fields with two owned detail objects, and a large part
 * of its interface just forwards to those two. A caller fills it from a dataset row or with the
 * setters, reads and edits it, and writes it back with SaveToFile. The forwarding methods
 * dereference the owned pointers unchecked, which holds because the constructor creates both
 * objects and the replacing setters refuse null. Setters store what they get without checks; text
 * limits are applied only on saving.
 */
#pragma once
// The settings of one clinical station sheet: its kind, short title, response numbering, tick-box columns, and
// the owned border and score settings that inherit from the bank. The mark-sheet layout stamps Page, FirstArea
// and LastArea while it places the station header; they are never stored.
#include "model/OSCEBorderDetail.h"
#include "model/OSCEScoreDetail.h"
#include "util/StringList.h"
#include "util/TLHVDefs.h"

#include <memory>

// A forward declaration is enough because the dataset appears here only as a pointer.
class TovDataset;

// Editing through this class changes the station's own detail objects. The parent links are plain
// pointers, so whoever sets them must keep the parents alive while they are in use.
class TOSCEStationDetail
{
public:
    // The stored text columns of the station row hold at most this many characters.
    static constexpr int MaxShortText = 50;

    TOSCEStationDetail();
    // Copying is off because the details are held by unique pointers. To duplicate a station,
    // construct a new one and call Assign on it.
    TOSCEStationDetail(const TOSCEStationDetail &) = delete;
    TOSCEStationDetail &operator=(const TOSCEStationDetail &) = delete;
    // Virtual, so a derived station can be destroyed through a pointer to this class. The body is
    // in the source file.
    virtual ~TOSCEStationDetail();

    // A null source or the station itself is a no-op. Layout numbers and the parent are not taken
    // over.
    virtual void Assign(const TOSCEStationDetail *source);
    // Goes through the virtual PartialLoadFromFile with the level for everything, so an override
    // of that method also takes effect here.
    virtual bool LoadFromFile(TovDataset *table, TOSCEBorderDetail *parentBorder, TOSCEScoreDetail *parentScore);
    // False when the row lacks a column or holds a value that does not convert; what was read before stays.
    virtual bool PartialLoadFromFile(TovDataset *table, int level, TOSCEScoreDetail *parentScore,
                                     TOSCEBorderDetail *parentBorder);
    // Sets field values in the current row and does not itself append or post, so the caller must
    // have the row ready for writing. A null table does nothing. Exceptions are not caught here,
    // unlike in the load, and reach the caller.
    virtual void SaveToFile(TovDataset *table, TOSCEBorderDetail *parentBorder, TOSCEScoreDetail *parentScore);
    virtual bool Compare(const TOSCEStationDetail *other) const;
    // Passed on to the border and score settings only; the station's own fields keep their values.
    virtual void CreateQuestion();

    TOSCEStationDetail *Parent() const { return fParent; }
    // Also chains the border and score settings to the parent's.
    void SetParent(TOSCEStationDetail *parent);

    // The station keeps ownership. The pointer is good until SetBorderDetail installs another
    // object or the station is destroyed, and it allows changes even when taken from a const
    // station.
    TOSCEBorderDetail *BorderDetail() const { return fBorderDetail.get(); }
    void SetBorderDetail(std::unique_ptr<TOSCEBorderDetail> value);
    TOSCEScoreDetail *ScoreDetail() const { return fScoreDetail.get(); }
    // Takes ownership and destroys the previous score object; null leaves the present one in
    // place. References to its lists, such as those from GradeText, end with it.
    void SetScoreDetail(std::unique_ptr<TOSCEScoreDetail> value);

    TOSCEStnStyle StnStyle() const { return fStnStyle; }
    void SetStnStyle(TOSCEStnStyle v) { fStnStyle = v; }
    const QString &ShortTitle() const { return fShortTitle; }
    // No limit applies here: a title of 60 characters stays whole in memory, while the saved one
    // has at most MaxShortText, that is 50. A station loaded back from that row therefore compares
    // as different.
    void SetShortTitle(const QString &v) { fShortTitle = v; }
    bool DoubleStn() const { return fDoubleStn; }
    void SetDoubleStn(bool v) { fDoubleStn = v; }
    TNumberStyle ResponseNumbering() const { return fResponseNumbering; }
    void SetResponseNumbering(TNumberStyle v) { fResponseNumbering = v; }
    const QString &ResponseSeparator() const { return fResponseSeparator; }
    // Limited to MaxShortText on saving, like the short title.
    void SetResponseSeparator(const QString &v) { fResponseSeparator = v; }
    bool TickBoxEx() const { return fTickBoxEx; }
    void SetTickBoxEx(bool v) { fTickBoxEx = v; }
    bool TickBoxRP() const { return fTickBoxRP; }
    void SetTickBoxRP(bool v) { fTickBoxRP = v; }
    // Changes made through this reference go directly into the station, with no notification. The
    // const overload below serves read-only callers.
    TStringList &TickBoxHeadingsEx() { return fTickBoxHeadingsEx; }
    const TStringList &TickBoxHeadingsEx() const { return fTickBoxHeadingsEx; }
    void SetTickBoxHeadingsEx(const TStringList &v);
    TStringList &TickBoxHeadingsRP() { return fTickBoxHeadingsRP; }
    const TStringList &TickBoxHeadingsRP() const { return fTickBoxHeadingsRP; }
    void SetTickBoxHeadingsRP(const TStringList &v);
    // Starts at 0 and is not reset by a load or by Assign, so a value from an earlier layout
    // remains until it is set again.
    int Page() const { return fPage; }
    void SetPage(int v) { fPage = v; }
    int FirstArea() const { return fFirstArea; }
    void SetFirstArea(int v) { fFirstArea = v; }
    int LastArea() const { return fLastArea; }
    void SetLastArea(int v) { fLastArea = v; }

    // The responses of the station are scored by importance groups.
    bool UseGroups() const { return fScoreDetail->ImportanceText().Count() > 0; }

    // Straight through to the score settings (stored values: an unset score reads NaN).
    float BorderlineRating() const { return fScoreDetail->BorderlineRating(); }
    // The forwarding setters keep no copy in the station, so a value set here and one set through
    // ScoreDetail are the same value.
    void SetBorderlineRating(float v) { fScoreDetail->SetBorderlineRating(v); }
    float MaxScore() const { return fScoreDetail->MaxScore(); }
    void SetMaxScore(float v) { fScoreDetail->SetMaxScore(v); }
    float WeightedScore() const { return fScoreDetail->WeightedScore(); }
    void SetWeightedScore(float v) { fScoreDetail->SetWeightedScore(v); }
    float PassMark() const { return fScoreDetail->PassMark(); }
    void SetPassMark(float v) { fScoreDetail->SetPassMark(v); }
    float PredictedMark() const { return fScoreDetail->PredictedMark(); }
    void SetPredictedMark(float v) { fScoreDetail->SetPredictedMark(v); }
    float BonusMarks() const { return fScoreDetail->BonusMarks(); }
    void SetBonusMarks(float v) { fScoreDetail->SetBonusMarks(v); }
    float EbelScore() const { return fScoreDetail->EbelScore(); }
    void SetEbelScore(float v) { fScoreDetail->SetEbelScore(v); }
    float CCTScore() const { return fScoreDetail->CCTScore(); }
    void SetCCTScore(float v) { fScoreDetail->SetCCTScore(v); }
    bool PassMarkUsesGrade() const { return fScoreDetail->PassMarkUsesGrade(); }
    void SetPassMarkUsesGrade(bool v) { fScoreDetail->SetPassMarkUsesGrade(v); }
    // The score lists are returned for direct editing and have no const overload, so a const
    // station has to reach them through ScoreDetail.
    TStringList &StationScore() { return fScoreDetail->StationScore(); }
    void SetStationScore(const TStringList &v) { fScoreDetail->SetStationScore(v); }
    TStringList &StationText() { return fScoreDetail->StationText(); }
    void SetStationText(const TStringList &v) { fScoreDetail->SetStationText(v); }
    bool PrintStation() const { return fScoreDetail->PrintStation(); }
    void SetPrintStation(bool v) { fScoreDetail->SetPrintStation(v); }
    bool PrintStationScore() const { return fScoreDetail->PrintStationScore(); }
    void SetPrintStationScore(bool v) { fScoreDetail->SetPrintStationScore(v); }
    bool StationFirstOnly() const { return fScoreDetail->StationFirstOnly(); }
    void SetStationFirstOnly(bool v) { fScoreDetail->SetStationFirstOnly(v); }
    TStringList &GradeScore() { return fScoreDetail->GradeScore(); }
    void SetGradeScore(const TStringList &v) { fScoreDetail->SetGradeScore(v); }
    TStringList &GradeText() { return fScoreDetail->GradeText(); }
    void SetGradeText(const TStringList &v) { fScoreDetail->SetGradeText(v); }
    bool PrintGrade() const { return fScoreDetail->PrintGrade(); }
    void SetPrintGrade(bool v) { fScoreDetail->SetPrintGrade(v); }
    bool PrintGradeScore() const { return fScoreDetail->PrintGradeScore(); }
    void SetPrintGradeScore(bool v) { fScoreDetail->SetPrintGradeScore(v); }
    bool GradeFirstOnly() const { return fScoreDetail->GradeFirstOnly(); }
    void SetGradeFirstOnly(bool v) { fScoreDetail->SetGradeFirstOnly(v); }
    TStringList &ResponseScore() { return fScoreDetail->ResponseScore(); }
    void SetResponseScore(const TStringList &v) { fScoreDetail->SetResponseScore(v); }
    TStringList &ResponseText() { return fScoreDetail->ResponseText(); }
    void SetResponseText(const TStringList &v) { fScoreDetail->SetResponseText(v); }
    bool PrintResponse() const { return fScoreDetail->PrintResponse(); }
    void SetPrintResponse(bool v) { fScoreDetail->SetPrintResponse(v); }
    bool PrintRespScore() const { return fScoreDetail->PrintRespScore(); }
    void SetPrintRespScore(bool v) { fScoreDetail->SetPrintRespScore(v); }
    bool RespFirstOnly() const { return fScoreDetail->RespFirstOnly(); }
    void SetRespFirstOnly(bool v) { fScoreDetail->SetRespFirstOnly(v); }
    TStringList &ImportanceScore() { return fScoreDetail->ImportanceScore(); }
    void SetImportanceScore(const TStringList &v) { fScoreDetail->SetImportanceScore(v); }
    // UseGroups looks at the count of this list: with no entries it is false, and a single entry
    // is enough to make it true.
    TStringList &ImportanceText() { return fScoreDetail->ImportanceText(); }
    void SetImportanceText(const TStringList &v) { fScoreDetail->SetImportanceText(v); }
    int ImportanceDefault() const { return fScoreDetail->ImportanceDefault(); }
    void SetImportanceDefault(int v) { fScoreDetail->SetImportanceDefault(v); }
    float QnMaxScore() const { return fScoreDetail->QnMaxScore(); }
    void SetQnMaxScore(float v) { fScoreDetail->SetQnMaxScore(v); }
    float QnWeightedScore() const { return fScoreDetail->QnWeightedScore(); }
    void SetQnWeightedScore(float v) { fScoreDetail->SetQnWeightedScore(v); }
    float QnPassMark() const { return fScoreDetail->QnPassMark(); }
    void SetQnPassMark(float v) { fScoreDetail->SetQnPassMark(v); }

    // Straight through to the border settings.
    TBorder HeaderBorder() const { return fBorderDetail->HeaderBorder(); }
    // Changes the station's own border object; nothing is written to a table until SaveToFile
    // runs.
    void SetHeaderBorder(TBorder v) { fBorderDetail->SetHeaderBorder(v); }
    TBorderLine HeaderBorderLine() const { return fBorderDetail->HeaderBorderLine(); }
    void SetHeaderBorderLine(TBorderLine v) { fBorderDetail->SetHeaderBorderLine(v); }
    TBorderLineWidth HeaderBorderWidth() const { return fBorderDetail->HeaderBorderWidth(); }
    void SetHeaderBorderWidth(TBorderLineWidth v) { fBorderDetail->SetHeaderBorderWidth(v); }
    TBorder QuestionBorder() const { return fBorderDetail->QuestionBorder(); }
    void SetQuestionBorder(TBorder v) { fBorderDetail->SetQuestionBorder(v); }
    TResponseBorderStyle ResponseBorder() const { return fBorderDetail->ResponseBorder(); }
    void SetResponseBorder(TResponseBorderStyle v) { fBorderDetail->SetResponseBorder(v); }
    TBorderLine RespBorderLine() const { return fBorderDetail->RespBorderLine(); }
    void SetRespBorderLine(TBorderLine v) { fBorderDetail->SetRespBorderLine(v); }
    TBorderLineWidth RespBorderWidth() const { return fBorderDetail->RespBorderWidth(); }
    void SetRespBorderWidth(TBorderLineWidth v) { fBorderDetail->SetRespBorderWidth(v); }

private:
    // Not owned and never deleted here; null means that no parent station was set.
    TOSCEStationDetail *fParent = nullptr;
    // Never null after construction, apart from the moment of destruction; the forwarding methods
    // depend on it.
    std::unique_ptr<TOSCEBorderDetail> fBorderDetail;
    std::unique_ptr<TOSCEScoreDetail> fScoreDetail;
    // Stored as an integer and cast back on loading without a range check, so the numbers of the
    // enumerators are part of the stored format. Renumbering them would change the meaning of
    // existing rows. The same goes for fResponseNumbering.
    TOSCEStnStyle fStnStyle = ossNone;
    QString fShortTitle;
    // Stored as Y or N, whereas the two tick-box flags are stored as T or F.
    bool fDoubleStn = false;
    TNumberStyle fResponseNumbering = nsNone;
    QString fResponseSeparator;
    bool fTickBoxEx = false;
    bool fTickBoxRP = false;
    // Each heading list is stored in a single column as comma text, independently of its flag, so
    // headings survive while the tick boxes are switched off.
    TStringList fTickBoxHeadingsRP;
    TStringList fTickBoxHeadingsEx;
    // The three layout numbers take no part in Assign, Compare, load or save.
    int fLastArea = 0;
    int fPage = 0;
    int fFirstArea = 0;
};
