#include "data/Field.h"
#include "data/PackedValues.h"
#include "data/ParallelReads.h"
#include "data/Recordset.h"
#include "data/StoredProcs.h"
#include "data/dmTHADOData.h"
#include "model/Category.h"
#include "model/Course.h"
#include "model/DisplayQuestion.h"
#include "model/DisplayQuestionQuery.h"
#include "model/QnStats.h"
#include "model/QuestionStyleFactory.h"
#include "richtext/RichTextFieldHelpers.h"
#include "util/DateTime.h"
#include "util/Exceptions.h"
#include "util/ScopeGuard.h"
#include "util/SysUtils.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

namespace
{

// One row of a bank's category table, as the list's category walk needs it.
struct TCatRow {
    int Number = 0;
    QVariant Level;
    int Parent = 0;
    QString Description;
    bool Active = false;
};

// The category tables of the banks a fill can meet, read once per fill.
class TCategoryTrees
{
public:
    static TReadStatement Statement(const QString &bankName)
    {
        TReadStatement s{
            QStringLiteral("SELECT [bank], [catnumber], [catlevel], [parent], [description], [status] FROM "
                           "[dbo].[cat]"),
            {}};
        if (!bankName.isEmpty()) {
            s.Sql += QStringLiteral(" WHERE [bank] = :b");
            s.Params.append({QStringLiteral(":b"), bankName});
        }
        return s;
    }
    // One row of Statement.
    void Add(const TReadRow &read)
    {
        TCatRow row;
        row.Number = read.Int(1);
        row.Level = read.Value(2);
        row.Parent = read.Int(3);
        row.Description = read.String(4);
        row.Active = read.Int(5) == 1;
        fBanks[read.String(0).toUpper()].insert(row.Number, row);
    }
    const QHash<int, TCatRow> *Bank(const QString &bank) const
    {
        auto it = fBanks.constFind(bank.toUpper());
        return it == fBanks.constEnd() ? nullptr : &it.value();
    }

private:
    QHash<QString, QHash<int, TCatRow>> fBanks;
};

// A category of a question or one of its active ancestors, with the item the link belongs to.
struct TCatRecord {
    const TCatRow *Row;
    QVariant Item;
    int Distance;
};

// A stored level of none reads as the top level.
int CategoryLevel(const TCatRow &row)
{
    return row.Level.isNull() ? 0 : row.Level.toInt();
}

// A category link of a question: the category and the item it belongs to (null: the question as a whole).
struct TCatLink {
    int Category;
    QVariant Item;
};

// Every linked active category and its active ancestors, as distinct records ordered by distance, category
// and item. The walk stops at an inactive category, at a category that is its own parent and at one it met.
QList<TCatRecord> WalkCategories(const QHash<int, TCatRow> *bank, const std::vector<TCatLink> &links)
{
    QList<TCatRecord> records;
    if (!bank)
        return records;
    constexpr int MaxDepth = 100;
    for (const TCatLink &link : links) {
        const QVariant &item = link.Item;
        auto it = bank->constFind(link.Category);
        if (it == bank->constEnd() || !it->Active)
            continue;
        const TCatRow *row = &it.value();
        QSet<int> met = {row->Number};
        for (int d = 0; row; ++d) {
            const bool seen = std::any_of(records.begin(), records.end(), [&](const TCatRecord &r) {
                return r.Row == row && r.Distance == d && r.Item == item;
            });
            if (!seen)
                records.append({row, item, d});
            if (d >= MaxDepth || row->Parent == row->Number)
                break;
            auto parent = bank->constFind(row->Parent);
            if (parent == bank->constEnd() || !parent->Active || met.contains(parent->Number))
                break;
            met.insert(parent->Number);
            row = &parent.value();
        }
    }
    std::stable_sort(records.begin(), records.end(), [](const TCatRecord &a, const TCatRecord &b) {
        if (a.Distance != b.Distance)
            return a.Distance < b.Distance;
        if (a.Row->Number != b.Row->Number)
            return a.Row->Number < b.Row->Number;
        const int ia = a.Item.isNull() ? std::numeric_limits<int>::min() : a.Item.toInt();
        const int ib = b.Item.isNull() ? std::numeric_limits<int>::min() : b.Item.toInt();
        return ia < ib;
    });
    return records;
}

// A stored number: NULL and text that is no number read as NaN.
float ValueFloat(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return NAN;
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? float(d) : NAN;
    }
    return float(v.toDouble());
}

float ValueFloat(const TReadRow &row, int column)
{
    switch (row.Kind(column)) {
    case TReadRow::Null:
        return NAN;
    case TReadRow::Integer:
        return float(double(row.IntegerAt(column)));
    case TReadRow::Real:
        return float(row.RealAt(column));
    default:
        return ValueFloat(row.Value(column));
    }
}

void *IntObject(int value)
{
    return reinterpret_cast<void *>(static_cast<std::intptr_t>(value));
}

// The list statement is large but cheap to run; PostgreSQL's just-in-time compiler would spend many times its
// running time compiling it. The compiler is turned off once for the session, which then keeps it off: reading,
// setting and restoring it around every fill cost more round trips than some fills' statements. A session is
// known by the driver's handle of it, so a connection opened again is set again.
void TurnOffJit(const QSqlDatabase &db)
{
    if (TSqlDialect::ForDatabase(db).Backend() != TSqlBackend::PostgreSQL)
        return;
    thread_local QHash<QString, const void *> sessions;
    const void *handle = NativeHandle(db);
    auto it = sessions.constFind(db.connectionName());
    if (handle && it != sessions.constEnd() && it.value() == handle)
        return;
    ExecKeptSql(db, QStringLiteral("SELECT set_config('jit', :v, false)"),
                {{QStringLiteral(":v"), QStringLiteral("off")}})
        .finish();
    sessions.insert(db.connectionName(), handle);
}

// One row of a bank's objective table.
struct TObjectiveNode {
    QString Description;
    int Parent = 0;
    QVariant Percent, Deleted;
};

// The objective tables of the banks a fill can meet, read once per fill.
class TObjectiveNodes
{
public:
    static TReadStatement Statement(const QString &bankName)
    {
        TReadStatement s{QStringLiteral("SELECT [bank], [objlevel], [number], [description], [parent], [percent], "
                                        "[deleted] FROM [dbo].[objective] WHERE [objlevel] IS NOT NULL AND [number] IS "
                                        "NOT NULL"),
                         {}};
        if (!bankName.isEmpty()) {
            s.Sql += QStringLiteral(" AND [bank] = :b");
            s.Params.append({QStringLiteral(":b"), bankName});
        }
        return s;
    }
    // One row of Statement.
    void Add(const TReadRow &row)
    {
        const TKey key{row.String(0).toUpper(), row.Int(1), row.Int(2)};
        if (!fNodes.contains(key))
            fNodes.insert(key, {row.String(3), row.Int(4), row.Value(5), row.Value(6)});
    }
    const TObjectiveNode *Find(const QString &bank, int level, int number) const
    {
        auto it = fNodes.constFind({bank.toUpper(), level, number});
        return it == fNodes.constEnd() ? nullptr : &it.value();
    }

private:
    struct TKey {
        QString Bank;
        int Level, Number;
        bool operator==(const TKey &) const = default;
        friend size_t qHash(const TKey &k, size_t seed = 0) { return qHashMulti(seed, k.Bank, k.Level, k.Number); }
    };
    QHash<TKey, TObjectiveNode> fNodes;
};

// The detail rows of one listed question, gathered from the detail statements before the question is built.
struct TStagedDetails {
    struct TKeywordRow {
        QString Keyword;
        QVariant Item;
        bool Matches;
    };
    struct TLinkRow {
        int Number, Kind;
    };
    struct TObjectiveRow {
        int CourseRef, Number, Level, Id;
        const TObjectiveNode *Node;
    };
    struct TItemStatsRow {
        int Item;
        float Facility, Biserial, Discrimination;
    };
    struct TItemRow {
        int Item, Status;
        float PassMark, EbelScore, CCTScore;
    };
    std::vector<TCatLink> Categories;
    std::vector<TKeywordRow> Keywords;
    std::vector<TLinkRow> Links;
    std::vector<TObjectiveRow> Objectives;
    int Languages = 0;
    bool HasLanguageRow = false;
    QVariant Feedback;
    float PassMark = NAN, EbelScore = NAN, CCTScore = NAN;
    int Uses = 0;
    bool HasLastUse = false;
    int LastTestNo = 0;
    QVariant LastTestDate;
    float LastFacility = NAN, LastBiserial = NAN, LastDiscrimination = NAN;
    float MeanFacility = NAN, MeanBiserial = NAN, MeanDiscrimination = NAN;
    std::vector<TItemStatsRow> LastItemStats, ItemMeans;
    int ItemCount = 0, ItemMultiple = 0;
    std::vector<TItemRow> Items;
};

// The statements send a question's item rows and objectives in no order. They are put in order when the question is
// made, not as the list is filled: a long list makes few of its questions, and the fill's last row would otherwise
// be followed by a sort of every question's rows.
void SortStagedRows(TStagedDetails &d)
{
    const auto byItem = [](const auto &a, const auto &b) { return a.Item < b.Item; };
    std::stable_sort(d.LastItemStats.begin(), d.LastItemStats.end(), byItem);
    std::stable_sort(d.ItemMeans.begin(), d.ItemMeans.end(), byItem);
    std::stable_sort(d.Items.begin(), d.Items.end(), byItem);
    std::sort(d.Objectives.begin(), d.Objectives.end(), [](const auto &a, const auto &b) {
        return std::tie(a.CourseRef, a.Level, a.Id) < std::tie(b.CourseRef, b.Level, b.Id);
    });
}

