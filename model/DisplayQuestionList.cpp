#include "data/Recordset.h"
#include "data/StoredProcs.h"
#include "data/dmTHADOData.h"
#include "document/rtf/RichTextFieldHelpers.h"
#include "model/Category.h"
#include "model/Course.h"
#include "model/DisplayQuestion.h"
#include "model/DisplayQuestionQuery.h"
#include "util/DateTime.h"
#include "util/Exceptions.h"
#include "util/SysUtils.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <array>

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
    void Load(const QSqlDatabase &db, const QString &bankName)
    {
        QString sql = QStringLiteral("SELECT [bank], [catnumber], [catlevel], [parent], [description], [status] FROM "
                                     "[dbo].[cat]");
        TSqlParams params;
        if (!bankName.isEmpty()) {
            sql += QStringLiteral(" WHERE [bank] = :b");
            params.append({QStringLiteral(":b"), bankName});
        }
        QSqlQuery q = ExecSql(db, sql, params);
        while (q.next()) {
            TCatRow row;
            row.Number = q.value(1).toInt();
            row.Level = q.value(2);
            row.Parent = q.value(3).toInt();
            row.Description = q.value(4).toString();
            row.Active = q.value(5).toInt() == 1;
            fBanks[q.value(0).toString().toUpper()].insert(row.Number, row);
        }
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

// Every linked active category and its active ancestors, as distinct records ordered by distance, category
// and item. The walk stops at an inactive category, at a category that is its own parent and at one it met.
QList<TCatRecord> WalkCategories(const QHash<int, TCatRow> *bank, const QJsonArray &links)
{
    QList<TCatRecord> records;
    if (!bank)
        return records;
    constexpr int MaxDepth = 100;
    for (const QJsonValue &v : links) {
        const QJsonArray link = v.toArray();
        const QVariant item = link.at(1).isNull() ? QVariant() : QVariant(link.at(1).toInt());
        auto it = bank->constFind(link.at(0).toInt());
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

QJsonArray JsonRows(const TField *field)
{
    if (!field || field->IsNull())
        return {};
    return QJsonDocument::fromJson(field->AsString().toUtf8()).array();
}

float JsonFloat(const QJsonValue &v)
{
    if (v.isDouble())
        return float(v.toDouble());
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        return ok ? float(d) : NAN;
    }
    return NAN;
}

float FieldFloat(const TField *field)
{
    return field ? float(field->AsFloat()) : NAN;
}

// The stored test date as the day number, 0 for none. A list reads one per question, so the usual stored forms
// are taken apart here: going through a local QDateTime costs a time-zone look-up for every row.
TDateTime TestDate(const TField *field)
{
    if (!field || field->IsNull())
        return 0;
    const QVariant v = field->Value();
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        const QDate d = dt.date();
        const QTime t = dt.time();
        return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
    }
    const QString s = v.toString().trimmed();
    const auto digits = [&](int from, int count, int &out) {
        if (from + count > s.size())
            return false;
        out = 0;
        for (int i = from; i < from + count; ++i) {
            if (!s[i].isDigit())
                return false;
            out = out * 10 + s[i].digitValue();
        }
        return true;
    };
    // "yyyy-MM-dd", optionally followed by " HH:mm", ":ss" and ".z" to ".zzz" (or "T" for the blank).
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
    TDateTime date = 0, time = 0;
    const int n = int(s.size());
    if (n < 10 || s[4] != u'-' || s[7] != u'-' || !digits(0, 4, y) || !digits(5, 2, mo) || !digits(8, 2, d) ||
        !TryEncodeDate(y, mo, d, date))
        return field->AsDateTime();
    if (n == 10)
        return date;
    bool ok = n >= 16 && (s[10] == u' ' || s[10] == u'T') && s[13] == u':' && digits(11, 2, h) && digits(14, 2, mi);
    if (ok && n > 16)
        ok = s[16] == u':' && digits(17, 2, sec);
    if (ok && n > 19) {
        const int places = n - 20;
        ok = s[19] == u'.' && places >= 1 && places <= 3 && digits(20, places, ms);
        for (int p = places; ok && p < 3; ++p)
            ms *= 10;
    }
    if (ok && TryEncodeTime(h, mi, sec, ms, time))
        return date + time;
    return field->AsDateTime();
}

void *IntObject(int value)
{
    return reinterpret_cast<void *>(static_cast<std::intptr_t>(value));
}

// The list statement is large but cheap to run; PostgreSQL's just-in-time compiler would spend many times its
// running time compiling it. The session's setting is put back when the fill ends.
class TNoJitScope
{
public:
    explicit TNoJitScope(const QSqlDatabase &db) : fDb(db)
    {
        if (TSqlDialect::ForDatabase(db).Backend() != TSqlBackend::PostgreSQL)
            return;
        QSqlQuery q = ExecSql(db, QStringLiteral("SELECT current_setting('jit')"));
        if (q.next())
            fPrevious = q.value(0).toString();
        ExecSql(db, QStringLiteral("SELECT set_config('jit', 'off', false)"));
        fActive = true;
    }
    ~TNoJitScope()
    {
        if (!fActive)
            return;
        try {
            ExecSql(fDb, QStringLiteral("SELECT set_config('jit', :v, false)"), {{QStringLiteral(":v"), fPrevious}});
        } catch (const std::exception &) {
            // A connection that failed meanwhile has no session setting left to restore.
        }
    }
    TNoJitScope(const TNoJitScope &) = delete;
    TNoJitScope &operator=(const TNoJitScope &) = delete;

private:
    QSqlDatabase fDb;
    QString fPrevious = QStringLiteral("on");
    bool fActive = false;
};

} // namespace

