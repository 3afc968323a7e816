#pragma once
// Statistics of one use of a question in a test: the question-level record and its per-item records. They are
// imported or typed in, never computed here; these classes only read, write, copy and compare them.
#include "model/LoadLevels.h"
#include "model/StatsVisitor.h"
#include "util/DateTime.h"
#include "util/Exceptions.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TRecordset;
class TStatsRowsBatch;
class TColumnImage;
class TStyleColumns;
class TItemStatsVisitor;

TH_DECLARE_EXCEPTION(ERangeError, Exception)

// Five single-precision results indexed 1 to 5 (columns pentile1 to pentile5); NaN while unset.
class TPentiles
{
public:
    TPentiles() { fValues.fill(0.0f); }
    float operator[](int index) const { return fValues[Slot(index)]; }
    float &operator[](int index) { return fValues[Slot(index)]; }
    bool operator==(const TPentiles &other) const;

private:
    static std::size_t Slot(int index);
    std::array<float, 5> fValues;
};

class TItemStats
{
public:
    explicit TItemStats(TRecordset *statsTable = nullptr);
    virtual ~TItemStats() = default;

    virtual bool Compare(const TItemStats *other) const;
    virtual bool FindItemStats(int number, int version, int testNo, int itemNo, const QString &subject,
                               const QString &filter);
    virtual bool LoadFromFile();
    virtual void Assign(const TItemStats *other);
    virtual void SaveToFile();
    // Adds the row this record writes, and any rows it writes below it, to the image.
    virtual void TakeImage(TColumnImage &image);
    // Hands the record to the visitor's case of its class (model/StatsVisitor.h, model/StyleVisitor.h); every
    // kind of record has its own, so one a new kind forgets does not compile.
    virtual void Accept(TItemStatsVisitor &visitor) const = 0;

    const QString &BankName() const { return fBankName; }
    void SetBankName(const QString &v) { fBankName = v; }
    int CandCount() const { return fCandCount; }
    void SetCandCount(int v) { fCandCount = v; }
    const QString &Filter() const { return fFilter; }
    void SetFilter(const QString &v) { fFilter = v; }
    int ItemNo() const { return fItemNo; }
    void SetItemNo(int v) { fItemNo = v; }
    int Number() const { return fNumber; }
    void SetNumber(int v) { fNumber = v; }
    const QString &Subject() const { return fSubject; }
    void SetSubject(const QString &v) { fSubject = v; }
    TRecordset *Table() const { return fTable; }
    void SetTable(TRecordset *v) { fTable = v; }
    int TestNo() const { return fTestNo; }
    void SetTestNo(int v) { fTestNo = v; }
    int Version() const { return fVersion; }
    void SetVersion(int v) { fVersion = v; }
    // The version's rows read for all its records at once, which a record's rows below it come from while it
    // loads; nullptr for a record that reads its own.
    void SetRowsBatch(TStatsRowsBatch *batch) { fRowsBatch = batch; }

protected:
    TStatsRowsBatch *fRowsBatch = nullptr;
    // The columns of the record's table; a style's record lists its own after these.
    virtual void Columns(TStyleColumns &c);

    QString fBankName;
    std::int32_t fCandCount = 0;
    QString fFilter;
    std::int32_t fItemNo = 0;
    std::int32_t fNumber = 0;
    QString fSubject;
    TRecordset *fTable = nullptr;
    std::int32_t fTestNo = 0;
    std::int32_t fVersion = 0;
};

class TQnStats
{
public:
    TQnStats(const QString &bankName = QString(), TRecordset *statsTable = nullptr);
    virtual ~TQnStats() = default;
    TQnStats(const TQnStats &) = delete;
    TQnStats &operator=(const TQnStats &) = delete;

    virtual bool Compare(const TQnStats *other) const;
    virtual bool FindQnStats(const QString &bankName, int number, int version, int testNo, const QString &subject,
                             const QString &filter);
    virtual bool LoadFromFile() { return PartialLoadFromFile(llAll); }
    virtual bool PartialLoadFromFile(int level);
    virtual void Assign(const TQnStats *other);
    virtual void SaveToFile();
    // Adds the record's row and every row below it that SaveToFile writes to the image.
    virtual void TakeImage(TColumnImage &image);
    // Hands the record to the visitor's case of its class (model/StatsVisitor.h, model/StyleVisitor.h); every
    // kind of record has its own, so one a new kind forgets does not compile.
    virtual void Accept(TQnStatsVisitor &visitor) const = 0;

    // --- statistics window ---
    // Hands the record, as its own class, to a visitor that changes it: the window's page, an import filling it.
    virtual void AcceptStatsWindow(TStatsWindowVisitor &page) = 0;