// The listed questions by key, for the detail rows to find theirs.
class TQuestionKeys
{
public:
    void Add(const QString &bank, int number, int version, int index)
    {
        const int bankId = BankId(bank, true);
        fIndex.insert(Key(bankId, number, version), index);
        if (std::size_t(bankId) >= fBanksByNumber.size())
            fBanksByNumber.resize(std::size_t(bankId) + 1);
        TNumbers &numbers = fBanksByNumber[std::size_t(bankId)];
        numbers.Min = std::min(numbers.Min, number);
        numbers.Max = std::max(numbers.Max, number);
        ++numbers.Count;
    }
    // After the last Add. A bank whose numbers lie close together finds a question by its number in a table;
    // the many detail rows of a long list then cost no hashing.
    void Seal()
    {
        for (TNumbers &numbers : fBanksByNumber)
            if (numbers.Count > 0 && std::int64_t(numbers.Max) - numbers.Min < 4 * std::int64_t(numbers.Count) + 1024)
                numbers.Slots.assign(std::size_t(numbers.Max - numbers.Min + 1), {});
        for (auto it = fIndex.cbegin(); it != fIndex.cend(); ++it) {
            TNumbers &numbers = fBanksByNumber[std::size_t(it.key().Bank)];
            if (numbers.Slots.empty())
                continue;
            TSlot &slot = numbers.Slots[std::size_t(it.key().Number - numbers.Min)];
            // Two versions of one number (bank names that differ in case only, listed apart) stay with the hash.
            if (slot.Index >= 0)
                numbers.Slots.clear();
            else
                slot = {it.key().Version, it.value()};
        }
    }
    // -1 when the row belongs to no listed question.
    int Find(const QString &bank, int number, int version) { return Find(BankId(bank, false), number, version); }
    int Find(int bankId, int number, int version) const
    {
        if (bankId < 0)
            return -1;
        const TNumbers &numbers = fBanksByNumber[std::size_t(bankId)];
        if (numbers.Slots.empty())
            return fIndex.value(Key(bankId, number, version), -1);
        if (number < numbers.Min || number > numbers.Max)
            return -1;
        const TSlot &slot = numbers.Slots[std::size_t(number - numbers.Min)];
        return slot.Index >= 0 && slot.Version == version ? slot.Index : -1;
    }
    // The id of a bank the list reads, -1 for another.
    int IdOf(const QString &bank) { return BankId(bank, false); }

private:
    struct TKey {
        int Bank, Number, Version;
        bool operator==(const TKey &) const = default;
        friend size_t qHash(const TKey &k, size_t seed = 0) { return qHashMulti(seed, k.Bank, k.Number, k.Version); }
    };
    static TKey Key(int bank, int number, int version) { return {bank, number, version}; }
    int BankId(const QString &bank, bool add)
    {
        // Rows come bank by bank, so the text of the previous row's bank almost always matches exactly.
        if (fLastId >= 0 && bank == fLastText)
            return fLastId;
        const QString folded = bank.toUpper();
        auto it = fBanks.constFind(folded);
        if (it == fBanks.constEnd()) {
            if (!add)
                return -1;
            it = fBanks.insert(folded, int(fBanks.size()));
        }
        fLastText = bank;
        fLastId = it.value();
        return fLastId;
    }

    // A list holds one version of a number, the first its question rows give.
    struct TSlot {
        int Version = 0, Index = -1;
    };
    struct TNumbers {
        int Min = std::numeric_limits<int>::max(), Max = std::numeric_limits<int>::min(), Count = 0;
        std::vector<TSlot> Slots;
    };

    QHash<TKey, int> fIndex;
    std::vector<TNumbers> fBanksByNumber;
    QHash<QString, int> fBanks;
    QString fLastText;
    int fLastId = -1;
};

} // namespace

