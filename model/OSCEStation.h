#pragma once
// A clinical station: one person sheet (0 candidate, 1 examiner, 2 role player) of a station question, with its
// settings, checklist items, special responses and, on the candidate's sheet, its statistics. Responses of a
// station with importance groups are scored by group: every group gets its weight's share of the station total,
// split evenly over its responses.
#include "data/TupleList.h"
#include "model/BaseQuestion.h"
#include "model/OSCEItem.h"
#include "model/OSCEStationDetail.h"
#include "model/OSCEStats.h"
#include "model/StyleVisitor.h"

#include <memory>

class TCustomBank;

// One importance group during a score calculation.
class TResponseGroup
{
public:
    QString Text;
    // First the group's weight, then its share of the station total.
    float Score = 0;
    int Count = 0;
};

// The station total: the station's maximum score when set, else the highest scores of its grouped responses.
float GetStationTotal(const TOSCEStationDetail &detail, const TCustomItemList &items);
// Rescales the responses of every importance group to the group's share; does nothing without groups. A
// weight that is no number raises EConvertError and nothing changes.
void CalculateResponseScores(TOSCEStationDetail &detail, TCustomItemList &items);
// Moves the responses of each old group to the new one, pair after pair.
void ApplyImportanceChanges(const TOvTupleList &pairs, TCustomItemList &items);
// How many person sheets a station of the style has: the candidate's, then the examiner's for written and
// interactive stations, then the role player's for role play.
int StationSheetCount(TOSCEStnStyle style);
// Whether candidates sit a station of the style (written, interactive, role play): the others (header,
// preparation, rest) give no statistics and count as rest stations.
bool StationIsSat(TOSCEStnStyle style);

class TOSCEStation : public TBaseQuestion
{
public:
    explicit TOSCEStation(TQuestion *owner = nullptr);

    // --- the question editor ---
    void LoadEditorValues(TEditorPart part, TEditorValues &values, const TEditorContext &editor) override;
    void StoreEditorValues(TEditorPart part, const TEditorValues &values, const TEditorContext &editor) override;
    int EditorAnswer() const override { return 0; }
    void SetEditorAnswer(int) override {}
    std::optional<QByteArray> EditorNewItemText(int number) const override;
    // An item made by the editor starts with its number, so the number alone is no text; an item whose responses
    // have text still prints.
    bool ItemHasText(int index) const override;
    ~TOSCEStation() override;

    void Assign(const TCustomBaseQuestion *other) override;
    bool PartialLoadFromFile(TRecordset *table, const QString &bankName, int level) override;
    void SaveToFile(TRecordset *table, const QString &bankName) override { PartialSaveToFile(table, bankName, llAll); }
    void PartialSaveToFile(TRecordset *table, const QString &bankName, int level);
    float GetMaxScore() const override;
    bool Compare(const TCustomBaseQuestion *other) const override;
    void FindReplace(const QString &findText, const QString &replaceText, bool &found,
                     TFindReplaceOptions options) override;
    void CreateQuestion(const TQuestionBankDefaults *bank, int language) override;
    void GetDefaultScores(const TQuestionBankDefaults &bank) override;
    void SetDefaultScores(const TQuestionBankDefaults &bank) override;
    using TBaseQuestion::GetDefaultScores;
    using TBaseQuestion::SetDefaultScores;
    std::unique_ptr<TCustomItem> NewItem() const override;

    void CalculateResponseScores();
    void ApplyImportanceChanges(const TOvTupleList &pairs);
    // The score paragraphs of the question report for this sheet.
    void PrintScores(TQuestion *question);

    TOSCEItem *Item(int index) const { return dynamic_cast<TOSCEItem *>(GetItem(index)); }
    TOSCEResponse *Special(int index) const;

    TOSCEStationDetail *StationDetail() const { return fStationDetail.get(); }
    TCustomItemList &Specials() { return fSpecials; }
    const TCustomItemList &Specials() const { return fSpecials; }
    TOSCEBorderDetail *BorderDetail() const { return fStationDetail->BorderDetail(); }
    TOSCEScoreDetail *ScoreDetail() const { return fStationDetail->ScoreDetail(); }