    const std::vector<std::unique_ptr<TItemStats>> &Items() const { return fItems; }
    std::vector<std::unique_ptr<TItemStats>> &Items() { return fItems; }

protected:
    // The item statistics at index as the class a style keeps them in; nullptr past the last.
    template <class I> I *ItemOf(int index) const
    {
        return index >= 0 && index < int(fItems.size()) ? dynamic_cast<I *>(fItems[size_t(index)].get()) : nullptr;
    }

public:
    const QString &BankName() const { return fBankName; }
    void SetBankName(const QString &v) { fBankName = v; }
    const QString &Filter() const { return fFilter; }
    void SetFilter(const QString &v) { fFilter = v; }
    float Mean() const { return fMean; }
    void SetMean(float v) { fMean = v; }
    int NoOfCands() const { return fNoOfCands; }
    void SetNoOfCands(int v) { fNoOfCands = v; }
    int Number() const { return fNumber; }
    void SetNumber(int v) { fNumber = v; }
    float StdDev() const { return fStdDev; }
    void SetStdDev(float v) { fStdDev = v; }
    const QString &Subject() const { return fSubject; }
    void SetSubject(const QString &v) { fSubject = v; }
    TRecordset *Table() const { return fTable; }
    void SetTable(TRecordset *v) { fTable = v; }
    // While set, the per-item rows are read from and written through the batch of the record's version.
    void SetRowsBatch(TStatsRowsBatch *batch) { fRowsBatch = batch; }
    TDateTime TestDate() const { return fTestDate; }
    void SetTestDate(TDateTime v) { fTestDate = v; }
    const QString &TestName() const { return fTestName; }
    void SetTestName(const QString &v) { fTestName = v; }
    int TestNo() const { return fTestNo; }
    void SetTestNo(int v) { fTestNo = v; }
    int TestQnNo() const { return fTestQnNo; }
    void SetTestQnNo(int v) { fTestQnNo = v; }
    int Version() const { return fVersion; }
    void SetVersion(int v) { fVersion = v; }

protected:
    // The columns of the record's table; a style's record lists its own after these.
    virtual void Columns(TStyleColumns &c);

    // What a per-item row takes from this record on save, besides its bank, number, version and test number.
    enum TItemRowKeys { ikOwnKeys = 0, ikSubjectFilter = 1, ikListPosition = 2 };
    // Appends to fItems the per-item rows of table below this record (its number, version, test and bank, its
    // subject and filter, and the extra condition), on the connection of the record's table; false when one
    // does not load.
    bool LoadItemRows(const QString &table, const QString &order,
                      const std::function<std::unique_ptr<TItemStats>()> &make, const QString &extraWhere = QString(),
                      const QList<QPair<QString, QVariant>> &extraParams = {});
    // Replaces the per-item rows of table below this record by fItems, in list order.
    void SaveItemRows(const QString &table, int keys);

    QString fBankName;
    QString fFilter;
    std::vector<std::unique_ptr<TItemStats>> fItems;
    float fMean = 0;
    std::int32_t fNoOfCands = 0;
    std::int32_t fNumber = 0;
    float fStdDev = 0;
    QString fSubject;
    TRecordset *fTable = nullptr;
    TStatsRowsBatch *fRowsBatch = nullptr;
    TDateTime fTestDate = 0;
    QString fTestName;
    std::int32_t fTestNo = 0;
    std::int32_t fTestQnNo = 0;
    std::int32_t fVersion = 0;
};

// Statistics values as the tables hold them: NULL is NaN, NaN is written as NULL. Shared by every style.
float ReadStatFloat(const TRecordset &table, const QString &column);
void WriteStatFloat(TRecordset &table, const QString &column, float value);
// A correlation (a discrimination, a point biserial, a correlation coefficient) lies in -1 to 1 by what it is, so
// a stored value outside that came from no analysis and is shown as unknown (NaN, "n/a"); the row keeps it.
float ShownCorrelation(float value);
// How far from 0 a correlation may lie: 1, and a hair more, as it is stored rounded to a single.
inline constexpr double kCorrelationLimit = 1.0001;
// A statistics entry's answer index as its label: -1 (none recorded) empty; an index naming one of `count` items
// or options (any index when the text's items are not known, count 0) the label of its number; any other "n/a",
// as a stored value outside what an entry can hold is unknown.
QString StatsAnswerLabel(int answer, int count, const std::function<QString(int number)> &label);
// The condition that matches a subject or filter value the way the statistics keys do: a non-empty value equal,
// an empty one matching empty or NULL. Appends its parameter when one is needed.
QString StatsKeyCondition(const QString &column, const QString &value, const QString &param,
                          QList<QPair<QString, QVariant>> &params);
