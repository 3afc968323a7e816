#pragma once
// The single correct answer style: a stem and options of which one is right. Its text loads in stages gated by
// the load level and saves by rewriting every dependent row (options, statistics, option statistics) from the
// objects, in list order: the pattern every multiple-choice style follows.
#include "model/BaseQuestion.h"
#include "model/KeyedQuestion.h"
#include "model/StyleVisitor.h"
#include "model/ThreeScores.h"

#include <QRect>

class TSCAItem : public TItem
{
public:
    void Assign(const TCustomItem *other) override;
    bool Compare(const TCustomItem *other) const override;
    bool PartialLoadFromFile(TRecordset *table, int level) override;
    void CreateItem(int itemNo) override;
    void SaveToFile(TRecordset *table) override;

    // All four sides 0 means the option has no area on the question picture.
    QRect Hotspot() const { return fHotspot; }
    void SetHotspot(const QRect &v) { fHotspot = v; }
    bool HasHotspot() const;

private:
    // Left, top, right and bottom as stored, kept apart from QRect's inclusive-width arithmetic.
    QRect fHotspot{QPoint(0, 0), QPoint(0, 0)};
};

class TSCAItemStats : public TItemStats
{
public:
    using TItemStats::TItemStats;

    bool Compare(const TItemStats *other) const override;
    void Assign(const TItemStats *other) override;

    int ThisResp() const { return fThisResp; }
    void SetThisResp(int v) { fThisResp = v; }
    int LowThird() const { return fLowThird; }
    void SetLowThird(int v) { fLowThird = v; }
    int MidThird() const { return fMidThird; }
    void SetMidThird(int v) { fMidThird = v; }
    int TopThird() const { return fTopThird; }
    void SetTopThird(int v) { fTopThird = v; }
    float TestMean() const { return fTestMean; }
    void SetTestMean(float v) { fTestMean = v; }
    float TestPCMean() const { return fTestPCMean; }
    void SetTestPCMean(float v) { fTestPCMean = v; }
    float ItemDisc() const { return fItemDisc; }
    void SetItemDisc(float v) { fItemDisc = v; }

protected:
    void Columns(TStyleColumns &c) override;

private:
    std::int32_t fThisResp = 0;
    std::int32_t fLowThird = 0;
    std::int32_t fMidThird = 0;
    std::int32_t fTopThird = 0;
    float fTestMean = 0;
    float fTestPCMean = 0;
    float fItemDisc = 0;

public:
    // Style dispatch for the reports, exports and previews.
    void Accept(TItemStatsVisitor &visitor) const override { visitor.Visit(*this); }
};

class TSCAQnStats : public TQnStats
{
public:
    TSCAQnStats(const QString &bankName = QString(), TRecordset *statsTable = nullptr);

    bool Compare(const TQnStats *other) const override;
    bool PartialLoadFromFile(int level) override;
    void Assign(const TQnStats *other) override;
    void SaveToFile() override;

    int Answer() const { return fAnswer; }
    void SetAnswer(int v) { fAnswer = v; }
    float Facility() const { return fFacility; }
    void SetFacility(float v) { fFacility = v; }
    float ItemDisc() const { return fItemDisc; }
    void SetItemDisc(float v) { fItemDisc = v; }
    float PointBiser() const { return fPointBiser; }
    void SetPointBiser(float v) { fPointBiser = v; }
    // Index 1 to 5; anything else raises ERangeError.
    float Pentiles(int index) const { return fPentiles[index]; }
    void SetPentiles(int index, float v) { fPentiles[index] = v; }
    // The statistics of the item at index; nullptr past the last.
    TSCAItemStats *SCAItem(int index) const;

protected:
    void Columns(TStyleColumns &c) override;

private:
    std::int32_t fAnswer = 0;
    float fFacility = 0;
    float fItemDisc = 0;
    TPentiles fPentiles;
    float fPointBiser = 0;

public:
    // --- statistics window ---
    void AcceptStatsWindow(TStatsWindowVisitor &page) override { page.Visit(*this); }
    // Style dispatch for the reports, exports and previews.
    void Accept(TQnStatsVisitor &visitor) const override { visitor.Visit(*this); }
};

class TSCAQuestion : public TKeyedQuestion
{
public:
    explicit TSCAQuestion(TQuestion *owner = nullptr);

    // --- the question editor ---
    void LoadEditorValues(TEditorPart part, TEditorValues &values, const TEditorContext &editor) override;
    void StoreEditorValues(TEditorPart part, const TEditorValues &values, const TEditorContext &editor) override;
    int EditorAnswer() const override { return fAnswer; }
    void SetEditorAnswer(int answer) override { fAnswer = answer; }
    std::optional<QByteArray> EditorNewItemText(int) const override { return std::nullopt; }

    void Assign(const TCustomBaseQuestion *other) override;
    bool PartialLoadFromFile(TRecordset *table, const QString &bankName, int level) override;
    void SaveToFile(TRecordset *table, const QString &bankName) override;
    float GetMaxScore() const override { return fCorrect; }
    std::optional<TAnswerScores> AnswerScores(int stem) const override;
    bool SetAnswerScores(int stem, const TAnswerScores &scores) override;
    float GetMeanPointBiserial() const override;
    float GetMeanDiscrimination() const override;
    std::unique_ptr<TCustomItem> NewItem() const override;

    int Answer() const { return fAnswer; }
    void SetAnswer(int v) { fAnswer = v; }
    bool Hotspots() const { return fHotspots; }
    void SetHotspots(bool v) { fHotspots = v; }

protected:
    bool LoadLevelIsComplete(int level) const override;
    void StyleColumns(TStyleColumns &c) override;

private:
    std::int32_t fAnswer = 0;
    bool fHotspots = false;

public:
    // Style dispatch for the reports, exports, previews and prints.
    void Accept(TStyleTextVisitor<false> &visitor) override { visitor.Visit(*this); }
    void Accept(TStyleTextVisitor<true> &visitor) const override { visitor.Visit(*this); }
    bool OptionsAreHotspots(bool questionMarked) const override { return questionMarked || fHotspots; }
    // The option at index; nullptr out of range.
    TSCAItem *SCAItem(int index) const { return dynamic_cast<TSCAItem *>(GetItem(index)); }
};

// Adds the style to the question style factory.
void RegisterSCAStyle();
