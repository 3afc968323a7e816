#pragma once
// A checklist item of a clinical station: the thing the examiner observes, with its responses (the mark rows),
// grade scale, scores and borders. Unset scores and borders resolve through a private snapshot of the station's
// settings and, below it, through last-resort defaults the mark-sheet editor sets from the bank.
#include "data/SqlUtils.h"
#include "model/OSCEResponse.h"
#include "model/OSCEStationDetail.h"

#include <memory>

class TCustomBank;
class TOSCEStation;
class TQuestion;

class TCustomOSCEItem : public TCustomItem
{
public:
    explicit TCustomOSCEItem(const TOSCEStationDetail *stationDetail = nullptr);

    // --- the question editor ---
    void LoadEditorValues(TEditorValues &values, const TEditorContext &editor) override;
    void StoreEditorValues(const TEditorValues &values, const TEditorContext &editor) override;
    ~TCustomOSCEItem() override;

    void Assign(const TCustomItem *other) override;
    bool Compare(const TCustomItem *other) const override;
    bool LoadFromFile(TRecordset *table) override { return LoadFromTables(table, nullptr); }
    bool PartialLoadFromFile(TRecordset *table, int) override { return LoadFromTables(table, nullptr); }
    // Reads the current item row and its responses: from the response dataset as it stands when one is given,
    // else from the item's own response rows.
    bool LoadFromTables(TRecordset *itemTable, TRecordset *responseTable);
    void CreateItem(int itemNo) override;
    // Writes the current item row and rewrites the item's responses, renumbered from 0 in list order; the
    // caller has put the item dataset into insert or edit mode and posts it.
    void SaveToFile(TRecordset *table) override;
    // Deletes the item's response rows; the item row is left to the caller.
    void Delete(TRecordset *table);

    float GetDefaultMaxScore() const;
    float MaxScore() const;
    void SetMaxScore(float v);
    float PassMark() const;
    void SetPassMark(float v);
    float WeightedScore() const;
    void SetWeightedScore(float v);
    TBorder BorderStyle() const;
    void SetBorderStyle(TBorder v);

    float HighestScore() const;
    float LowestScore() const;
    float HighestGrade() const;
    float LowestGrade() const;
    bool HasGrade() const;
    int ResponseCount() const;

    // The values as stored: NaN or [bsDefault] where the station's apply.
    float StoredMaxScore() const { return fMaxScore; }
    float StoredPassMark() const { return fPassMark; }
    float StoredWeightedScore() const { return fWeightedScore; }
    TBorder StoredBorderStyle() const { return fBorderStyle; }