    bool DoubleStn() const { return fStationDetail->DoubleStn(); }
    void SetDoubleStn(bool v) { fStationDetail->SetDoubleStn(v); }
    TOSCEStnStyle StnStyle() const { return fStationDetail->StnStyle(); }
    void SetStnStyle(TOSCEStnStyle v) { fStationDetail->SetStnStyle(v); }
    bool TickBoxEx() const { return fStationDetail->TickBoxEx(); }
    void SetTickBoxEx(bool v) { fStationDetail->SetTickBoxEx(v); }
    TStringList &TickBoxHeadingsEx() { return fStationDetail->TickBoxHeadingsEx(); }
    bool TickBoxRP() const { return fStationDetail->TickBoxRP(); }
    void SetTickBoxRP(bool v) { fStationDetail->SetTickBoxRP(v); }
    TStringList &TickBoxHeadingsRP() { return fStationDetail->TickBoxHeadingsRP(); }
    TNumberStyle ResponseNumbering() const { return fStationDetail->ResponseNumbering(); }
    void SetResponseNumbering(TNumberStyle v) { fStationDetail->SetResponseNumbering(v); }
    const QString &ResponseSeparator() const { return fStationDetail->ResponseSeparator(); }
    void SetResponseSeparator(const QString &v) { fStationDetail->SetResponseSeparator(v); }
    TBorder HeaderBorder() const { return fStationDetail->HeaderBorder(); }
    void SetHeaderBorder(TBorder v) { fStationDetail->SetHeaderBorder(v); }
    TBorderLine HeaderBorderLine() const { return fStationDetail->HeaderBorderLine(); }
    void SetHeaderBorderLine(TBorderLine v) { fStationDetail->SetHeaderBorderLine(v); }
    TBorderLineWidth HeaderBorderWidth() const { return fStationDetail->HeaderBorderWidth(); }
    void SetHeaderBorderWidth(TBorderLineWidth v) { fStationDetail->SetHeaderBorderWidth(v); }
    TBorder QuestionBorder() const { return fStationDetail->QuestionBorder(); }
    void SetQuestionBorder(TBorder v) { fStationDetail->SetQuestionBorder(v); }
    TResponseBorderStyle ResponseBorder() const { return fStationDetail->ResponseBorder(); }
    void SetResponseBorder(TResponseBorderStyle v) { fStationDetail->SetResponseBorder(v); }
    TBorderLine ResponseBorderLine() const { return fStationDetail->RespBorderLine(); }
    void SetResponseBorderLine(TBorderLine v) { fStationDetail->SetRespBorderLine(v); }
    TBorderLineWidth ResponseBorderWidth() const { return fStationDetail->RespBorderWidth(); }
    void SetResponseBorderWidth(TBorderLineWidth v) { fStationDetail->SetRespBorderWidth(v); }
    TStringList &GradeScore() { return fStationDetail->GradeScore(); }
    TStringList &GradeText() { return fStationDetail->GradeText(); }
    TStringList &ImportanceScore() { return fStationDetail->ImportanceScore(); }
    TStringList &ImportanceText() { return fStationDetail->ImportanceText(); }
    int ImportanceDefault() const { return fStationDetail->ImportanceDefault(); }
    void SetImportanceDefault(int v) { fStationDetail->SetImportanceDefault(v); }
    TStringList &StationScore() { return fStationDetail->StationScore(); }
    TStringList &StationText() { return fStationDetail->StationText(); }
    TStringList &ResponseScore() { return fStationDetail->ResponseScore(); }
    TStringList &ResponseText() { return fStationDetail->ResponseText(); }
    bool PrintGrade() const { return fStationDetail->PrintGrade(); }
    void SetPrintGrade(bool v) { fStationDetail->SetPrintGrade(v); }
    bool PrintResponse() const { return fStationDetail->PrintResponse(); }
    void SetPrintResponse(bool v) { fStationDetail->SetPrintResponse(v); }
    bool PrintStation() const { return fStationDetail->PrintStation(); }
    void SetPrintStation(bool v) { fStationDetail->SetPrintStation(v); }
    bool PassMarkUsesGrade() const { return fStationDetail->PassMarkUsesGrade(); }
    void SetPassMarkUsesGrade(bool v) { fStationDetail->SetPassMarkUsesGrade(v); }
    void SetMaxScore(float v) { fStationDetail->SetMaxScore(v); }
    float PassMark() const { return fStationDetail->PassMark(); }
    void SetPassMark(float v) { fStationDetail->SetPassMark(v); }
    float EbelScore() const { return fStationDetail->EbelScore(); }
    void SetEbelScore(float v) { fStationDetail->SetEbelScore(v); }
    float CCTScore() const { return fStationDetail->CCTScore(); }
    void SetCCTScore(float v) { fStationDetail->SetCCTScore(v); }
    float WeightedScore() const { return fStationDetail->WeightedScore(); }
    void SetWeightedScore(float v) { fStationDetail->SetWeightedScore(v); }
    float QnMaxScore() const { return fStationDetail->QnMaxScore(); }
    void SetQnMaxScore(float v) { fStationDetail->SetQnMaxScore(v); }
    float QnWeightedScore() const { return fStationDetail->QnWeightedScore(); }
    void SetQnWeightedScore(float v) { fStationDetail->SetQnWeightedScore(v); }
    float QnPassMark() const { return fStationDetail->QnPassMark(); }
    void SetQnPassMark(float v) { fStationDetail->SetQnPassMark(v); }

protected:
    bool LoadLevelIsComplete(int level) const override;

private:
    // The settings this sheet writes into its row: the candidate's sheet's, which every sheet loads.
    TOSCEStationDetail *SettingsToSave() const;

    TQuestion *fOwner = nullptr;
    std::unique_ptr<TOSCEStationDetail> fStationDetail;
    TCustomItemList fSpecials;

public:
    // Style dispatch for the reports, exports, previews and prints.
    void Accept(TStyleTextVisitor<false> &visitor) override { visitor.Visit(*this); }
    void Accept(TStyleTextVisitor<true> &visitor) const override { visitor.Visit(*this); }
};

// The station sheet of the question in the language; nullptr when the question holds no station text there.
TOSCEStation *StationSheet(TQuestion &question, int language);

// Adds the style to the question style factory.
void RegisterOSCEStyle();
