#pragma once
// The single true/false style: one statement the candidate marks true or false. It has no items; the answer and
// the answer statistics belong to the text itself.
#include "model/MTFQuestion.h"
#include "model/StyleVisitor.h"

class TSTFQnStats : public TQnStats, public TTrueFalseAnswerStats
{
public:
    using TQnStats::TQnStats;

    bool Compare(const TQnStats *other) const override;
    void Assign(const TQnStats *other) override;

protected:
    void Columns(TStyleColumns &c) override;

public:
    // --- statistics window ---
    void AcceptStatsWindow(TStatsWindowVisitor &page) override { page.Visit(*this); }
    // Style dispatch for the reports, exports and previews.
    void Accept(TQnStatsVisitor &visitor) const override { visitor.Visit(*this); }
};

class TSTFQuestion : public TKeyedQuestion
{
public:
    explicit TSTFQuestion(TQuestion *owner = nullptr);

    // --- the question editor ---
    void LoadEditorValues(TEditorPart part, TEditorValues &values, const TEditorContext &editor) override;
    void StoreEditorValues(TEditorPart part, const TEditorValues &values, const TEditorContext &editor) override;
    int EditorAnswer() const override { return 0; }
    void SetEditorAnswer(int) override {}
    std::optional<QByteArray> EditorNewItemText(int) const override { return std::nullopt; }

    void Assign(const TCustomBaseQuestion *other) override;
    bool PartialLoadFromFile(TRecordset *table, const QString &bankName, int level) override;
    void SaveToFile(TRecordset *table, const QString &bankName) override;
    float GetMaxScore() const override { return fCorrect; }
    std::optional<TAnswerScores> AnswerScores(int stem) const override;
    bool SetAnswerScores(int stem, const TAnswerScores &scores) override;
    float GetMeanPointBiserial() const override;
    float GetMeanDiscrimination() const override;
    void CreateQuestion(const TQuestionBankDefaults *bank, int language) override;

    static QString AnswerString(int value) { return TrueFalseAnswerString(value); }

    TH_TF_PROPERTY(int, Answer)

protected:
    bool LoadLevelIsComplete(int level) const override;
    void StyleColumns(TStyleColumns &c) override;

private:
    std::int32_t fAnswer = 0;

public:
    // Style dispatch for the reports, exports, previews and prints.
    void Accept(TStyleTextVisitor<false> &visitor) override { visitor.Visit(*this); }
    void Accept(TStyleTextVisitor<true> &visitor) const override { visitor.Visit(*this); }
};

// Adds the style to the question style factory.
void RegisterSTFStyle();
