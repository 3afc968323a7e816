#pragma once
// The multiple true/false style: a stem followed by statements (items), each marked true or false by the
// candidate, with answer statistics per statement. It loads in stages gated by the load level and saves by
// rewriting its item, statistics and item statistics rows from the objects, in list order.
#include "model/BaseQuestion.h"
#include "model/KeyedQuestion.h"
#include "model/StyleVisitor.h"
#include "model/ThreeScores.h"

#define TH_TF_PROPERTY(Type, Name)                                                                                     \
    Type Name() const                                                                                                  \
    {                                                                                                                  \
        return f##Name;                                                                                                \
    }                                                                                                                  \
    void Set##Name(Type v)                                                                                             \
    {                                                                                                                  \
        f##Name = v;                                                                                                   \
    }

// The answer counts and indices kept for a true/false answer in one test: per statement of a multiple
// true/false question, and for the whole of a single true/false question. Column names are those of mtfitst
// and stfst; the answer is column correct.
class TTrueFalseAnswerStats
{
public:
    TH_TF_PROPERTY(int, Answer)
    TH_TF_PROPERTY(int, LowThirdRight)
    TH_TF_PROPERTY(int, MidThirdRight)
    TH_TF_PROPERTY(int, TopThirdRight)
    TH_TF_PROPERTY(int, LowThirdWrong)
    TH_TF_PROPERTY(int, MidThirdWrong)
    TH_TF_PROPERTY(int, TopThirdWrong)
    TH_TF_PROPERTY(int, LowThirdVoid)
    TH_TF_PROPERTY(int, MidThirdVoid)
    TH_TF_PROPERTY(int, TopThirdVoid)
    TH_TF_PROPERTY(float, TestMeanRight)
    TH_TF_PROPERTY(float, TestMeanVoid)
    TH_TF_PROPERTY(float, TestMeanWrong)
    TH_TF_PROPERTY(int, CandsMulti)
    TH_TF_PROPERTY(int, CandsBlank)
    TH_TF_PROPERTY(int, CandsDontKnow)
    TH_TF_PROPERTY(int, CandsFalse)
    TH_TF_PROPERTY(int, CandsTrue)
    TH_TF_PROPERTY(float, ItemDisc)
    TH_TF_PROPERTY(float, PointBiser)
    TH_TF_PROPERTY(float, Facility)
    TH_TF_PROPERTY(float, TestPCMeanDK)
    TH_TF_PROPERTY(float, TestPCMeanTrue)
    TH_TF_PROPERTY(float, TestPCMeanFalse)
    TH_TF_PROPERTY(float, ItemDiscDK)
    TH_TF_PROPERTY(float, ItemDiscFalse)
    TH_TF_PROPERTY(float, ItemDiscTrue)
    const TPentiles &Pentiles() const { return fPentiles; }
    void SetPentiles(const TPentiles &v) { fPentiles = v; }
    // Index 1 to 5; anything else raises ERangeError.
    float Pentile(int index) const { return fPentiles[index]; }
    void SetPentile(int index, float v) { fPentiles[index] = v; }

protected:
    // Integers read NULL as 0; floats NULL as NaN and NaN is written as NULL.
    void AnswerColumns(TStyleColumns &c);
    void AssignAnswerStats(const TTrueFalseAnswerStats &o);
    bool SameAnswerStats(const TTrueFalseAnswerStats &o) const;

    std::int32_t fAnswer = 0;
    std::int32_t fLowThirdRight = 0, fMidThirdRight = 0, fTopThirdRight = 0;
    std::int32_t fLowThirdWrong = 0, fMidThirdWrong = 0, fTopThirdWrong = 0;
    std::int32_t fLowThirdVoid = 0, fMidThirdVoid = 0, fTopThirdVoid = 0;
    float fTestMeanRight = 0, fTestMeanVoid = 0, fTestMeanWrong = 0;
    std::int32_t fCandsMulti = 0, fCandsBlank = 0, fCandsDontKnow = 0, fCandsFalse = 0, fCandsTrue = 0;
    float fItemDisc = 0, fPointBiser = 0, fFacility = 0;
    float fTestPCMeanDK = 0, fTestPCMeanTrue = 0, fTestPCMeanFalse = 0;
    float fItemDiscDK = 0, fItemDiscFalse = 0, fItemDiscTrue = 0;
    TPentiles fPentiles;
};