// Turns the gathered details of a question into its display values.
class TDisplayQuestionReader
{
public:
    TDisplayQuestionReader(TDisplayQuestionOptions options, const TDisplayQuestionFilter &filter,
                           const TCategoryTrees &trees, const QHash<QString, QString> &bankLabels)
        : fOptions(options), fTrees(trees), fBankLabels(bankLabels)
    {
        for (const QString &line :
             filter.Categories.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
            fFilterCategories.insert(line.trimmed().toInt());
    }

    void Read(TDisplayQuestion &q, const TStagedDetails &d);

private:
    // What every link to a category shares: its chain of active ancestors and its full path.
    struct TCategoryShape {
        TStringList Hierarchy;
        QString Path;
    };
    const TCategoryShape &ShapeOf(const QHash<int, TCatRow> &bank, const TCatRow *row);
    void ReadCategories(TDisplayQuestion &q, const QHash<int, TCatRow> &bank, const QList<TCatRecord> &records);
    void ReadCategoryItems(TDisplayQuestion &q, const QList<TCatRecord> &records);
    void ReadKeywordItems(TDisplayQuestion &q, const TStagedDetails &d);
    void ReadObjectives(TDisplayQuestion &q, const TStagedDetails &d);
    static void ReadItemStats(TDisplayStatsItems &stats, const std::vector<TStagedDetails::TItemStatsRow> &rows);
    // One copy of a text that many questions of a list hold (bank, course, keywords, category paths).
    QString Shared(const QString &text)
    {
        if (text.isEmpty())
            return text;
        auto it = fShared.constFind(text);
        if (it != fShared.constEnd())
            return *it;
        fShared.insert(text);
        return text;
    }
    QString SharedNumber(int number) { return Shared(QString::number(number)); }
    // Many questions of a bank were last used on the same few days.
    QString DateText(TDateTime date)
    {
        auto it = fDateTexts.constFind(date);
        if (it == fDateTexts.constEnd())
            it = fDateTexts.insert(date, FormatDateTime(fDateFormat, date));
        return *it;
    }
    void ShareHeaderTexts(TDisplayQuestion &q);

    TDisplayQuestionOptions fOptions;
    const TCategoryTrees &fTrees;
    const QHash<QString, QString> &fBankLabels;
    QSet<int> fFilterCategories;
    QSet<QString> fShared;
    QHash<const TCatRow *, TCategoryShape> fShapes;
    QHash<TDateTime, QString> fDateTexts;
    // The settings a list was filled under, which its questions keep when they are made later.
    const QString fDateFormat = Defaults->DateFormat;
    const bool fObjectivesTable = Defaults->ObjectivesTable;
    const QString fSubTestField = Defaults->SubTestField;
    const int fSubTestLevel = Defaults->SubTestLevel;
};

void TDisplayQuestionReader::ShareHeaderTexts(TDisplayQuestion &q)
{
    for (QString *text : {&q.fBankName, &q.fTollhaven, &q.fCourse, &q.fSkill, &q.fCreator, &q.fChanger, &q.fSubject,
                          &q.fObjective, &q.fPersonnel, &q.fEquipment, &q.fDocuments})
        *text = Shared(*text);
}

void TDisplayQuestionReader::ReadItemStats(TDisplayStatsItems &stats,
                                           const std::vector<TStagedDetails::TItemStatsRow> &rows)
{
    for (const auto &r : rows) {
        TDisplayStatsItem *item = stats.FindOrCreate(r.Item);
        item->SetStats(dsiFacility, r.Facility);
        item->SetStats(dsiBiserial, ShownCorrelation(r.Biserial));
        item->SetStats(dsiDiscrimination, r.Discrimination);
    }
}

const TDisplayQuestionReader::TCategoryShape &TDisplayQuestionReader::ShapeOf(const QHash<int, TCatRow> &bank,
                                                                              const TCatRow *row)
{
    auto it = fShapes.constFind(row);
    if (it != fShapes.constEnd())
        return *it;
    // The active ancestors, outermost first; a category that is its own parent, or one met before, ends them.
    QList<const TCatRow *> chain;
    QSet<int> met = {row->Number};
    for (const TCatRow *at = row; at->Parent != at->Number;) {
        auto parent = bank.constFind(at->Parent);
        if (parent == bank.constEnd() || !parent->Active || met.contains(parent->Number))
            break;
        met.insert(parent->Number);
        at = &parent.value();
        chain.prepend(at);
    }
    TCategoryShape shape;
    QString path;
    for (const TCatRow *c : chain) {
        shape.Hierarchy.AddObject(c->Description, IntObject(CategoryLevel(*c)));
        path += c->Description + QLatin1Char('\\');
    }
    shape.Path = Shared(path + row->Description);
    return *fShapes.insert(row, shape);
}

void TDisplayQuestionReader::ReadCategories(TDisplayQuestion &q, const QHash<int, TCatRow> &bank,
                                            const QList<TCatRecord> &records)
{
    // Records come nearest first; the question lists them the other way round.
    for (auto it = records.crbegin(); it != records.crend(); ++it) {
        const TCatRow *row = it->Row;
        q.fCategories.AddObject(SharedNumber(row->Number), IntObject(row->Parent));
        q.FDisplayCategories.AddObject(row->Description, IntObject(CategoryLevel(*row)));
        if (it->Distance != 0)
            continue;
        const TCategoryShape &shape = ShapeOf(bank, row);
        auto category = std::make_unique<TCategory>();
        category->SetStatus(csActive);
        category->SetBank(q.BankName());
        category->SetNumber(row->Number);
        category->SetLevel(CategoryLevel(*row));
        category->SetParent(row->Parent);
        category->SetDescription(row->Description);
        category->Hierarchy() = shape.Hierarchy;
        q.fFullCategories.AddObject(shape.Path, std::move(category));
    }
}

void TDisplayQuestionReader::ReadCategoryItems(TDisplayQuestion &q, const QList<TCatRecord> &records)
{
    for (const TCatRecord &r : records) {
        if (r.Item.isNull() || r.Item.toInt() == -1)
            continue;
        if (!fFilterCategories.isEmpty() && !fFilterCategories.contains(r.Row->Number))
            continue;
        auto selected = std::make_unique<TSelectedItem>();
        selected->FCategory = r.Row->Number;
        q.fSelectedItems.AddObject(SharedNumber(r.Item.toInt()), std::move(selected));
    }
    q.ApplySelectedItems(true);
}

void TDisplayQuestionReader::ReadKeywordItems(TDisplayQuestion &q, const TStagedDetails &d)
{
    for (const auto &r : d.Keywords) {
        if (r.Item.isNull() || r.Item.toInt() == -1 || !r.Matches)
            continue;
        auto selected = std::make_unique<TSelectedItem>();
        selected->FKeyword = r.Keyword;
        q.fSelectedItems.AddObject(SharedNumber(r.Item.toInt()), std::move(selected));
    }
    q.ApplySelectedItems(true);
}

void TDisplayQuestionReader::ReadObjectives(TDisplayQuestion &q, const TStagedDetails &d)
{
    QHash<QString, TCourse *> index;
    TCourse *previous = nullptr;
    int previousRef = 0;
    const auto key = [this](const TCourse *c) {
        return Shared(QStringLiteral("%1_%2").arg(c->Level()).arg(c->Number()));
    };
    for (const auto &r : d.Objectives) {
        if (previous && r.CourseRef != previousRef) {
            q.FDisplayObjectives.AddObject(key(previous), previous);
            index.clear();
        }
        previousRef = r.CourseRef;
        auto node = std::make_unique<TCourse>();
        node->SetBankName(q.BankName());
        node->SetNumber(r.Number);
        node->SetLevel(r.Level);
        node->SetName(r.Node->Description);
        if (!r.Node->Percent.isNull())
            node->SetPercent(ValueFloat(r.Node->Percent));
        if (!r.Node->Deleted.isNull())
            node->SetDeleted(r.Node->Deleted.toString() != QLatin1String("F"));
        node->SetParent(r.Node->Parent);
        TCourse *raw = node.get();
        bool placed = false;
        const auto takes = [&](const TStringListOf<TCourse> &list) {
            return !list.Sorted() || list.Duplicates() == dupAccept || list.IndexOf(raw->Name()) < 0;
        };
        if (raw->Level() == 0) {
            if (takes(q.fObjectives)) {
                q.fObjectives.AddObject(raw->Name(), std::move(node));
                placed = true;
            }
        } else if (TCourse *parent = index.value(QStringLiteral("%1_%2").arg(raw->Level() - 1).arg(raw->Parent()))) {
            // The children list keeps one node per name; a second one of that name stays with the question.
            if (takes(parent->Items())) {
                parent->Items().AddObject(raw->Name(), std::move(node));
                placed = true;
            }
        }
        if (node)
            q.fOwnedObjectives.push_back(std::move(node));
        if (placed)
            index.insert(key(raw), raw);
        previous = raw;
    }
    if (previous)
        q.FDisplayObjectives.AddObject(key(previous), previous);
}

void TDisplayQuestionReader::Read(TDisplayQuestion &q, const TStagedDetails &d)
{
    const TQuestionStyle style = q.Style();
    ShareHeaderTexts(q);
    if (fOptions.Contains(dqoBank))
        q.FBankLabel = fBankLabels.value(q.BankName().toUpper());
    QList<TCatRecord> records;
    const QHash<int, TCatRow> *bank = fTrees.Bank(q.BankName());
    if (fOptions.Contains(dqoCategories) || fOptions.Contains(dqoCategorySelectedItems))
        records = WalkCategories(bank, d.Categories);
    if (fOptions.Contains(dqoCategories) && bank)
        ReadCategories(q, *bank, records);
    const auto lines = [&](TStringList &list, bool wanted, const auto &take) {
        if (!wanted)
            return;
        list.Clear();
        take(list);
    };
    lines(q.fKeywords, fOptions.Contains(dqoKeywords), [&](TStringList &list) {
        for (const auto &r : d.Keywords)
            if (const QString line = r.Keyword.trimmed(); !line.isEmpty())
                list.Add(Shared(line));
    });
    for (const auto &[list, kind, option] : {std::tuple{&q.fLinked, 1, dqoLinked}, {&q.fRelated, 2, dqoRelated}})
        lines(*list, fOptions.Contains(option), [&](TStringList &l) {
            for (const auto &r : d.Links)
                if (r.Kind == kind)
                    l.Add(SharedNumber(r.Number));
        });
    if (fOptions.Contains(dqoCategorySelectedItems))
        ReadCategoryItems(q, records);
    if (fOptions.Contains(dqoKeywordSelectedItems))
        ReadKeywordItems(q, d);
    if (fOptions.Contains(dqoObjectives) && fObjectivesTable)
        ReadObjectives(q, d);

    q.FLastUsedDate = QStringLiteral("Never");
    q.fTimesUsed = 0;
    q.fLastFacility = q.fLastBiserial = q.fLastDiscrimination = NAN;
    q.SetMeanFacility(NAN);
    q.SetMeanBiserial(NAN);
    q.SetMeanDiscrimination(NAN);
    q.FDisplayStats.Clear();
    q.FDisplayLastStats.Clear();

    const bool hasStats = style >= 0 && style < QuestionStyleCount && !StyleStatsTableNames[style].isEmpty();
    if (fOptions.Contains(dqoLastStats) && hasStats) {
        if (const TDateTime date = StoredDateTimeValue(d.LastTestDate); date != 0)
            q.FLastUsedDate = DateText(date);
        q.fTimesUsed = d.Uses;
        q.fLastFacility = d.LastFacility;
        q.fLastBiserial = ShownCorrelation(d.LastBiserial);
        q.fLastDiscrimination = d.LastDiscrimination;
        if (fOptions.Contains(dqoItemStats))
            ReadItemStats(q.FDisplayLastStats, d.LastItemStats);
    }
    if (fOptions.Contains(dqoStats) && hasStats) {
        TDisplayStatsItem *whole = q.FDisplayStats.FindOrCreate(-1);
        q.fTimesUsed = d.Uses;
        whole->SetStats(dsiFacility, d.MeanFacility);
        whole->SetStats(dsiBiserial, d.MeanBiserial);
        whole->SetStats(dsiDiscrimination, d.MeanDiscrimination);
        q.SetMeanFacility(d.MeanFacility);
        q.SetMeanBiserial(d.MeanBiserial);
        q.SetMeanDiscrimination(d.MeanDiscrimination);
        if (fOptions.Contains(dqoItemStats))
            ReadItemStats(q.FDisplayStats, d.ItemMeans);
    }
    const bool hasBase = style >= 0 && style < QuestionStyleCount && !StyleTableNames[style].isEmpty();
    if (fOptions.Contains(dqoDetails) && hasBase) {
        q.FDisplayLanguageCount = d.Languages;
        if (!StatsPassMarkFields[style].isEmpty()) {
            TDisplayStatsItem *whole = q.FDisplayStats.FindOrCreate(-1);
            whole->SetStats(dsiPassMark, d.PassMark);
            whole->SetStats(dsiEbelScore, d.EbelScore);
            whole->SetStats(dsiCCTScore, d.CCTScore);
        }
        if (fOptions.Contains(dqoFeedback)) {
            // Turned into plain text when a grid first shows it; a list of thousands needs only a screenful.
            q.SetFeedbackString(QString());
            // A damaged value shows as no feedback; the rest of the list is still shown.
            try {
                q.FFeedbackRtf = ReadBlobValue(d.Feedback);
            } catch (const EReadError &) {
                q.FFeedbackRtf.clear();
            }
        }
    }
    const bool hasItems = style >= 0 && style < QuestionStyleCount && !StyleItemTableNames[style].isEmpty();
    if (fOptions.Contains(dqoItems) && hasItems) {
        q.SetDisplayItemCount(d.ItemCount);
        const bool itemScores = !ItemStatsPassMarkFields[style].isEmpty();
        for (const auto &r : d.Items) {
            TDisplayStatsItem *entry = q.FDisplayStats.FindOrCreate(r.Item);
            if (itemScores) {
                entry->SetStats(dsiPassMark, r.PassMark);
                entry->SetStats(dsiEbelScore, r.EbelScore);
                entry->SetStats(dsiCCTScore, r.CCTScore);
            }
            if (r.Status == 1) {
                const QString key = QString::number(r.Item);
                q.fOmittedItems.Add(key);
                for (int i = q.fSelectedItems.Count() - 1; i >= 0; --i)
                    if (q.fSelectedItems[i] == key)
                        q.fSelectedItems.Delete(i);
            }
        }
        if (QuestionStyleTraits(style).HasOptions)
            q.FMultiple = d.ItemMultiple > 0;
    }

    q.fSubTestList.Clear();
    if (fSubTestField.compare(QLatin1String("category"), Qt::CaseInsensitive) != 0) {
        const QString name = q.GetObjective(fSubTestField);
        if (!name.isEmpty())
            q.fSubTestList.Add(name);
    } else {
        for (int i = 0; i < q.FDisplayCategories.Count(); ++i)
            if (int(reinterpret_cast<std::intptr_t>(q.FDisplayCategories.Objects(i))) + 1 == fSubTestLevel)
                q.fSubTestList.Add(q.FDisplayCategories[i]);
    }
}

namespace
{

// The order of uses the list calls the latest: by test date, a use without one after every dated use, and by
// test number among uses of the same date. Dates compare as stored (text on the embedded database).
bool IsLaterUse(const QVariant &date, int testNo, const QVariant &otherDate, int otherTestNo)
{
    const bool none = !date.isValid() || date.isNull();
    const bool otherNone = !otherDate.isValid() || otherDate.isNull();
    if (none != otherNone)
        return otherNone;
    if (!none) {
        int c = 0;
        if (date.typeId() == QMetaType::QDateTime && otherDate.typeId() == QMetaType::QDateTime)
            c = date.toDateTime() < otherDate.toDateTime() ? -1 : (otherDate.toDateTime() < date.toDateTime() ? 1 : 0);
        else if (date.typeId() == QMetaType::QString && otherDate.typeId() == QMetaType::QString)
            c = QString::compare(date.toString(), otherDate.toString(), Qt::CaseSensitive);
        else {
            const TDateTime day = StoredDateTimeValue(date), otherDay = StoredDateTimeValue(otherDate);
            c = day < otherDay ? -1 : (otherDay < day ? 1 : 0);
        }
        if (c != 0)
            return c > 0;
    }
    return testNo > otherTestNo;
}

// What the details of a listed question are matched by, from its question row.
struct TListedHead {
    QString Bank;
    int Number, Version;
    TQuestionStyle Style;
    // The key the entry goes under.
    QString Key;
};

// The question rows, read into what the list keeps of them: the first version of each number, packed.
class THeadReader : public TRowReader
{
public:
    void Start(const QSqlRecord &record, int rows) override
    {
        for (int c = 0; c < record.count(); ++c)
            Columns << record.fieldName(c);
        const auto column = [&](const char *name) {
            for (int c = 0; c < Columns.size(); ++c)
                if (Columns.at(c).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                    return c;
            throw EDatabaseError(QStringLiteral("The question rows have no column %1").arg(QLatin1String(name)));
        };
        fBank = column("bank");
        fNumber = column("number");
        fVersion = column("version");
        fStyle = column("style");
        fColumns = int(Columns.size());
        if (rows > 0) {
            Heads.reserve(std::size_t(rows));
            PackedRows.reserve(std::size_t(rows));
        }
    }
    void Row(const TReadRow &row) override
    {
        ++Rows;
        const QString bank = row.String(fBank);
        const int number = row.Int(fNumber);
        // The other versions of a question follow its first row.
        if (!Heads.empty() && Heads.back().Number == number &&
            Heads.back().Bank.compare(bank, Qt::CaseInsensitive) == 0)
            return;
        Heads.push_back({bank, number, row.Int(fVersion), static_cast<TQuestionStyle>(row.Int(fStyle)),
                         TDisplayQuestionList::Index(bank, number)});
        // Packed from the row as it is read, no value of it made on the way, into room kept from row to row: the
        // row kept is then allocated once, at its size, instead of grown and shrunk again.
        fPacking.resize(0);
        for (int c = 0; c < fColumns; ++c)
            row.Pack(c, fPacking);
        PackedRows.emplace_back(fPacking.constData(), fPacking.size());
    }

    QStringList Columns;
    std::vector<TListedHead> Heads;
    std::vector<QByteArray> PackedRows;
    int Rows = 0;

private:
    int fBank = 0, fNumber = 0, fVersion = 0, fStyle = 0, fColumns = 0;
    QByteArray fPacking;
};

// One row of a detail statement, its values converted as its kind of detail reads them. Kept small: the rows of
// many statements can wait at once to be taken, so texts and stored values lie beside them, where read at all.
struct TDetailRow {
    int Number = 0, Version = 0;
    int I0 = 0, I1 = 0, I2 = 0, I3 = 0;
    float F0 = NAN, F1 = NAN, F2 = NAN;
    bool NullItem = false;
    // The style table of a statement that reads several, by its place among them.
    int Part = 0;
};

// The rows of one detail statement, converted on the thread that reads them.
class TDetailReader : public TRowReader
{
public:
    TDetailReader(TDisplayDetail detail, bool parts, const QString &bankName, TSqlBackend backend)
        : fDetail(detail), fParts(parts), fRoundMeans(ReaderRoundsMeans(backend, detail)), fBankName(bankName)
    {
    }
    void Start(const QSqlRecord &record, int rows) override
    {
        fPartColumn = fParts ? record.count() - 1 : -1;
        if (rows <= 0)
            return;
        Rows.reserve(std::size_t(rows));
        if (fBankName.isEmpty())
            Banks.reserve(std::size_t(rows));
        if (fDetail == TDisplayDetail::Keywords)
            Texts.reserve(std::size_t(rows));
        if (fDetail == TDisplayDetail::Base || fDetail == TDisplayDetail::LastUse)
            Values.reserve(std::size_t(rows));
    }
    void Row(const TReadRow &row) override
    {
        TDetailRow r;
        // A list of one bank reads no bank names: every row is of that bank.
        QString bank;
        if (fBankName.isEmpty())
            bank = row.String(0);
        r.Number = row.Int(1);
        r.Version = row.Int(2);
        if (fPartColumn >= 0)
            r.Part = row.Int(fPartColumn);
        const auto f = [&](int i) {
            return fRoundMeans && row.Kind(i) == TReadRow::Real ? float(RoundedAsServerNumeric(row.RealAt(i)))
                                                                : ValueFloat(row, i);
        };
        const auto stats = [&](int from) {
            r.F0 = f(from);
            r.F1 = f(from + 1);
            r.F2 = f(from + 2);
        };
        const auto item = [&](int i) {
            r.NullItem = row.Kind(i) == TReadRow::Null;
            r.I1 = r.NullItem ? 0 : row.Int(i);
        };
        switch (fDetail) {
        case TDisplayDetail::Categories:
            r.I0 = row.Int(3);
            item(4);
            break;
        case TDisplayDetail::Keywords:
            Texts.push_back(row.String(3));
            item(4);
            r.I2 = row.Int(5);
            break;
        case TDisplayDetail::Links:
        case TDisplayDetail::ItemCounts:
            r.I0 = row.Int(3);
            r.I1 = row.Int(4);
            break;
        case TDisplayDetail::Objectives:
            r.I0 = row.Int(3);
            r.I1 = row.Int(4);
            r.I2 = row.Int(5);
            r.I3 = row.Int(6);
            break;
        case TDisplayDetail::Base:
            r.I0 = row.Int(3);
            Values.push_back(r.I0 == 1 ? row.Value(4) : QVariant());
            if (r.I0 == 1)
                stats(5);
            break;
        case TDisplayDetail::Stats:
        case TDisplayDetail::LastItemStats:
        case TDisplayDetail::ItemMeans:
            r.I0 = row.Int(3);
            stats(4);
            break;
        case TDisplayDetail::LastUse:
            r.I0 = row.Int(3);
            Values.push_back(row.Value(4));
            stats(5);
            break;
        case TDisplayDetail::Items:
            r.I0 = row.Int(3);
            r.I1 = row.Int(4);
            stats(5);
            break;
        case TDisplayDetail::ItemRows:
            r.I0 = row.Int(3);
            r.I1 = row.Int(4);
            stats(5);
            r.I2 = row.Int(8);
            r.I3 = row.Int(9);
            break;
        }
        Rows.push_back(r);
        if (fBankName.isEmpty())
            Banks.push_back(std::move(bank));
    }

