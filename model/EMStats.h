/*
 * Holds the figures of one extended matching question as a tree of records in memory. The question
 * record leads to its stem records, and each stem owns its option records through unique pointers,
 * so a stem is duplicated with Assign and not by plain copying. Loading, saving, comparing and
 * assigning exist at all three levels. Visitors are handed questions and stems; options have no
 * visitor entry and are read from their stem's list.
 */
#pragma once
// Statistics of an extended matching question in three levels: per test use (emst), per stem in that use
// (emitst) and per option of each stem (emopst). Saving a record deletes and re-inserts the rows below it.
#include "model/MTFQuestion.h"
#include "model/StyleVisitor.h"
#include "util/StringList.h"

class TEMOptionStats
{
public:
    // The recordset is a borrowed pointer that the defaulted destructor does not release, so it
    // has to stay alive for as long as this record uses it.
    explicit TEMOptionStats(TRecordset *table = nullptr) : fTable(table) {}
    virtual ~TEMOptionStats() = default;

    virtual void Assign(const TEMOptionStats *other);
    bool Compare(const TEMOptionStats *other) const;
    bool FindOptionStats(int questionNo, int version, int testNo, int itemNo, int optionNo, const QString &subject,
                         const QString &filter);
    bool LoadFromFile();
    void SaveToFile();
    void TakeImage(TColumnImage &image);

    TH_TF_PROPERTY(QString, BankName)
    TH_TF_PROPERTY(int, Number)
    TH_TF_PROPERTY(int, Version)
    TH_TF_PROPERTY(int, ItemNo)
    TH_TF_PROPERTY(int, OptionNo)
    TH_TF_PROPERTY(int, TestNo)
    TH_TF_PROPERTY(QString, Subject)
    TH_TF_PROPERTY(QString, Filter)
    TH_TF_PROPERTY(int, CandCount)
    TH_TF_PROPERTY(int, LowThird)
    TH_TF_PROPERTY(int, MidThird)
    TH_TF_PROPERTY(int, TopThird)
    TH_TF_PROPERTY(int, ThisResp)
    TH_TF_PROPERTY(float, TestMean)
    TH_TF_PROPERTY(float, TestPCMean)
    TH_TF_PROPERTY(float, ItemDisc)
    TH_TF_PROPERTY(bool, Correct)
    TH_TF_PROPERTY(float, MarkedScore)
    TH_TF_PROPERTY(float, NotMarkedScore)
    TRecordset *Table() const { return fTable; }
    void SetTable(TRecordset *v) { fTable = v; }

private:
    void Columns(TStyleColumns &c);

    QString fBankName;
    std::int32_t fNumber = 0;
    std::int32_t fVersion = 0;
    std::int32_t fItemNo = 0;
    std::int32_t fOptionNo = 0;
    std::int32_t fTestNo = 0;
    QString fSubject;
    QString fFilter;
    std::int32_t fCandCount = 0;
    std::int32_t fLowThird = 0;
    std::int32_t fMidThird = 0;
    std::int32_t fTopThird = 0;
    std::int32_t fThisResp = 0;
    // Option figures start at 0, whereas the stem's own float figures start as NaN, so an option
    // record that was never filled reads as real zeroes.
    float fTestMean = 0;
    float fTestPCMean = 0;
    float fItemDisc = 0;
    bool fCorrect = false;
    float fMarkedScore = 0;
    float fNotMarkedScore = 0;
    TRecordset *fTable = nullptr;
};

using TEMOptionStatsList = std::vector<std::unique_ptr<TEMOptionStats>>;

class TEMItemStats : public TItemStats
{
public:
    explicit TEMItemStats(TRecordset *statsTable = nullptr);

    bool Compare(const TItemStats *other) const override;
    bool LoadFromFile() override;
    void Assign(const TItemStats *other) override;
    void SaveToFile() override;
    void TakeImage(TColumnImage &image) override;

    TH_TF_PROPERTY(int, Answer)
    TH_TF_PROPERTY(float, Facility)
    TH_TF_PROPERTY(float, ItemDisc)
    TH_TF_PROPERTY(float, PointBiser)
    TH_TF_PROPERTY(int, TestQnNo)
    TEMOptionStatsList &Options() { return fOptions; }
    const TEMOptionStatsList &Options() const { return fOptions; }
    const TPentiles &Pentiles() const { return fPentiles; }
    void SetPentiles(const TPentiles &v) { fPentiles = v; }
    // Index 1 to 5; anything else raises ERangeError.
    float Pentile(int index) const { return fPentiles[index]; }
    void SetPentile(int index, float v) { fPentiles[index] = v; }

protected:
    void Columns(TStyleColumns &c) override;

private:
    // Starts at -1 so that a fresh record differs from one whose answer is 0.
    std::int32_t fAnswer = -1;
    // NaN marks a figure that has not been set. NaN is unequal even to itself, so a plain == would
    // call two fresh records different.
    float fFacility = NAN;
    float fItemDisc = NAN;
    // The stem owns these records: clearing the list or destroying the stem invalidates every
    // pointer taken from it.
    TEMOptionStatsList fOptions;
    TPentiles fPentiles;
    float fPointBiser = NAN;
    std::int32_t fTestQnNo = 0;

public:
    // Style dispatch for the reports, exports and previews.
    void Accept(TItemStatsVisitor &visitor) const override { visitor.Visit(*this); }
};

class TEMQnStats : public TQnStats
{
public:
    using TQnStats::TQnStats;

    bool Compare(const TQnStats *other) const override;
    bool LoadFromFile() override;
    void Assign(const TQnStats *other) override;
    void SaveToFile() override;

    // The stems (numbers as text) whose records are read; not owned, empty or missing means every stem.
    TStringList *ItemList() const { return fItemList; }
    void SetItemList(TStringList *v) { fItemList = v; }
    TEMItemStats *Stem(int index) const;

private:
    // Null from the start, since the inherited constructors leave this field to its initialiser.
    // Set the list before loading and keep it alive until the load is done.
    TStringList *fItemList = nullptr;

public:
    // --- statistics window ---
    void AcceptStatsWindow(TStatsWindowVisitor &page) override { page.Visit(*this); }
    // Style dispatch for the reports, exports and previews.
    void Accept(TQnStatsVisitor &visitor) const override { visitor.Visit(*this); }
};