    int ExamNo() const { return fExamNo; }
    void SetExamNo(int v) { fExamNo = v; }
    int ResponseBoxSize() const { return fResponseBoxSize; }
    void SetResponseBoxSize(int v) { fResponseBoxSize = v; }
    float BonusMarks() const { return fBonusMarks; }
    void SetBonusMarks(float v) { fBonusMarks = v; }
    TBorderLine BorderLine() const { return fBorderLine; }
    void SetBorderLine(TBorderLine v) { fBorderLine = v; }
    TBorderLineWidth BorderWidth() const { return fBorderWidth; }
    void SetBorderWidth(TBorderLineWidth v) { fBorderWidth = v; }
    TResponseBorderStyle RespBorderStyle() const { return fRespBorderStyle; }
    void SetRespBorderStyle(TResponseBorderStyle v) { fRespBorderStyle = v; }
    TBorderLine RespBorderLine() const { return fRespBorderLine; }
    void SetRespBorderLine(TBorderLine v) { fRespBorderLine = v; }
    TBorderLineWidth RespBorderWidth() const { return fRespBorderWidth; }
    void SetRespBorderWidth(TBorderLineWidth v) { fRespBorderWidth = v; }
    TStringList &GradeText() { return fGradeText; }
    const TStringList &GradeText() const { return fGradeText; }
    void SetGradeText(const TStringList &v);
    TStringList &GradeScore() { return fGradeScore; }
    const TStringList &GradeScore() const { return fGradeScore; }
    void SetGradeScore(const TStringList &v);
    bool NoTickBox() const { return fNoTickBox; }
    void SetNoTickBox(bool v) { fNoTickBox = v; }
    int Topic() const { return fTopic; }
    void SetTopic(int v) { fTopic = v; }
    const TOSCEStationDetail *StationDetail() const { return fStationDetail.get(); }
    float OSCEQnMaxScore() const { return fOSCEQnMaxScore; }
    void SetOSCEQnMaxScore(float v) { fOSCEQnMaxScore = v; }
    float OSCEQnPassMark() const { return fOSCEQnPassMark; }
    void SetOSCEQnPassMark(float v) { fOSCEQnPassMark = v; }
    float OSCEQnWeightedScore() const { return fOSCEQnWeightedScore; }
    void SetOSCEQnWeightedScore(float v) { fOSCEQnWeightedScore = v; }
    TBorder OSCEQnBorder() const { return fOSCEQnBorder; }
    void SetOSCEQnBorder(TBorder v) { fOSCEQnBorder = v; }
    bool Printing() const { return fPrinting; }
    void SetPrinting(bool v) { fPrinting = v; }
    int Page() const { return fPage; }
    void SetPage(int v) { fPage = v; }
    int LastArea() const { return fLastArea; }
    void SetLastArea(int v) { fLastArea = v; }
    int FirstArea() const { return fFirstArea; }
    void SetFirstArea(int v) { fFirstArea = v; }
    TCustomOSCEResponseList &Responses() { return fResponses; }
    const TCustomOSCEResponseList &Responses() const { return fResponses; }
    // Nothing to print: the item's text and every response's text hold at most the number each was made with.
    bool IsBlank(const QString &itemSeparator, const QString &responseSeparator) const;
    int ResponsesRead() const { return fResponsesRead; }

protected:
    // The item's own response rows: the bank's rows never include those of an examination copy.
    QString ResponseWhere(TSqlParams &params) const;

    std::int32_t fExamNo = 0;
    std::int32_t fResponseBoxSize = 0;
    float fWeightedScore = NAN;
    float fPassMark = NAN;
    float fMaxScore = NAN;
    float fBonusMarks = NAN;
    TBorder fBorderStyle{bsDefault};
    TBorderLine fBorderLine = blNone;
    TBorderLineWidth fBorderWidth = blwNone;
    TResponseBorderStyle fRespBorderStyle = rbsNone;
    TBorderLine fRespBorderLine = blNone;
    TBorderLineWidth fRespBorderWidth = blwNone;
    TStringList fGradeText;
    TStringList fGradeScore;
    bool fNoTickBox = false;
    std::int32_t fTopic = 0;
    std::unique_ptr<TOSCEStationDetail> fStationDetail;
    float fOSCEQnMaxScore = NAN;
    float fOSCEQnPassMark = NAN;
    float fOSCEQnWeightedScore = NAN;
    TBorder fOSCEQnBorder{bsDefault};
    bool fPrinting = false;
    std::int32_t fPage = 0;
    std::int32_t fLastArea = 0;
    std::int32_t fFirstArea = 0;
    TCustomOSCEResponseList fResponses;
    std::int32_t fResponsesRead = 0;
};

class TOSCEItem : public TCustomOSCEItem
{
public:
    using TCustomOSCEItem::TCustomOSCEItem;

    // Unset scores take the station's item defaults, then the bank's; the topic name comes from the bank.
    void GetDefaultScores(TCustomBank *bank, const TOSCEStation &station);
    // Scores equal to what they would inherit become unset again.
    void SetDefaultScores(TCustomBank *bank, const TOSCEStation &station);
    void PrintScores(TQuestion *question, const QString &title);
    void FindReplace(const QString &findText, const QString &replaceText, bool &found,
                     TFindReplaceOptions options) override;

    const QString &TopicStr() const { return FTopicStr; }
    void SetTopicStr(const QString &v) { FTopicStr = v; }

private:
    QString FTopicStr;
};

// An entry of a station's item list as the station item it is; nullptr for any other entry.
TCustomOSCEItem *OSCEItemOf(const std::unique_ptr<TCustomItemBase> &entry);