    std::vector<TDetailRow> Rows;
    // Row by row, where the statement's kind of detail reads them.
    std::vector<QString> Banks, Texts;
    std::vector<QVariant> Values;

private:
    const TDisplayDetail fDetail;
    const bool fParts;
    const bool fRoundMeans;
    int fPartColumn = -1;
    const QString fBankName;
};

// Hands the converted rows of one detail statement to the staged details of the questions they belong to.
void StageDetailRows(TDetailReader &read, const TDisplayQuestionStatement &statement, const QString &bankName,
                     TQuestionKeys &keys, const std::vector<TListedHead> &heads,
                     const std::vector<TStagedDetails *> &staged, const TObjectiveNodes &objectives)
{
    // A list of one bank need not take the bank's name apart on every row: every row read is of that bank.
    const int oneBank = bankName.isEmpty() ? -1 : keys.IdOf(bankName);
    // The rows of a question mostly come together, so its place is looked up once for them all.
    const std::vector<TDetailRow> &rows = read.Rows;
    int at = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TDetailRow &r = rows[i];
        if (i == 0 || r.Number != rows[i - 1].Number || r.Version != rows[i - 1].Version ||
            r.Part != rows[i - 1].Part || (oneBank < 0 && read.Banks[i] != read.Banks[i - 1])) {
            at = oneBank >= 0 ? keys.Find(oneBank, r.Number, r.Version) : keys.Find(read.Banks[i], r.Number, r.Version);
            // A question takes the rows of its own style's tables only.
            if (at >= 0 && !statement.Table.isEmpty()) {
                const std::uint32_t styles =
                    statement.PartStyles.isEmpty() ? statement.Styles : statement.PartStyles.value(r.Part, 0);
                const TQuestionStyle style = heads[size_t(at)].Style;
                if (style < 0 || style >= QuestionStyleCount || !(styles & (1u << unsigned(style))))
                    at = -1;
            }
        }
        if (at < 0)
            continue;
        TStagedDetails &d = *staged[size_t(at)];
        const QVariant item = r.NullItem ? QVariant() : QVariant(r.I1);
        switch (statement.Detail) {
        case TDisplayDetail::Categories:
            d.Categories.push_back({r.I0, item});
            break;
        case TDisplayDetail::Keywords:
            d.Keywords.push_back({std::move(read.Texts[i]), item, r.I2 != 0});
            break;
        case TDisplayDetail::Links:
            d.Links.push_back({r.I0, r.I1});
            break;
        case TDisplayDetail::Objectives:
            // Found here, where the nodes read beside the details are complete. A link to a node the bank does
            // not have shows nothing.
            if (const TObjectiveNode *node = objectives.Find(bankName.isEmpty() ? read.Banks[i] : bankName, r.I2, r.I1))
                d.Objectives.push_back({r.I0, r.I1, r.I2, r.I3, node});
            break;
        case TDisplayDetail::Base:
            ++d.Languages;
            if (r.I0 == 1 && !d.HasLanguageRow) {
                d.HasLanguageRow = true;
                d.Feedback = std::move(read.Values[i]);
                d.PassMark = r.F0;
                d.EbelScore = r.F1;
                d.CCTScore = r.F2;
            }
            break;
        case TDisplayDetail::Stats:
            d.Uses = r.I0;
            d.MeanFacility = r.F0;
            d.MeanBiserial = r.F1;
            d.MeanDiscrimination = r.F2;
            break;
        case TDisplayDetail::LastUse:
            if (d.HasLastUse && !IsLaterUse(read.Values[i], r.I0, d.LastTestDate, d.LastTestNo))
                break;
            d.HasLastUse = true;
            d.LastTestNo = r.I0;
            d.LastTestDate = std::move(read.Values[i]);
            d.LastFacility = r.F0;
            d.LastBiserial = r.F1;
            d.LastDiscrimination = r.F2;
            break;
        case TDisplayDetail::LastItemStats:
            d.LastItemStats.push_back({r.I0, r.F0, r.F1, r.F2});
            break;
        case TDisplayDetail::ItemMeans:
            d.ItemMeans.push_back({r.I0, r.F0, r.F1, r.F2});
            break;
        case TDisplayDetail::ItemCounts:
            d.ItemCount = r.I0;
            d.ItemMultiple = r.I1;
            break;
        case TDisplayDetail::Items:
            d.Items.push_back({r.I0, r.I1, r.F0, r.F1, r.F2});
            break;
        case TDisplayDetail::ItemRows:
            ++d.ItemCount;
            d.ItemMultiple += r.I3;
            if (r.I2 == 1)
                d.Items.push_back({r.I0, r.I1, r.F0, r.F1, r.F2});
            break;
        }
    }
}

// Whether the detail reads a style's item rows (or their statistics), of which a question has several.
bool ReadsItemRows(TDisplayDetail detail)
{
    switch (detail) {
    case TDisplayDetail::LastItemStats:
    case TDisplayDetail::ItemMeans:
    case TDisplayDetail::ItemCounts:
    case TDisplayDetail::Items:
    case TDisplayDetail::ItemRows:
        return true;
    default:
        return false;
    }
}

// The banks' names by file name, first row first.
const TReadStatement BankLabelsStatement{QStringLiteral("SELECT [filename], [name] FROM [dbo].[banks]"), {}};

void AddBankLabel(QHash<QString, QString> &labels, const TReadRow &row)
{
    const QString key = row.String(0).toUpper();
    if (!labels.contains(key))
        labels.insert(key, row.String(1));
}

// What a statement's rows go into, row by row, on the thread that reads them.
class TRowsInto : public TRowReader
{
public:
    explicit TRowsInto(std::function<void(const TReadRow &)> add) : fAdd(std::move(add)) {}
    void Row(const TReadRow &row) override { fAdd(row); }

private:
    std::function<void(const TReadRow &)> fAdd;
};

} // namespace

// What the questions of one fill are made from when they are first asked for: the columns of the question rows,
// the bank's category trees, objectives and labels that the details point into, and the reader with its caches.
struct TDisplayFillContext {
    QStringList Columns;
    TObjectiveNodes Objectives;
    TCategoryTrees Trees;
    QHash<QString, QString> Labels;
    std::optional<TDisplayQuestionReader> Reader;
    // Reused for every question made, so its fields are set up once.
    TRecordset Row;
};

// An entry of a list whose question is not made yet: its question row, packed, and its gathered details.
struct TPendingDisplayQuestion {
    std::shared_ptr<TDisplayFillContext> Fill;
    QByteArray Row;
    TStagedDetails Details;
};

namespace
{

// A pending entry's slot holds its address with the lowest bit set; a question's address never has it.
bool IsPendingSlot(const void *object)
{
    return (reinterpret_cast<std::uintptr_t>(object) & 1u) != 0;
}

TPendingDisplayQuestion *PendingOfSlot(void *object)
{
    return reinterpret_cast<TPendingDisplayQuestion *>(reinterpret_cast<std::uintptr_t>(object) & ~std::uintptr_t(1));
}

void *SlotOfPending(TPendingDisplayQuestion *pending)
{
    return reinterpret_cast<void *>(reinterpret_cast<std::uintptr_t>(pending) | 1u);
}

} // namespace

// --- the list ---

namespace
{
std::size_t ParallelReadsFrom = 2000;
// The reading connections stay open from one fill to the next, so the details of a short list pay for being read
// side by side as well: on a server each is a round trip of a few milliseconds, on the embedded database a
// millisecond or so of its own work.
// A long list reads on several connections at once. A server runs each connection's statements in a process of its
// own while the reading thread waits for the rows, and leaves that connection idle while the thread takes them
// apart: seven keep it busier than five did. The embedded database's readers do all of a statement's work on the
// program's own threads, and stay at five.
int ExtraReadingConnections(TSqlBackend backend)
{
    return backend == TSqlBackend::PostgreSQL ? 7 : 5;
}
// A long list's question rows on a server are read in parts by ranges of their numbers, each range at least twelve
// times as many numbers as a list reads on several connections from (24,000), in at most four parts: a part then
// takes about as long to take apart as the longer details take to read, and a connection is left for the details
// meanwhile.
std::size_t QuestionRowsPerPart()
{
    constexpr std::size_t factor = 12;
    return ParallelReadsFrom > std::numeric_limits<std::size_t>::max() / factor
               ? std::numeric_limits<std::size_t>::max()
               : std::max<std::size_t>(1, ParallelReadsFrom * factor);
}
constexpr std::size_t MaxQuestionRowParts = 4;
std::size_t ParallelDetailsFrom()
{
    return ParallelReadsFrom / 20;
}
// A list shorter than this on a server opens no reading session of its own, and takes only those it finds kept
// from a fill before: on one connection it reads in about the time it takes beside new readers (100 questions in
// some 40 ms either way), and with many users at work the sessions it would hold for a few seconds are those the
// long lists of others wait for.
std::size_t NewServerReadersFrom()
{
    return ParallelReadsFrom / 4;
}
#ifdef __GLIBC__
// The allocator's free pages are handed back on a thread of its own: the walk through every arena takes a while
// (some 40 ms after a list of 100,000 questions) and nothing the list shows waits for it. One thread walks at a
// time; asked again meanwhile, it walks once more. It touches nothing but these flags, so the program may end
// while it walks.
std::atomic<bool> WalkingFreedPages{false}, FreedPagesAsked{false};

void AskToReturnFreedPages()
{
    FreedPagesAsked = true;
    bool idle = false;
    if (!WalkingFreedPages.compare_exchange_strong(idle, true))
        return;
    try {
        std::thread([] {
            for (;;) {
                while (FreedPagesAsked.exchange(false))
                    malloc_trim(0);
                WalkingFreedPages = false;
                // Asked between the last look and the flag's clearing: walk again, unless another thread does.
                bool stopped = false;
                if (!FreedPagesAsked || !WalkingFreedPages.compare_exchange_strong(stopped, true))
                    return;
            }
        }).detach();
    } catch (const std::system_error &) {
        // No thread to be had: walked here, as the list is freed or filled.
        FreedPagesAsked = false;
        malloc_trim(0);
        WalkingFreedPages = false;
    }
}
#endif

// What a long fill read and let go of, or a long list held, lies in pages scattered between what the program
// keeps; handing the free pages back to the system keeps its resident size near what it holds. A part of the
// questions view's fill is 1,500 questions.
void ReturnFreedPages(int questions)
{
#ifdef __GLIBC__
    if (questions >= 1000)
        AskToReturnFreedPages();
#else
    Q_UNUSED(questions);
#endif
}
} // namespace

void TDisplayQuestionList::SetParallelReadsFrom(std::size_t questions)
{
    ParallelReadsFrom = questions;
}

TDisplayQuestionList::TDisplayQuestionList() : TStringListOf<TDisplayQuestion>(true)
{
    SetSorted(true);
    SetDuplicates(dupAccept);
}

TDisplayQuestionList::~TDisplayQuestionList()
{
    // Nothing may reach a watcher while the list goes.
    OnChange = nullptr;
    // Here, not in the base classes, so that entries not made into questions yet are freed as what they are.
    const int count = Count();
    TStringList::Clear();
    ReturnFreedPages(count);
}

// A made question answers for itself, as its values may have changed since it was listed; the others from the
// key they were listed under.
QString TDisplayQuestionList::EntryBank(int index) const
{
    if (IsMade(index))
        if (const TDisplayQuestion *q = Items(index))
            return q->BankName();
    const QString &key = Strings(index);
    return key.left(key.lastIndexOf(QLatin1Char('\\')));
}

int TDisplayQuestionList::EntryNumber(int index) const
{
    if (IsMade(index))
        if (const TDisplayQuestion *q = Items(index))
            return q->Number();
    const QString &key = Strings(index);
    return QStringView(key).mid(key.lastIndexOf(QLatin1Char('\\')) + 1).toInt();
}

QString TDisplayQuestionList::Index(const QString &bankName, int number)
{
    return bankName + QLatin1Char('\\') + QStringLiteral("%1").arg(number, 10, 10, QLatin1Char('0'));
}

int TDisplayQuestionList::AddObject(const QString &, std::unique_ptr<TDisplayQuestion> question)
{
    if (!question)
        return -1;
    question->SetQuestions(this);
    const QString key = Index(question->BankName(), question->Number());
    const int index = TStringListOf<TDisplayQuestion>::AddObject(key, std::move(question));
    Changed();
    return index;
}

QString TDisplayQuestionList::Add(std::unique_ptr<TDisplayQuestion> question)
{
    if (!question)
        return QString();
    const QString key = Index(question->BankName(), question->Number());
    AddObject(key, std::move(question));
    return key;
}

void TDisplayQuestionList::Delete(int index)
{
    TStringList::Delete(index);
    Changed();
}

void TDisplayQuestionList::Clear()
{
    TStringList::Clear();
    Changed();
}

std::unique_ptr<TDisplayQuestion> TDisplayQuestionList::Detach(int index)
{
    std::unique_ptr<TDisplayQuestion> question(Items(index));
    SetObject(index, nullptr);
    TStringList::Delete(index);
    Changed();
    return question;
}

TDisplayQuestion *TDisplayQuestionList::Find(const QString &key) const
{
    const int index = IndexOf(key);
    return index >= 0 ? Items(index) : nullptr;
}

TDisplayQuestion *TDisplayQuestionList::Find(const QString &bankName, int number) const
{
    return Find(Index(bankName, number));
}

TDisplayQuestion *TDisplayQuestionList::FindGuess(const QString &text) const
{
    if (Count() == 0)
        return nullptr;
    bool ok = false;
    const int slash = text.indexOf(QLatin1Char('\\'));
    if (slash >= 0) {
        const int number = text.mid(slash + 1).toInt(&ok);
        return ok ? Find(text.left(slash), number) : Find(text);
    }
    const int number = text.toInt(&ok);
    if (!ok)
        return nullptr;
    return Objects(0) ? Find(EntryBank(0), number) : nullptr;
}

TDisplayQuestion *TDisplayQuestionList::FindNumber(int number) const
{
    for (int i = 0; i < Count(); ++i)
        if (EntryNumber(i) == number)
            if (TDisplayQuestion *q = Items(i))
                return q;
    return nullptr;
}

void TDisplayQuestionList::FilterSelected(bool unselect)
{
    BeginUpdate();
    for (int i = Count() - 1; i >= 0; --i) {
        // A question not made yet was never selected.
        TDisplayQuestion *q = IsMade(i) ? Items(i) : nullptr;
        if (!q || q->ExamStatus() != estSelected)
            TStringList::Delete(i);
        else if (unselect)
            q->SetExamStatus(estNone);
    }
    EndUpdate();
}

std::unique_ptr<TStringList> TDisplayQuestionList::CreateBankList() const
{
    auto list = std::make_unique<TStringList>();
    list->SetSorted(true);
    list->SetDuplicates(dupIgnore);
    for (int i = 0; i < Count(); ++i)
        if (Objects(i))
            list->Add(EntryBank(i));
    return list;
}

bool TDisplayQuestionList::SameBank() const
{
    for (int i = 1; i < Count(); ++i)
        if (EntryBank(i).compare(EntryBank(0), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

QString TDisplayQuestionList::Progress(int index, const QString &prefix) const
{
    const bool listed = index >= 0 && index < Count() && Objects(index);
    const double percent = Count() > 0 ? index * 100.0 / Count() : 0.0;
    return Format(QStringLiteral("%s %s %d (%.1f%%). Please Wait..."),
                  {prefix, Defaults->QuestionLabel, listed ? EntryNumber(index) : 0, percent});
}

void TDisplayQuestionList::EndUpdate()
{
    if (fUpdateCount > 0 && --fUpdateCount == 0)
        Changed();
}

void TDisplayQuestionList::Changed()
{
    if (fUpdateCount > 0)
        return;
    if (OnChange)
        OnChange();
}

int TDisplayQuestionList::Fill(TDisplayQuestionOptions options, const TDisplayQuestionCondition &condition)
{
    int last = 0;
    return FillPart(options, condition, std::nullopt, 0, last);
}

int TDisplayQuestionList::FillPart(TDisplayQuestionOptions options, const TDisplayQuestionCondition &condition,
                                   std::optional<int> afterNumber, int limit, int &lastNumber)
{
    const int added = FillRows(options, condition, afterNumber, limit, lastNumber);
    ReturnFreedPages(added);
    return added;
}

int TDisplayQuestionList::FillRows(TDisplayQuestionOptions options, const TDisplayQuestionCondition &condition,
                                   std::optional<int> afterNumber, int limit, int &lastNumber)
{
    if (Defaults->SkipNullStats)
        options.Include(dqoSkipNullStats);
    if (!Defaults->ShowOmit)
        options.Include(dqoItems);
    FDisplayOptions = options;
    FCondition = condition;
    lastNumber = -1;

    QSqlDatabase &db = MainConnection();
    const TSqlBackend backend = TSqlDialect::ForDatabase(db).Backend();
    TDisplayQuestionQueryInput input;
    input.Options = options;
    input.Condition = condition;
    input.StatsFilter = FStatsFilter;
    input.BankName = FBankName;
    input.Language = Defaults->Language;
    input.ShowOmit = Defaults->ShowOmit;
    input.DeletedVisible = Defaults->DeletedVisible();
    input.ObjectivesTable = Defaults->ObjectivesTable;
    input.AfterNumber = afterNumber;
    input.Limit = limit;
    input.QuestionRowsOnly = true;
    // The count only tells whether the list is long.
    input.CountUpTo = ParallelReadsFrom < std::size_t(std::numeric_limits<int>::max()) ? int(ParallelReadsFrom) : 0;
    const TDisplayQuestionQuery header = BuildDisplayQuestionQuery(backend, input);
    input.QuestionRowsOnly = false;

    TurnOffJit(db);
    auto fill = std::make_shared<TDisplayFillContext>();
    // What the details point into: the objective nodes (needed while the details are read), the category trees
    // and the banks' names. They depend on nothing the fill reads, so they are read beside its first statements.
    QList<TReadStatement> lookups;
    std::vector<std::function<void(const TReadRow &)>> lookupRows;
    if (options.Contains(dqoObjectives) && input.ObjectivesTable) {
        lookups.append(TObjectiveNodes::Statement(FBankName));
        lookupRows.push_back([&fill](const TReadRow &row) { fill->Objectives.Add(row); });
    }
    if (options.Contains(dqoCategories) || options.Contains(dqoCategorySelectedItems)) {
        lookups.append(TCategoryTrees::Statement(FBankName));
        lookupRows.push_back([&fill](const TReadRow &row) { fill->Trees.Add(row); });
    }
    if (options.Contains(dqoBank)) {
        lookups.append(BankLabelsStatement);
        lookupRows.push_back([&fill](const TReadRow &row) { AddBankLabel(fill->Labels, row); });
    }
    // Named questions as many as that are read side by side with their details.
    const bool manyNumbers = std::size_t(condition.Numbers.size()) >= ParallelDetailsFrom();
    // Reads the statements with the lookups after the first `before` of them (those after the lookups are taken
    // once the lookups are complete), on extra connections where a server answers or the list names many
    // questions, and gives take the rows of the statements' own readers by their place among the statements.
    const bool lookupsBeside = backend == TSqlBackend::PostgreSQL || manyNumbers;
    // The most extra connections a read of this fill may have (a short list's on a server: those kept idle).
    int mostReaders = std::numeric_limits<int>::max();
    const auto readWithLookups = [&](QList<TReadStatement> reads, int before, int connections,
                                     const std::function<std::unique_ptr<TRowReader>(int)> &reader,
                                     const std::function<void(int, TRowReader &)> &take) {
        before = std::min(before, int(reads.size()));
        const int count = int(lookups.size());
        for (int i = 0; i < count; ++i)
            reads.insert(before + i, lookups.at(i));
        if (reads.isEmpty())
            return;
        if (lookupsBeside && CanReadInParallel(db))
            connections = std::min(ExtraReadingConnections(backend), int(reads.size()) - 1);
        connections = std::min(connections, mostReaders);
        const auto own = [&](int index) { return index < before ? index : index - count; };
        ReadInParallel(
            db, reads, connections,
            [&](int index) -> std::unique_ptr<TRowReader> {
                if (index >= before && index < before + count)
                    return std::make_unique<TRowsInto>(lookupRows[std::size_t(index - before)]);
                return reader(own(index));
            },
            [&](int index, TRowReader &read) {
                if (index < before || index >= before + count)
                    take(own(index), read);
            });
        lookups.clear();
    };

    // The question rows say which questions the details belong to. Each is kept packed until its question is
    // first asked for.
    std::vector<TListedHead> heads;
    std::vector<QByteArray> packedRows;
    TQuestionKeys keys;
    // The list's entries are made as soon as the question rows are known, while the details are still being read,
    // and the details staged straight into them: once the last detail is taken only their listing is left.
    std::vector<std::unique_ptr<TPendingDisplayQuestion>> pendings;
    std::vector<TStagedDetails *> staged;
    int rows = 0;
    // The question rows may come in parts, each after the one before it.
    const auto takeHeads = [&](TRowReader &read) {
        auto &h = static_cast<THeadReader &>(read);
        fill->Columns = std::move(h.Columns);
        if (heads.empty()) {
            heads = std::move(h.Heads);
            packedRows = std::move(h.PackedRows);
        } else {
            heads.insert(heads.end(), std::make_move_iterator(h.Heads.begin()), std::make_move_iterator(h.Heads.end()));
            packedRows.insert(packedRows.end(), std::make_move_iterator(h.PackedRows.begin()),
                              std::make_move_iterator(h.PackedRows.end()));
        }
        rows += h.Rows;
    };
    const auto keyHeads = [&] {
        pendings.reserve(heads.size());
        staged.reserve(heads.size());
        for (size_t i = 0; i < heads.size(); ++i) {
            keys.Add(heads[i].Bank, heads[i].Number, heads[i].Version, int(i));
            auto pending = std::make_unique<TPendingDisplayQuestion>();
            pending->Fill = fill;
            pending->Row = std::move(packedRows[i]);
            staged.push_back(&pending->Details);
            pendings.push_back(std::move(pending));
        }
        keys.Seal();
    };
    const auto detailReader = [&](const TDisplayQuestionStatement &statement) {
        return std::make_unique<TDetailReader>(statement.Detail, !statement.PartStyles.isEmpty(), FBankName, backend);
    };
    const auto stage = [&](const TDisplayQuestionStatement &statement, TRowReader &read) {
        StageDetailRows(static_cast<TDetailReader &>(read), statement, FBankName, keys, heads, staged,
                        fill->Objectives);
    };
    const int ExtraConnections = ExtraReadingConnections(backend);
    const bool parallel = CanReadInParallel(db);
    // How many question rows the list reads (up to the number that makes it long), and their lowest and highest
    // number.
    struct TQuestionRows {
        std::size_t Count = 0;
        int Lowest = 0, Highest = 0;
    } counted;
    const auto questionRows = [&] {
        QSqlQuery q = ExecKeptSql(db, header.CountSql, header.CountParams);
        if (q.next()) {
            counted.Count = std::size_t(q.value(0).toLongLong());
            counted.Lowest = q.value(1).toInt();
            counted.Highest = q.value(2).toInt();
        }
        q.finish();
        return counted.Count;
    };
    // A list of fewer named numbers than that holds fewer questions: no count need tell.
    const bool fewNumbers = !condition.Numbers.isEmpty() && std::size_t(condition.Numbers.size()) < ParallelReadsFrom;
    if (limit <= 0 && parallel && !fewNumbers && questionRows() >= ParallelReadsFrom) {
        // Read whole, the details depend on nothing the question rows say: they are read beside them, and taken
        // once the question rows, which come first, are.
        const TDisplayQuestionQuery whole = BuildDisplayQuestionQuery(backend, input);
        // A server sends a long list's question rows in a fraction of the time one connection takes to take them
        // apart, and no detail can be taken before them: they are read in parts, by ranges of the numbers, on
        // connections of their own at once.
        const qint64 span = qint64(counted.Highest) - counted.Lowest + 1;
        const int headParts =
            backend == TSqlBackend::PostgreSQL
                ? int(std::clamp<std::size_t>(std::size_t(span) / QuestionRowsPerPart(), 1, MaxQuestionRowParts))
                : 1;
        QList<TReadStatement> reads;
        if (headParts == 1)
            reads.append({whole.Sql, whole.Params});
        TDisplayQuestionQueryInput part = input;
        part.QuestionRowsOnly = true;
        for (int k = 0; headParts > 1 && k < headParts; ++k) {
            if (k > 0)
                part.AfterNumber = int(counted.Lowest + span * k / headParts - 1);
            part.LastNumber = k + 1 < headParts
                                  ? std::optional<int>(int(counted.Lowest + span * (k + 1) / headParts - 1))
                                  : std::nullopt;
            const TDisplayQuestionQuery partRows = BuildDisplayQuestionQuery(backend, part);
            reads.append({partRows.Sql, partRows.Params});
        }
        // The details of the item tables, whose rows are many times the questions', start first: they are the
        // longest to read, and each kind of detail is staged apart from the others, in any order.
        QList<TDisplayQuestionStatement> details = whole.Details;
        std::stable_sort(details.begin(), details.end(), [](const auto &a, const auto &b) {
            return ReadsItemRows(a.Detail) && !ReadsItemRows(b.Detail);
        });
        for (const TDisplayQuestionStatement &statement : details)
            reads.append({statement.Sql, statement.Params});
        // The objective nodes are wanted as the details are taken.
        readWithLookups({}, 0, 0, nullptr, nullptr);
        ReadInParallel(
            db, reads, ExtraConnections,
            [&](int index) -> std::unique_ptr<TRowReader> {
                if (index < headParts)
                    return std::make_unique<THeadReader>();
                return detailReader(details.at(index - headParts));
            },
            [&](int index, TRowReader &read) {
                if (index < headParts) {
                    takeHeads(read);
                    if (index == headParts - 1)
                        keyHeads();
                } else {
                    stage(details.at(index - headParts), read);
                }
            });
        if (heads.empty())
            return 0;
    } else {
        // How many questions the list holds at most, where that is known before its rows are read.
        std::size_t most = std::numeric_limits<std::size_t>::max();
        if (limit <= 0 && fewNumbers)
            most = std::size_t(condition.Numbers.size());
        else if (limit <= 0 && parallel)
            most = counted.Count;
        if (backend == TSqlBackend::PostgreSQL && parallel && most < NewServerReadersFrom())
            mostReaders = KeptReadingConnections(db);
        QList<TReadStatement> headReads = {{header.Sql, header.Params}};
        // The rows of named questions are read in two halves of the numbers at once where the details are:
        // reading them costs as much as the longest of the details.
        if (limit <= 0 && parallel && condition.Numbers.size() >= 2 && manyNumbers) {
            QList<int> numbers = condition.Numbers;
            std::sort(numbers.begin(), numbers.end());
            numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
            TDisplayQuestionQueryInput half = input;
            half.QuestionRowsOnly = true;
            headReads.clear();
            for (const QList<int> &part : {numbers.mid(0, numbers.size() / 2), numbers.mid(numbers.size() / 2)}) {
                half.Condition.Numbers = part;
                const TDisplayQuestionQuery q = BuildDisplayQuestionQuery(backend, half);
                headReads.append({q.Sql, q.Params});
            }
        }
        // Named questions of one bank whose styles the caller expects have their details read beside their
        // question rows, each style's tables by the numbers expected of that style.
        const bool expected = limit <= 0 && parallel && manyNumbers && !FBankName.isEmpty() &&
                              std::all_of(condition.Numbers.begin(), condition.Numbers.end(),
                                          [&](int number) { return condition.ExpectedStyles.count(number) > 0; });
        TDisplayQuestionQuery early;
        if (expected) {
            std::map<int, QList<int>> numbers;
            for (const int number : condition.Numbers)
                numbers[int(condition.ExpectedStyles.at(number))] << number;
            TDisplayQuestionQueryInput byExpected = input;
            byExpected.NumbersByStyle = std::move(numbers);
            early = BuildDisplayQuestionQuery(backend, byExpected);
        }
        // The question rows come first, then the lookups (the details' objective nodes are found among them once
        // they are taken), then the details.
        const int headCount = int(headReads.size());
        QList<TReadStatement> reads = headReads;
        for (const TDisplayQuestionStatement &statement : early.Details)
            reads.append({statement.Sql, statement.Params});
        readWithLookups(
            reads, headCount, expected ? ExtraConnections : headCount - 1,
            [&](int index) -> std::unique_ptr<TRowReader> {
                if (index < headCount)
                    return std::make_unique<THeadReader>();
                return detailReader(early.Details.at(index - headCount));
            },
            [&](int index, TRowReader &read) {
                if (index < headCount) {
                    takeHeads(read);
                    if (index == headCount - 1 && expected)
                        keyHeads();
                } else {
                    stage(early.Details.at(index - headCount), read);
                }
            });
        if (heads.empty())
            return 0;
        // A part that stopped at its limit may have cut the versions or banks of its last number short: that
        // number is read again by the next part, unless it is all this part read.
        if (limit > 0 && rows >= limit) {
            lastNumber = heads.back().Number;
            if (heads.front().Number != lastNumber) {
                while (heads.back().Number == lastNumber) {
                    heads.pop_back();
                    packedRows.pop_back();
                }
                lastNumber = heads.back().Number;
            }
        }
        if (!expected)
            keyHeads();
        bool readAgain = true;
        if (lastNumber >= 0)
            input.LastNumber = lastNumber;
        // A restricted list of one bank knows its questions now: their rows are found by number, in the tables
        // of their own styles only; where they were read by the styles expected, only those of a question whose
        // style is another, whose rows read so far go.
        if (!condition.IsEmpty() && !FBankName.isEmpty()) {
            std::map<int, QList<int>> numbers;
            for (std::size_t i = 0; i < heads.size(); ++i) {
                const TListedHead &head = heads[i];
                if (expected) {
                    const auto it = condition.ExpectedStyles.find(head.Number);
                    if (it != condition.ExpectedStyles.end() && it->second == head.Style)
                        continue;
                    *staged[i] = TStagedDetails();
                }
                numbers[int(head.Style)] << head.Number;
            }
            readAgain = !expected || !numbers.empty();
            input.NumbersByStyle = std::move(numbers);
        }
        if (readAgain) {
            const TDisplayQuestionQuery details = BuildDisplayQuestionQuery(backend, input);
            const int extra =
                heads.size() >= ParallelDetailsFrom() && parallel ? std::min(ExtraConnections, mostReaders) : 0;
            QList<TReadStatement> detailReads;
            for (const TDisplayQuestionStatement &statement : details.Details)
                detailReads.append({statement.Sql, statement.Params});
            ReadInParallel(
                db, detailReads, extra, [&](int index) { return detailReader(details.Details.at(index)); },
                [&](int index, TRowReader &read) { stage(details.Details.at(index), read); });
        }
    }
    fill->Reader.emplace(options, FStatsFilter, fill->Trees, fill->Labels);

    int added = 0;
    BeginUpdate();
    {
        const TScopeFail endUpdate([this] { EndUpdate(); });
        for (size_t i = 0; i < heads.size(); ++i) {
            // The same key a question of that bank and number goes under.
            TStringList::AddObject(heads[i].Key, SlotOfPending(pendings[i].get()));
            pendings[i].release();
            ++added;
        }
    }
    EndUpdate();
    return added;
}

TDisplayQuestion *TDisplayQuestionList::Items(int index) const
{
    void *object = Objects(index);
    if (!IsPendingSlot(object))
        return static_cast<TDisplayQuestion *>(object);
    return const_cast<TDisplayQuestionList *>(this)->Make(index, PendingOfSlot(object));
}

TDisplayQuestion *TDisplayQuestionList::Make(int index, TPendingDisplayQuestion *pending)
{
    TDisplayFillContext &fill = *pending->Fill;
    auto q = std::make_unique<TDisplayQuestion>(this);
    fill.Row.OpenRows(fill.Columns, {UnpackValues(pending->Row)});
    q->PartialLoadFromFile(&fill.Row, 1);
    fill.Row.Close();
    // The row goes when the question is made; the question must not keep pointing at it.
    q->SetTable(nullptr);
    q->SetExamStatus(estNone);
    SortStagedRows(pending->Details);
    fill.Reader->Read(*q, pending->Details);
    q->SetQuestions(this);
    SetObject(index, q.get());
    delete pending;
    return q.release();
}

void TDisplayQuestionList::DisposeObject(void *object)
{
    if (IsPendingSlot(object)) {
        if (OwnsObjects() && !fAssigning)
            delete PendingOfSlot(object);
        return;
    }
    TStringListOf<TDisplayQuestion>::DisposeObject(object);
}

bool TDisplayQuestionList::IsMade(int index) const
{
    return !IsPendingSlot(Objects(index));
}

void TDisplayQuestionList::FillByStats(TDisplayQuestionOptions options, const TDisplayQuestionFilter &filter)
{
    FStatsFilter = filter;
    Fill(options);
}

int TDisplayQuestionList::FillByCategory(TDisplayQuestionOptions options, int category)
{
    return Fill(options, PrepareByCategory(options, category));
}

TDisplayQuestionCondition TDisplayQuestionList::PrepareByCategory(TDisplayQuestionOptions options, int category)
{
    if (category > 1 || options.Contains(dqoNoSubcategories)) {
        TStringList categories;
        categories.Add(QString::number(category));
        return PrepareByLists(options, nullptr, QString(), &categories);
    }
    return {};
}

int TDisplayQuestionList::FillByLists(TDisplayQuestionOptions options, const TStringList *numbers,
                                      const QString &keyword, const TStringList *categories)
{
    return Fill(options, PrepareByLists(options, numbers, keyword, categories));
}

TDisplayQuestionCondition TDisplayQuestionList::PrepareByLists(TDisplayQuestionOptions options,
                                                               const TStringList *numbers, const QString &keyword,
                                                               const TStringList *categories)
{
    ClearDisplayQuestionFilter(FStatsFilter);
    TDisplayQuestionCondition condition;
    if (categories && !categories->IsEmpty()) {
        TStringList expanded;
        expanded.Assign(*categories);
        if (!options.Contains(dqoNoSubcategories))
            GetSubcategories(expanded);
        for (int i = 0; i < expanded.Count(); ++i) {
            bool ok = false;
            const int n = expanded[i].trimmed().toInt(&ok);
            if (ok)
                condition.Categories << n;
        }
        FStatsFilter.Categories = expanded.Text();
        condition.MatchesNone = condition.Categories.isEmpty();
    }
    if (numbers && !numbers->IsEmpty()) {
        for (int i = 0; i < numbers->Count(); ++i) {
            bool ok = false;
            const int n = (*numbers)[i].trimmed().toInt(&ok);
            if (ok)
                condition.Numbers << n;
        }
        condition.MatchesNone = condition.MatchesNone || condition.Numbers.isEmpty();
    }
    if (!keyword.isEmpty()) {
        condition.Keyword = keyword;
        FStatsFilter.Keyword = keyword;
    }
    return condition;
}

int TDisplayQuestionList::TakeAll(TDisplayQuestionList &from)
{
    const int count = from.Count();
    BeginUpdate();
    for (int i = 0; i < count; ++i) {
        // Entries not made into questions yet move as they are.
        void *object = from.Objects(i);
        from.SetObject(i, nullptr);
        if (IsPendingSlot(object))
            TStringList::AddObject(from.Strings(i), object);
        else
            AddObject(QString(), std::unique_ptr<TDisplayQuestion>(static_cast<TDisplayQuestion *>(object)));
    }
    from.TStringList::Clear();
    EndUpdate();
    return count;
}

void TDisplayQuestionList::GetSubcategories(TStringList &categories) const
{
    if (categories.IsEmpty())
        return;
    QStringList children;
    const QSqlDatabase &db = MainConnection();
    if (categories.Count() == 1) {
        for (const QSqlRecord &r : sp_cat(db, FBankName, categories[0].trimmed().toInt()))
            children << QString::number(r.value(QStringLiteral("child")).toInt());
    } else {
        TSqlParams params = {{QStringLiteral(":b"), FBankName}};
        QStringList names;
        for (int i = 0; i < categories.Count(); ++i) {
            names << QStringLiteral(":c%1").arg(i);
            params.append({names.last(), categories[i].trimmed().toInt()});
        }
        QSqlQuery q = ExecSql(db,
                              QStringLiteral("SELECT DISTINCT [child] FROM [dbo].[v_cat] WHERE [bank] = :b AND "
                                             "[catnumber] IN (%1) ORDER BY [child]")
                                  .arg(names.join(QStringLiteral(", "))),
                              params);
        while (q.next())
            children << QString::number(q.value(0).toInt());
    }
    if (children.isEmpty())
        return;
    categories.Clear();
    categories.AddStrings(children);
}

void TDisplayQuestionList::SetDisplayOptions(TDisplayQuestionOptions options)
{
    if (options.IsSubsetOf(FDisplayOptions)) {
        FDisplayOptions = options;
        return;
    }
    // The old entries keep their order, so each one joins the sorted copy at its end.
    TDisplayQuestionList old;
    BeginUpdate();
    {
        const TScopeFail endUpdate([this] { EndUpdate(); });
        for (int i = 0; i < Count(); ++i) {
            std::unique_ptr<TDisplayQuestion> q(Items(i));
            SetObject(i, nullptr);
            old.TStringListOf<TDisplayQuestion>::AddObject(Strings(i), std::move(q));
        }
        TStringList::Clear();
        Fill(options, FCondition);
        for (int i = Count() - 1; i >= 0; --i) {
            TDisplayQuestion *fresh = Items(i);
            const int at = old.IndexOf(Strings(i));
            if (at < 0) {
                TStringList::Delete(i);
                continue;
            }
            const TDisplayQuestion *previous = old.Items(at);
            fresh->fSelectedItems.Clear();
            for (int s = 0; s < previous->SelectedItems().Count(); ++s) {
                auto copy = std::make_unique<TSelectedItem>();
                if (const TSelectedItem *item = previous->SelectedItems().Items(s))
                    *copy = *item;
                fresh->fSelectedItems.AddObject(previous->SelectedItems()[s], std::move(copy));
            }
            fresh->ApplySelectedItems(false);
            fresh->SetExamStatus(previous->ExamStatus());
        }
    }
    FDisplayOptions = options;
    EndUpdate();
}
