#pragma once
// Answer statistics of a clinical station for one test, at three levels: the station, each item of each person
// sheet, and each response of such an item. They arrive through the statistics imports; these classes read,
// write, copy and compare them. Item rows are replaced per subject and filter, response rows per sheet too.
#include "data/SqlUtils.h"
#include "model/QnStats.h"
#include "model/StyleVisitor.h"

#include <memory>
#include <vector>

class TOSCERespStats
{
public:
    explicit TOSCERespStats(TRecordset *table = nullptr) : fTable(table) {}

    void Assign(const TOSCERespStats *source);
    bool Compare(const TOSCERespStats *other) const;
    bool FindRespStats(int number, int version, int testNo, int sheetNo, int itemNo, int respNo, const QString &subject,
                       const QString &filter);
    bool LoadFromFile();
    // Writes the current row; the caller appends and posts.
    void SaveToFile();
    void TakeImage(TColumnImage &image);

    const QString &BankName() const { return fBankName; }
    void SetBankName(const QString &v) { fBankName = v; }
    int CandCount() const { return fCandCount; }
    void SetCandCount(int v) { fCandCount = v; }
    float CorrCoeff() const { return fCorrCoeff; }
    void SetCorrCoeff(float v) { fCorrCoeff = v; }
    float Facility() const { return fFacility; }
    void SetFacility(float v) { fFacility = v; }
    const QString &Filter() const { return fFilter; }
    void SetFilter(const QString &v) { fFilter = v; }
    int ItemNo() const { return fItemNo; }
    void SetItemNo(int v) { fItemNo = v; }
    float Mean() const { return fMean; }
    void SetMean(float v) { fMean = v; }
    int NoPassed() const { return fNoPassed; }
    void SetNoPassed(int v) { fNoPassed = v; }
    int Number() const { return fNumber; }
    void SetNumber(int v) { fNumber = v; }
    int RespNo() const { return fRespNo; }
    void SetRespNo(int v) { fRespNo = v; }
    int SheetNo() const { return fSheetNo; }
    void SetSheetNo(int v) { fSheetNo = v; }
    float StdDev() const { return fStdDev; }
    void SetStdDev(float v) { fStdDev = v; }
    const QString &Subject() const { return fSubject; }
    void SetSubject(const QString &v) { fSubject = v; }
    TRecordset *Table() const { return fTable; }
    void SetTable(TRecordset *v) { fTable = v; }
    int TestNo() const { return fTestNo; }
    void SetTestNo(int v) { fTestNo = v; }
    int Version() const { return fVersion; }
    void SetVersion(int v) { fVersion = v; }

private:
    void Columns(TStyleColumns &c);

    QString fBankName;
    std::int32_t fCandCount = 0;
    float fCorrCoeff = NAN;
    float fFacility = NAN;
    QString fFilter;
    std::int32_t fItemNo = 0;
    float fMean = NAN;
    std::int32_t fNoPassed = 0;
    std::int32_t fNumber = 0;
    std::int32_t fRespNo = 0;
    std::int32_t fSheetNo = 0;
    float fStdDev = NAN;
    QString fSubject;
    TRecordset *fTable = nullptr;
    std::int32_t fTestNo = 0;
    std::int32_t fVersion = 0;
};

using TOSCERespStatsList = std::vector<std::unique_ptr<TOSCERespStats>>;

class TOSCEItemStats : public TItemStats
{
public:
    TOSCEItemStats(const QString &bankName = QString(), TRecordset *table = nullptr);

    bool Compare(const TItemStats *other) const override;
    bool LoadFromFile() override;
    void Assign(const TItemStats *other) override;
    // Writes the current row and replaces the response statistics of the item's sheet, subject and filter.
    void SaveToFile() override;
    void TakeImage(TColumnImage &image) override;

    float CorrCoeff() const { return fCorrCoeff; }
    void SetCorrCoeff(float v) { fCorrCoeff = v; }
    float Facility() const { return fFacility; }
    void SetFacility(float v) { fFacility = v; }
    float Mean() const { return fMean; }
    void SetMean(float v) { fMean = v; }
    int NoPassed() const { return fNoPassed; }
    void SetNoPassed(int v) { fNoPassed = v; }
    TOSCERespStatsList &Resps() { return fResps; }
    const TOSCERespStatsList &Resps() const { return fResps; }
    int SheetNo() const { return fSheetNo; }
    void SetSheetNo(int v) { fSheetNo = v; }
    float StdDev() const { return fStdDev; }
    void SetStdDev(float v) { fStdDev = v; }

protected:
    void Columns(TStyleColumns &c) override;

private:
    QString RespWhere(TSqlParams &params) const;

    float fCorrCoeff = NAN;
    float fFacility = NAN;
    float fMean = NAN;
    std::int32_t fNoPassed = 0;
    TOSCERespStatsList fResps;
    std::int32_t fSheetNo = 0;
    float fStdDev = NAN;

public:
    // Style dispatch for the reports, exports and previews.
    void Accept(TItemStatsVisitor &visitor) const override { visitor.Visit(*this); }
};

class TOSCEQnStats : public TQnStats
{
public:
    TOSCEQnStats(const QString &bankName = QString(), TRecordset *table = nullptr);

    bool Compare(const TQnStats *other) const override;
    bool PartialLoadFromFile(int level) override;
    void Assign(const TQnStats *other) override;
    // Writes the current row and replaces the item statistics of the record's subject and filter.
    void SaveToFile() override;
    void TakeImage(TColumnImage &image) override;
    // The statistics of the item at index; nullptr past the last.
    TOSCEItemStats *OSCEItem(int index) const;

    float CorrCoeff() const { return fCorrCoeff; }
    void SetCorrCoeff(float v) { fCorrCoeff = v; }
    float Facility() const { return fFacility; }
    void SetFacility(float v) { fFacility = v; }
    float PassMark() const { return fPassMark; }
    void SetPassMark(float v) { fPassMark = v; }
    int NoPassed() const { return fNoPassed; }
    void SetNoPassed(int v) { fNoPassed = v; }

protected:
    void Columns(TStyleColumns &c) override;

private:
    float fCorrCoeff = NAN;
    float fFacility = NAN;
    float fPassMark = NAN;
    std::int32_t fNoPassed = 0;

public:
    // --- statistics window ---
    void AcceptStatsWindow(TStatsWindowVisitor &page) override { page.Visit(*this); }
    // Style dispatch for the reports, exports and previews.
    void Accept(TQnStatsVisitor &visitor) const override { visitor.Visit(*this); }
};
