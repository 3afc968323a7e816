#pragma once
// The short written answer style: a text with a model answer, a maximum score, a pass mark and standard-setting
// scores, and no items. The bank's incorrect score is the default maximum score and its void score the default
// pass mark.
#include "model/MTFQuestion.h"
#include "model/StyleVisitor.h"

// The statistics of a written answer; the essay styles' records add their parts.
class TSWAQnStats : public TQnStats
{
public:
    using TQnStats::TQnStats;

    bool Compare(const TQnStats *other) const override;
    void Assign(const TQnStats *other) override;

    TH_TF_PROPERTY(int, NoPassed)
    TH_TF_PROPERTY(float, Facility)
    TH_TF_PROPERTY(float, CorrCoeff)

protected:
    void Columns(TStyleColumns &c) override;

private:
    std::int32_t fNoPassed = 0;
    float fFacility = 0;
    float fCorrCoeff = 0;

public:
    // --- statistics window ---
    void AcceptStatsWindow(TStatsWindowVisitor &page) override { page.Visit(*this); }
    // Style dispatch for the reports, exports and previews.
    void Accept(TQnStatsVisitor &visitor) const override { visitor.Visit(*this); }
};

class TSWAQuestion : public TBaseQuestion
{
public:
    explicit TSWAQuestion(TQuestion *owner = nullptr);

    // --- the question editor ---
    void LoadEditorValues(TEditorPart part, TEditorValues &values, const TEditorContext &editor) override;
    void StoreEditorValues(TEditorPart part, const TEditorValues &values, const TEditorContext &editor) override;
    int EditorAnswer() const override { return 0; }
    void SetEditorAnswer(int) override {}
    std::optional<QByteArray> EditorNewItemText(int) const override { return std::nullopt; }

    void Assign(const TCustomBaseQuestion *other) override;
    bool PartialLoadFromFile(TRecordset *table, const QString &bankName, int level) override;
    void SaveToFile(TRecordset *table, const QString &bankName) override;
    float GetMaxScore() const override { return fMaxScore; }
    bool Compare(const TCustomBaseQuestion *other) const override;
    void FindReplace(const QString &findText, const QString &replaceText, bool &found,
                     TFindReplaceOptions options) override;
    void CreateQuestion(const TQuestionBankDefaults *bank, int language) override;
    void GetDefaultScores(const TQuestionBankDefaults &bank) override;
    // Nothing calls it on a text, but it is part of every text's protocol: scores equal to the bank's defaults
    // go back to unset, as for the essay style.
    void SetDefaultScores(const TQuestionBankDefaults &bank) override;

    // The model answer (rich text).
    const QByteArray &Answer() const { return fAnswer; }
    void SetAnswer(const QByteArray &v) { fAnswer = v; }
    TH_TF_PROPERTY(float, CCTScore)
    TH_TF_PROPERTY(float, EbelScore)
    TH_TF_PROPERTY(float, PassMark)
    void SetMaxScore(float v) { fMaxScore = v; }

protected:
    bool LoadLevelIsComplete(int level) const override;
    void StyleColumns(TStyleColumns &c) override;

private:
    QByteArray fAnswer;
    float fCCTScore = NAN;
    float fEbelScore = NAN;
    float fMaxScore = 0;
    float fPassMark = NAN;

public:
    // Style dispatch for the reports, exports, previews and prints.
    void Accept(TStyleTextVisitor<false> &visitor) override { visitor.Visit(*this); }
    void Accept(TStyleTextVisitor<true> &visitor) const override { visitor.Visit(*this); }
};

// Adds the style to the question style factory.
void RegisterSWAStyle();