// -1 "Void", 0 "False", 1 "True"; any other value an empty text.
QString TrueFalseAnswerString(int value);
// A true/false answer of a statistics entry: as above, and "n/a" for a stored value that is none of -1 to 1.
QString StatsTrueFalseAnswer(int value);

class TMTFItem : public TItem, public TThreeScores
{
public:
    TMTFItem() = default;

    // --- the question editor ---
    void LoadEditorValues(TEditorValues &values, const TEditorContext &editor) override;
    void StoreEditorValues(const TEditorValues &values, const TEditorContext &editor) override;

    void Assign(const TCustomItem *other) override;
    bool Compare(const TCustomItem *other) const override;
    bool PartialLoadFromFile(TRecordset *table, int level) override;
    void CreateItem(int itemNo) override;
    void SaveToFile(TRecordset *table) override;

    static QString AnswerString(int value) { return TrueFalseAnswerString(value); }

    TH_TF_PROPERTY(int, Answer)

private:
    std::int32_t fAnswer = 0;
};

class TMTFItemStats : public TItemStats, public TTrueFalseAnswerStats
{
public:
    explicit TMTFItemStats(TRecordset *statsTable = nullptr);

    bool Compare(const TItemStats *other) const override;
    void Assign(const TItemStats *other) override;

    TH_TF_PROPERTY(int, TestQnNo)

protected:
    void Columns(TStyleColumns &c) override;

private:
    std::int32_t fTestQnNo = 0;

public:
    // Style dispatch for the reports, exports and previews.
    void Accept(TItemStatsVisitor &visitor) const override { visitor.Visit(*this); }
};

class TMTFQnStats : public TQnStats
{
public:
    using TQnStats::TQnStats;

    bool Compare(const TQnStats *other) const override;
    bool LoadFromFile() override;
    void Assign(const TQnStats *other) override;
    void SaveToFile() override;

    TH_TF_PROPERTY(float, QnCorr)
    // The statistics of the item at index; nullptr past the last.
    TMTFItemStats *MTFItem(int index) const;

protected:
    void Columns(TStyleColumns &c) override;

private:
    float fQnCorr = 0;

public:
    // --- statistics window ---
    void AcceptStatsWindow(TStatsWindowVisitor &page) override { page.Visit(*this); }
    // Style dispatch for the reports, exports and previews.
    void Accept(TQnStatsVisitor &visitor) const override { visitor.Visit(*this); }
};

class TMTFQuestion : public TKeyedQuestion
{
public:
    explicit TMTFQuestion(TQuestion *owner = nullptr);

    // --- the question editor ---
    void LoadEditorValues(TEditorPart part, TEditorValues &values, const TEditorContext &editor) override;
    void StoreEditorValues(TEditorPart part, const TEditorValues &values, const TEditorContext &editor) override;
    int EditorAnswer() const override { return 0; }
    void SetEditorAnswer(int) override {}
    std::optional<QByteArray> EditorNewItemText(int) const override { return std::nullopt; }

    void Assign(const TCustomBaseQuestion *other) override;
    bool PartialLoadFromFile(TRecordset *table, const QString &bankName, int level) override;
    void SaveToFile(TRecordset *table, const QString &bankName) override;
    float GetMaxScore() const override { return float(fItems.size()) * fCorrect; }
    std::optional<TAnswerScores> AnswerScores(int stem) const override;
    bool SetAnswerScores(int stem, const TAnswerScores &scores) override;
    float GetMeanPointBiserial() const override;
    int GetAvailableCount() const override;
    std::unique_ptr<TCustomItem> NewItem() const override { return std::make_unique<TMTFItem>(); }

    TMTFItem *MTFItem(int index) const { return dynamic_cast<TMTFItem *>(GetItem(index)); }

protected:
    bool LoadLevelIsComplete(int level) const override;
    void StyleColumns(TStyleColumns &c) override;

public:
    // Style dispatch for the reports, exports, previews and prints.
    void Accept(TStyleTextVisitor<false> &visitor) override { visitor.Visit(*this); }
    void Accept(TStyleTextVisitor<true> &visitor) const override { visitor.Visit(*this); }
};

// Adds the style to the question style factory.
void RegisterMTFStyle();