// Turns one row of the list query into the display question's details.
class TDisplayQuestionReader
{
public:
    TDisplayQuestionReader(TRecordset &rs, TDisplayQuestionOptions options, const TDisplayQuestionFilter &filter,
                           const TCategoryTrees &trees)
        : fRs(rs), fOptions(options), fFilter(filter), fTrees(trees)
    {
        for (const QString &line :
             filter.Categories.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
            fFilterCategories.insert(line.trimmed().toInt());
    }

    void Read(TDisplayQuestion &q);

private:
    TField *Col(const QString &name)
    {
        auto it = fColumns.constFind(name);
        if (it != fColumns.constEnd())
            return it.value();
        TField *f = fRs.FindField(name);
        fColumns.insert(name, f);
        return f;
    }
    // The per-style columns, found once per style: their names are built from table names, and building
    // them for every row read costs more than the look-up itself.
    struct TStyleFields {
        bool Resolved = false;
        TField *LastTestDate = nullptr, *LastUsed = nullptr, *LastFacility = nullptr, *LastPointBiser = nullptr,
               *LastItemDisc = nullptr, *LastItemStats = nullptr, *Means = nullptr, *ItemStats = nullptr;
        TField *Languages = nullptr, *PassMark = nullptr, *EbelScore = nullptr, *CCTScore = nullptr,
               *Feedback = nullptr;
        TField *ItemCount = nullptr, *ItemRows = nullptr, *ItemMultiple = nullptr;
    };
    const TStyleFields &StyleFields(TQuestionStyle style);

    void ReadCategories(TDisplayQuestion &q, const QList<TCatRecord> &records);
    void ReadCategoryItems(TDisplayQuestion &q, const QList<TCatRecord> &records);
    void ReadKeywordItems(TDisplayQuestion &q);
    void ReadObjectives(TDisplayQuestion &q);
    static void ReadLines(TStringList &list, const QJsonArray &rows);
    static void ReadItemStats(TDisplayStatsItems &stats, const QJsonArray &rows);

    TRecordset &fRs;
    TDisplayQuestionOptions fOptions;
    const TDisplayQuestionFilter &fFilter;
    const TCategoryTrees &fTrees;
    QSet<int> fFilterCategories;
    QHash<QString, TField *> fColumns;
    std::array<TStyleFields, QuestionStyleCount> fStyleFields;
    const QString fDateFormat = Defaults->DateFormat;
};

const TDisplayQuestionReader::TStyleFields &TDisplayQuestionReader::StyleFields(TQuestionStyle style)
{
    using namespace DisplayQuestionColumns;
    static const TStyleFields none;
    if (style < 0 || style >= QuestionStyleCount)
        return none;
    TStyleFields &f = fStyleFields[size_t(style)];
    if (f.Resolved)
        return f;
    f.Resolved = true;
    if (const QString stats = StyleStatsTableNames[style]; !stats.isEmpty()) {
        f.LastTestDate = Col(LastTestDate(stats));
        f.LastUsed = Col(LastUsed(stats));
        f.LastFacility = Col(LastFacility(stats));
        f.LastPointBiser = Col(LastPointBiser(stats));
        f.LastItemDisc = Col(LastItemDisc(stats));
        f.LastItemStats = Col(LastItemStats(stats));
        f.Means = Col(Means(stats));
        f.ItemStats = Col(ItemStats(stats));
    }
    if (const QString base = StyleTableNames[style]; !base.isEmpty()) {
        f.Languages = Col(Languages(base));
        f.PassMark = Col(PassMark(base));
        f.EbelScore = Col(EbelScore(base));
        f.CCTScore = Col(CCTScore(base));
        f.Feedback = Col(Feedback(base));
    }
    if (const QString items = StyleItemTableNames[style]; !items.isEmpty()) {
        f.ItemCount = Col(ItemCount(items));
        f.ItemRows = Col(ItemRows(items));
        f.ItemMultiple = Col(ItemMultiple(items));
    }
    return f;
}

void TDisplayQuestionReader::ReadLines(TStringList &list, const QJsonArray &rows)
{
    list.Clear();
    for (const QJsonValue &v : rows) {
        const QJsonValue first = v.toArray().at(0);
        const QString line = (first.isDouble() ? QString::number(first.toInteger()) : first.toString()).trimmed();
        if (!line.isEmpty())
            list.Add(line);
    }
}

void TDisplayQuestionReader::ReadItemStats(TDisplayStatsItems &stats, const QJsonArray &rows)
{
    for (const QJsonValue &v : rows) {
        const QJsonArray r = v.toArray();
        TDisplayStatsItem *item = stats.FindOrCreate(r.at(0).toInt());
        item->SetStats(dsiFacility, JsonFloat(r.at(1)));
        item->SetStats(dsiBiserial, JsonFloat(r.at(2)));
        item->SetStats(dsiDiscrimination, JsonFloat(r.at(3)));
    }
}

void TDisplayQuestionReader::ReadCategories(TDisplayQuestion &q, const QList<TCatRecord> &records)
{
    // The working list: one category per record, ancestors included, found by number (the first one wins).
    struct TWork {
        std::unique_ptr<TCategory> Category;
        bool AncestorOnly;
    };
    std::vector<TWork> work;
    QHash<int, TCategory *> byNumber;
    for (const TCatRecord &r : records) {
        auto category = std::make_unique<TCategory>();
        category->SetStatus(csActive);
        category->SetBank(q.BankName());
        category->SetNumber(r.Row->Number);
        if (!r.Row->Level.isNull())
            category->SetLevel(r.Row->Level.toInt());
        category->SetParent(r.Row->Parent);
        category->SetDescription(r.Row->Description);
        if (!byNumber.contains(r.Row->Number))
            byNumber.insert(r.Row->Number, category.get());
        work.push_back({std::move(category), r.Distance != 0});
    }
    for (TWork &w : work) {
        QList<const TCategory *> chain;
        QSet<int> met = {w.Category->Number()};
        const TCategory *at = w.Category.get();
        while (at->Parent() != at->Number()) {
            const TCategory *parent = byNumber.value(at->Parent());
            if (!parent || met.contains(parent->Number()))
                break;
            met.insert(parent->Number());
            chain.prepend(parent);
            at = parent;
        }
        for (const TCategory *c : chain)
            w.Category->Hierarchy().AddObject(c->Description(), IntObject(c->Level()));
    }
    for (auto it = work.rbegin(); it != work.rend(); ++it) {
        TCategory *c = it->Category.get();
        q.fCategories.AddObject(QString::number(c->Number()), IntObject(c->Parent()));
        q.FDisplayCategories.AddObject(c->Description(), IntObject(c->Level()));
        if (it->AncestorOnly)
            continue;
        QString path;
        for (int i = 0; i < c->Hierarchy().Count(); ++i)
            path += c->Hierarchy()[i] + QLatin1Char('\\');
        path += c->Description();
        q.fFullCategories.AddObject(path, std::move(it->Category));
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
        q.fSelectedItems.AddObject(QString::number(r.Item.toInt()), std::move(selected));
    }
    q.ApplySelectedItems(true);
}

void TDisplayQuestionReader::ReadKeywordItems(TDisplayQuestion &q)
{
    for (const QJsonValue &v : JsonRows(Col(QStringLiteral("keyworditems")))) {
        const QJsonArray r = v.toArray();
        auto selected = std::make_unique<TSelectedItem>();
        selected->FKeyword = r.at(1).toString();
        q.fSelectedItems.AddObject(QString::number(r.at(0).toInt()), std::move(selected));
    }
    q.ApplySelectedItems(true);
}

void TDisplayQuestionReader::ReadObjectives(TDisplayQuestion &q)
{
    const QJsonArray rows = JsonRows(Col(QStringLiteral("objectives")));
    QHash<QString, TCourse *> index;
    TCourse *previous = nullptr;
    QJsonValue previousRef;
    const auto key = [](const TCourse *c) { return QStringLiteral("%1_%2").arg(c->Level()).arg(c->Number()); };
    for (const QJsonValue &v : rows) {
        const QJsonArray r = v.toArray();
        if (previous && r.at(0) != previousRef) {
            q.FDisplayObjectives.AddObject(key(previous), previous);
            index.clear();
        }
        previousRef = r.at(0);
        auto node = std::make_unique<TCourse>();
        node->SetBankName(q.BankName());
        node->SetNumber(r.at(1).toInt());
        node->SetLevel(r.at(2).toInt());
        node->SetName(r.at(3).toString());
        if (!r.at(5).isNull())
            node->SetPercent(JsonFloat(r.at(5)));
        if (!r.at(6).isNull())
            node->SetDeleted(r.at(6).toString() != QLatin1String("F"));
        node->SetParent(r.at(4).toInt());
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

void TDisplayQuestionReader::Read(TDisplayQuestion &q)
{
    using namespace DisplayQuestionColumns;
    const TQuestionStyle style = q.Style();
    const TStyleFields &cols = StyleFields(style);
    if (fOptions.Contains(dqoBank))
        q.FBankLabel = Col(QStringLiteral("banklabel")) ? Col(QStringLiteral("banklabel"))->AsString() : QString();
    QList<TCatRecord> records;
    if (fOptions.Contains(dqoCategories) || fOptions.Contains(dqoCategorySelectedItems))
        records = WalkCategories(fTrees.Bank(q.BankName()), JsonRows(Col(QStringLiteral("categories"))));
    if (fOptions.Contains(dqoCategories))
        ReadCategories(q, records);
    if (fOptions.Contains(dqoKeywords))
        ReadLines(q.fKeywords, JsonRows(Col(QStringLiteral("keywords"))));
    if (fOptions.Contains(dqoLinked))
        ReadLines(q.fLinked, JsonRows(Col(QStringLiteral("linked"))));
    if (fOptions.Contains(dqoRelated))
        ReadLines(q.fRelated, JsonRows(Col(QStringLiteral("related"))));
    if (fOptions.Contains(dqoCategorySelectedItems))
        ReadCategoryItems(q, records);
    if (fOptions.Contains(dqoKeywordSelectedItems))
        ReadKeywordItems(q);
    if (fOptions.Contains(dqoObjectives) && Col(QStringLiteral("objectives")))
        ReadObjectives(q);

    q.FLastUsedDate = QStringLiteral("Never");
    q.fTimesUsed = 0;
    q.fLastFacility = q.fLastBiserial = q.fLastDiscrimination = NAN;
    q.SetMeanFacility(NAN);
    q.SetMeanBiserial(NAN);
    q.SetMeanDiscrimination(NAN);
    q.FDisplayStats.Clear();
    q.FDisplayLastStats.Clear();

    const QString stats = StyleStatsTableNames[style];
    if (fOptions.Contains(dqoLastStats) && !stats.isEmpty()) {
        if (const TDateTime date = TestDate(cols.LastTestDate); date != 0)
            q.FLastUsedDate = FormatDateTime(fDateFormat, date);
        if (const TField *used = cols.LastUsed)
            q.fTimesUsed = used->AsInteger();
        q.fLastFacility = FieldFloat(cols.LastFacility);
        q.fLastBiserial = FieldFloat(cols.LastPointBiser);
        q.fLastDiscrimination = FieldFloat(cols.LastItemDisc);
        if (fOptions.Contains(dqoItemStats))
            ReadItemStats(q.FDisplayLastStats, JsonRows(cols.LastItemStats));
    }
    if (fOptions.Contains(dqoStats) && !stats.isEmpty()) {
        TDisplayStatsItem *whole = q.FDisplayStats.FindOrCreate(-1);
        const QJsonArray means =
            QJsonDocument::fromJson(cols.Means ? cols.Means->AsString().toUtf8() : QByteArray()).array();
        q.fTimesUsed = means.at(0).toInt();
        const float facility = JsonFloat(means.at(1));
        const float biserial = JsonFloat(means.at(2));
        const float disc = JsonFloat(means.at(3));
        whole->SetStats(dsiFacility, facility);
        whole->SetStats(dsiBiserial, biserial);
        whole->SetStats(dsiDiscrimination, disc);
        q.SetMeanFacility(facility);
        q.SetMeanBiserial(biserial);
        q.SetMeanDiscrimination(disc);
        if (fOptions.Contains(dqoItemStats))
            ReadItemStats(q.FDisplayStats, JsonRows(cols.ItemStats));
    }
    const QString base = StyleTableNames[style];
    if (fOptions.Contains(dqoDetails) && !base.isEmpty()) {
        if (const TField *languages = cols.Languages)
            q.FDisplayLanguageCount = languages->AsInteger();
        if (!StatsPassMarkFields[style].isEmpty()) {
            TDisplayStatsItem *whole = q.FDisplayStats.FindOrCreate(-1);
            whole->SetStats(dsiPassMark, FieldFloat(cols.PassMark));
            whole->SetStats(dsiEbelScore, FieldFloat(cols.EbelScore));
            whole->SetStats(dsiCCTScore, FieldFloat(cols.CCTScore));
        }
        if (fOptions.Contains(dqoFeedback)) {
            // Turned into plain text when a grid first shows it; a list of thousands needs only a screenful.
            const TField *feedback = cols.Feedback;
            q.SetFeedbackString(QString());
            // A damaged value shows as no feedback; the rest of the list is still shown.
            if (feedback && !feedback->IsNull()) {
                try {
                    q.FFeedbackRtf = ReadBlobField(*feedback);
                } catch (const EReadError &) {
                    q.FFeedbackRtf.clear();
                }
            }
        }
    }
    const QString items = StyleItemTableNames[style];
    if (fOptions.Contains(dqoItems) && !items.isEmpty()) {
        if (const TField *count = cols.ItemCount)
            q.SetDisplayItemCount(count->AsInteger());
        const bool itemScores = !ItemStatsPassMarkFields[style].isEmpty();
        for (const QJsonValue &v : JsonRows(cols.ItemRows)) {
            const QJsonArray r = v.toArray();
            const int itemNo = r.at(0).toInt();
            TDisplayStatsItem *entry = q.FDisplayStats.FindOrCreate(itemNo);
            if (itemScores) {
                entry->SetStats(dsiPassMark, JsonFloat(r.at(2)));
                entry->SetStats(dsiEbelScore, JsonFloat(r.at(3)));
                entry->SetStats(dsiCCTScore, JsonFloat(r.at(4)));
            }
            if (r.at(1).toInt() == 1) {
                const QString key = QString::number(itemNo);
                q.fOmittedItems.Add(key);
                for (int i = q.fSelectedItems.Count() - 1; i >= 0; --i)
                    if (q.fSelectedItems[i] == key)
                        q.fSelectedItems.Delete(i);
            }
        }
        if (style == qsExtended)
            if (const TField *multiple = cols.ItemMultiple)
                q.FMultiple = multiple->AsInteger() > 0;
    }

    q.fSubTestList.Clear();
    if (Defaults->SubTestField.compare(QLatin1String("category"), Qt::CaseInsensitive) != 0) {
        const QString name = q.GetObjective(Defaults->SubTestField);
        if (!name.isEmpty())
            q.fSubTestList.Add(name);
    } else {
        for (int i = 0; i < q.FDisplayCategories.Count(); ++i)
            if (int(reinterpret_cast<std::intptr_t>(q.FDisplayCategories.Objects(i))) + 1 == Defaults->SubTestLevel)
                q.fSubTestList.Add(q.FDisplayCategories[i]);
    }
}

// --- the list ---

TDisplayQuestionList::TDisplayQuestionList() : TStringListOf<TDisplayQuestion>(true)
{
    SetSorted(true);
    SetDuplicates(dupAccept);
}

TDisplayQuestionList::~TDisplayQuestionList()
{
    // Nothing may reach the clipboard or a watcher while the list goes.
    FPushToClipboard = false;
    OnChange = nullptr;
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
    const TDisplayQuestion *first = Items(0);
    return first ? Find(first->BankName(), number) : nullptr;
}

TDisplayQuestion *TDisplayQuestionList::FindNumber(int number) const
{
    for (int i = 0; i < Count(); ++i)
        if (TDisplayQuestion *q = Items(i); q && q->Number() == number)
            return q;
    return nullptr;
}

void TDisplayQuestionList::FilterSelected(bool unselect)
{
    BeginUpdate();
    for (int i = Count() - 1; i >= 0; --i) {
        TDisplayQuestion *q = Items(i);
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
        if (const TDisplayQuestion *q = Items(i))
            list->Add(q->BankName());
    return list;
}

bool TDisplayQuestionList::SameBank() const
{
    for (int i = 1; i < Count(); ++i)
        if (Items(i)->BankName().compare(Items(0)->BankName(), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

QString TDisplayQuestionList::Progress(int index, const QString &prefix) const
{
    const TDisplayQuestion *q = index >= 0 && index < Count() ? Items(index) : nullptr;
    const double percent = Count() > 0 ? index * 100.0 / Count() : 0.0;
    return Format(QStringLiteral("%s %s %d (%.1f%%). Please Wait..."),
                  {prefix, Defaults->QuestionLabel, q ? q->Number() : 0, percent});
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
    if (!FPushToClipboard)
        return;
    try {
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return;
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return;
        QString text;
        for (int i = 0; i < Count(); ++i)
            text += Strings(i) + QStringLiteral("\r\n");
        clipboard->setText(text);
    } catch (...) {
        // The clipboard is a convenience; the list must not fail because another program holds it.
    }
}

int TDisplayQuestionList::Fill(TDisplayQuestionOptions options, const TDisplayQuestionCondition &condition)
{
    if (Defaults->SkipNullStats)
        options.Include(dqoSkipNullStats);
    if (!Defaults->ShowOmit)
        options.Include(dqoItems);
    FDisplayOptions = options;
    FCondition = condition;
    if (Defaults->DatabaseType() != dtMSDE)
        throw EDatabaseError(QStringLiteral("Database not supported"));

    QSqlDatabase &db = MainConnection();
    TDisplayQuestionQueryInput input;
    input.Options = options;
    input.Condition = condition;
    input.StatsFilter = FStatsFilter;
    input.BankName = FBankName;
    input.Language = Defaults->Language;
    input.ShowOmit = Defaults->ShowOmit;
    input.DeletedVisible = Defaults->DeletedVisible();
    input.ObjectivesTable = Defaults->ObjectivesTable;
    const TDisplayQuestionQuery query = BuildDisplayQuestionQuery(TSqlDialect::ForDatabase(db).Backend(), input);

    TCategoryTrees trees;
    if (options.Contains(dqoCategories) || options.Contains(dqoCategorySelectedItems))
        trees.Load(db, FBankName);

    TRecordset rs;
    rs.SetConnectionName(db.connectionName());
    rs.SetCommandType(cmdText);
    rs.SetCommandText(query.Sql);
    rs.SetParams(query.Params);
    rs.SetUpdateTable(QStringLiteral("qn"));
    {
        TNoJitScope noJit(db);
        rs.Open();
    }

    int added = 0;
    QString lastKey;
    TDisplayQuestionReader reader(rs, options, FStatsFilter, trees);
    BeginUpdate();
    try {
        for (rs.First(); !rs.Eof(); rs.Next()) {
            auto q = std::make_unique<TDisplayQuestion>(this);
            q->PartialLoadFromFile(&rs, 1);
            // The recordset goes when the fill ends; a question must not keep pointing at it.
            q->SetTable(nullptr);
            q->SetExamStatus(estNone);
            const QString key = Index(q->BankName(), q->Number());
            if (added > 0 && key.compare(lastKey, Qt::CaseInsensitive) == 0)
                continue;
            reader.Read(*q);
            lastKey = key;
            AddObject(key, std::move(q));
            ++added;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    return added;
}

void TDisplayQuestionList::FillByStats(TDisplayQuestionOptions options, const TDisplayQuestionFilter &filter)
{
    FStatsFilter = filter;
    Fill(options);
}

int TDisplayQuestionList::FillByCategory(TDisplayQuestionOptions options, int category)
{
    if (category > 1 || options.Contains(dqoNoSubcategories)) {
        TStringList categories;
        categories.Add(QString::number(category));
        return FillByLists(options, nullptr, QString(), &categories);
    }
    return Fill(options);
}

int TDisplayQuestionList::FillByLists(TDisplayQuestionOptions options, const TStringList *numbers,
                                      const QString &keyword, const TStringList *categories)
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
    }
    if (numbers)
        for (int i = 0; i < numbers->Count(); ++i) {
            bool ok = false;
            const int n = (*numbers)[i].trimmed().toInt(&ok);
            if (ok)
                condition.Numbers << n;
        }
    if (!keyword.isEmpty()) {
        condition.Keyword = keyword;
        FStatsFilter.Keyword = keyword;
    }
    return Fill(options, condition);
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
    try {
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
    } catch (...) {
        EndUpdate();
        throw;
    }
    FDisplayOptions = options;
    EndUpdate();
}
