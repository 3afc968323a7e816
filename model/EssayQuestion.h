#pragma once
// The modified essay question and the patient management problem share these classes and tables: a text with
// a maximum score, a pass mark and standard-setting scores, made of parts that each carry a model answer and a
// score. The bank's correct score is a part's default score, its incorrect score the default maximum score and
// its void score the default pass mark.
#include "model/SWAQuestion.h"
#include "model/StyleVisitor.h"

class TEssayItem : public TItem
{
public:
    TEssayItem() = default;

    // --- the question editor ---
    void LoadEditorValues(TEditorValues &values, const TEditorContext &editor) override;
    void StoreEditorValues(const TEditorValues &values, const TEditorContext &editor) override;

    void Assign(const TCustomItem *other) override;
    bool Compare(const TCustomItem *other) const override;
    bool PartialLoadFromFile(TRecordset *table, int level) override;
    void CreateItem(int itemNo) override;
    void FindReplace(const QString &findText, const QString &replaceText, bool &found,
                     TFindReplaceOptions options) override;
    void SaveToFile(TRecordset *table) override;
    void GetDefaultScores(const TQuestionBankDefaults &bank);
    void SetDefaultScores(const TQuestionBankDefaults &bank);

    // The model answer of the part (rich text).
    const QByteArray &Answer() const { return fAnswer; }
    void SetAnswer(const QByteArray &v) { fAnswer = v; }

private:
    QByteArray fAnswer;
};

class TEssayItemStats : public TItemStats
{
public:
    using TItemStats::TItemStats;

    bool Compare(const TItemStats *other) const override;
    void Assign(const TItemStats *other) override;

    TH_TF_PROPERTY(float, CorrCoeff)
    TH_TF_PROPERTY(float, Facility)
    TH_TF_PROPERTY(float, Mean)
    TH_TF_PROPERTY(float, StdDev)
    // Kept in memory only: the part statistics table has no such column.
    TH_TF_PROPERTY(int, NoPassed)

protected:
    void Columns(TStyleColumns &c) override;

private:
    float fCorrCoeff = 0;
    float fFacility = 0;
    float fMean = 0;
    float fStdDev = 0;
    std::int32_t fNoPassed = 0;

public:
    // Style dispatch for the reports, exports and previews.
    void Accept(TItemStatsVisitor &visitor) const override { visitor.Visit(*this); }
};

class TEssayQnStats : public TSWAQnStats
{
public:
    using TSWAQnStats::TSWAQnStats;

    bool Compare(const TQnStats *other) const override;
    bool PartialLoadFromFile(int level) override;
    void Assign(const TQnStats *other) override;
    void SaveToFile() override;
    // The statistics of the item at index; nullptr past the last.
    TEssayItemStats *Part(int index) const;

public:
    // --- statistics window ---
    void AcceptStatsWindow(TStatsWindowVisitor &page) override { page.Visit(*this); }
    // Style dispatch for the reports, exports and previews.
    void Accept(TQnStatsVisitor &visitor) const override { visitor.Visit(*this); }
};

class TEssayQuestion : public TBaseQuestion
{
public:
    explicit TEssayQuestion(TQuestion *owner = nullptr);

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
    void CreateQuestion(const TQuestionBankDefaults *bank, int language) override;
    void GetDefaultScores(const TQuestionBankDefaults &bank) override;
    void SetDefaultScores(const TQuestionBankDefaults &bank) override;
    // What an unset maximum score stands for: the bank's default maximum, or, while that is 0, the marks of the
    // parts added up (a part's unset marks being the bank's).
    float DefaultMaxScore(const TQuestionBankDefaults &bank) const;
    std::unique_ptr<TCustomItem> NewItem() const override { return std::make_unique<TEssayItem>(); }

    TEssayItem *Part(int index) const { return dynamic_cast<TEssayItem *>(GetItem(index)); }

    TH_TF_PROPERTY(float, CCTScore)
    TH_TF_PROPERTY(float, EbelScore)
    TH_TF_PROPERTY(float, PassMark)
    void SetMaxScore(float v) { fMaxScore = v; }

protected:
    bool LoadLevelIsComplete(int level) const override;
    void StyleColumns(TStyleColumns &c) override;

private:
    float fCCTScore = NAN;
    float fEbelScore = NAN;
    float fMaxScore = 0;
    float fPassMark = NAN;

public:
    // Style dispatch for the reports, exports, previews and prints.
    void Accept(TStyleTextVisitor<false> &visitor) override { visitor.Visit(*this); }
    void Accept(TStyleTextVisitor<true> &visitor) const override { visitor.Visit(*this); }
};

// Adds the modified essay and the patient management problem to the question style factory.
void RegisterEssayStyles();
