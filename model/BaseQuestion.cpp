/*
 * Loads, compares and saves the text of one question in one language, with its options and
 * statistics records. LoadText reads the text's own row and then runs the stages the style
 * supplies; the loading methods here fill fItems and fStats, from rows shared by the whole
 * question when fLoadRows lends them. A save deletes the old option and statistics rows before it
 * appends the new ones. fLoadedLevel carries the outcome of a load to CheckCanSave, and
 * fStoredStats lets a save skip unchanged statistics. EndStatsSave has to follow such a save,
 * since it alone confirms what is stored.
 */
#include "model/BaseQuestion.h"
#include "model/ModelError.h"

#include "model/Bank.h"
#include "model/ItemListsBatch.h"
#include "model/QuestionStyleFactory.h"
#include "model/StatsRowsBatch.h"

#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "model/StyleRows.h"
#include "richtext/RichDocument.h"
#include "richtext/RichTextFieldHelpers.h"
#include "util/ScopeGuard.h"
#include "util/StringUtils.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <algorithm>
#include <typeinfo>
#include <utility>

// An opening bracket at the start of the separator goes before the number and the rest after it.
// With the number text 3, the separator "()" gives "(3)", while "." gives "3." and an empty one
// gives "3".
QString FormatItemNumber(TNumberStyle style, int number, const QString &separator)
{
    const QString text = NumberToText(number, style);
    static const QString opening = QStringLiteral("(<[{");
    if (!separator.isEmpty() && opening.contains(separator.at(0)))
        return separator.left(1) + text + separator.mid(1);
    return text + separator;
}

// The result holds a plain pointer to the bank and does not own it, so it must not be used once
// the bank is gone.
TQuestionBankDefaults QuestionBankDefaults(const TCustomBank &bank)
{
    TQuestionBankDefaults d;
    d.ItemNumbering = bank.ItemNumbering();
    d.ItemSeparator = bank.ItemSeparator();
    d.DefaultNoItems = bank.DefaultNoItems();
    d.DefaultNoOptions = bank.DefaultNoOptions();
    d.CorrectScore = bank.CorrectScore();
    d.IncorrectScore = bank.IncorrectScore();
    d.VoidScore = bank.VoidScore();
    d.QnNumbering = bank.QnNumbering();
    d.QnSeparator = bank.QnSeparator();
    // The bank is not changed through it; its skill names are a list it builds on first use.
    d.Bank = const_cast<TCustomBank *>(&bank);
    return d;
}

// --- TCustomBaseQuestion ---

TCustomBaseQuestion::TCustomBaseQuestion(TQuestion *) {}
TCustomBaseQuestion::~TCustomBaseQuestion() = default;

// Copies the fields of the text but not its options or statistics: both lists are emptied, while
// fItemsRead keeps the source's count. The load level comes along, so a copy of a partly read text
// is refused by CheckCanSave just as its source is. A null source changes nothing.
void TCustomBaseQuestion::Assign(const TCustomBaseQuestion *other)
{
    if (!other)
        return;
    fNumber = other->fNumber;
    fBankName = other->fBankName;
    fVersion = other->fVersion;
    fLanguage = other->fLanguage;
    fText = other->fText;
    fFeedback = other->fFeedback;
    fNegFeedback = other->fNegFeedback;
    fItemNumbering = other->fItemNumbering;
    fItemSeparator = other->fItemSeparator;
    fItemsRead = other->fItemsRead;
    fLoadedLevel = other->fLoadedLevel;
    fItems.clear();
    fStats.clear();
}

// The bank is not part of the key searched for, so the caller must hand over a table limited to
// one bank.
bool TCustomBaseQuestion::FindQuestion(TRecordset *table, int number, int language, int version)
{
    try {
        fBaseTable = table;
        if (!table)
            return false;
        return table->Locate(QStringLiteral("qnnumber;version;language"), {number, version, language});
    } catch (const std::exception &e) {
        return Failed("TCustomBaseQuestion::FindQuestion", e);
    }
}

bool TCustomBaseQuestion::PartialLoadFromFile(TRecordset *table, const QString &, int level)
{
    if (!table)
        return false;
    const unsigned lvl = static_cast<std::uint16_t>(level);
    try {
        fBaseTable = table;
        // The key comes from the row the table stands on and has to be read first, because its
        // fields are the parameters of the select below.
        stylerows::ReadColumns(*table, [this](TStyleColumns &c) { KeyColumns(c); });
        const bool skip = !stylerows::LevelReadsProtocolTexts(lvl);
        // A preset table name wins over the recordset's own. With neither there is nothing to
        // select from, and the load fails.
        const QString tableName = FBaseTableName.isEmpty() ? table->UpdateTable() : FBaseTableName;
        if (tableName.isEmpty())
            return false;
        // One description of the columns serves both to collect the names for the select list and
        // to read the values, so the two cannot drift apart.
        const auto columns = [this, skip](TStyleColumns &c) {
            KeyColumns(c);
            if (!skip)
                ProtocolColumns(c);
        };
        // The question's load read the whole row already.
        if (fLoadRows && fLoadRows->Texts == table &&
            fLoadRows->TextTable.compare(tableName, Qt::CaseInsensitive) == 0) {
            stylerows::ReadColumns(*table, columns);
            fItems.clear();
            fStats.clear();
            fItemsRead = 0;
            return true;
        }
        TColumnNames names;
        columns(names);
        TRecordset row;
        row.SetConnectionName(table->ConnectionName());
        row.SetCommandType(cmdText);
        row.SetCommandText(QStringLiteral("SELECT %1 FROM [dbo].[%2] WHERE [qnnumber] = :n AND [bank] = :b AND "
                                          "[version] = :v AND [language] = :l%3")
                               .arg(names.SelectList(), tableName,
                                    // A station's examination copies share its key; its own row is the bank's.
                                    QuestionStyleTraits(fQuestionStyle).Station
                                        ? QStringLiteral(" AND ") + BankRowsOnly()
                                        : QString()));
        row.SetParams({{QStringLiteral(":n"), fNumber},
                       {QStringLiteral(":b"), fBankName},
                       {QStringLiteral(":v"), fVersion},
                       {QStringLiteral(":l"), fLanguage}});
        row.Open();
        // A missing row is not treated as a failure: the fields keep what they had, the lists are
        // emptied as usual and the result is still true.
        if (!row.IsEmpty())
            stylerows::ReadColumns(row, columns);
        fItems.clear();
        fStats.clear();
        fItemsRead = 0;
        return true;
    } catch (const std::exception &e) {
        return Failed("TCustomBaseQuestion::PartialLoadFromFile", e);
    }
}

void TCustomBaseQuestion::SaveToFile(TRecordset *table, const QString &)
{
    if (!table)
        return;
    fBaseTable = table;
    stylerows::WriteColumns(*table, [this](TStyleColumns &c) {
        KeyColumns(c);
        ProtocolColumns(c);
    });
}

void TCustomBaseQuestion::KeyColumns(TStyleColumns &c)
{
    c.Int("qnnumber", fNumber);
    c.Int("version", fVersion);
    c.Int("language", fLanguage);
    c.Key("bank", fBankName);
}

// Both the load and the save go through this description, so a column added here is read and
// written alike.
void TCustomBaseQuestion::ProtocolColumns(TStyleColumns &c)
{
    c.RichTexts(fText, fFeedback, fNegFeedback);
    // The column call works on a 32-bit integer, so the enumeration passes through a local and is
    // assigned back. On a read this brings in the stored value; on a write it puts back the same
    // one.
    std::int32_t numbering = fItemNumbering;
    c.Int("itemstyle", numbering);
    fItemNumbering = static_cast<TNumberStyle>(numbering);
    c.Text("itemsep", fItemSeparator);
}

// LoadText sets the level to -1 before it starts, so a load that broke off is refused here. Level
// 0 passes both tests, and so does a level that LoadLevelIsComplete accepts. Other levels are
// refused because a save replaces the stored rows with what is in memory, and whatever was not
// read would be lost.
void TCustomBaseQuestion::CheckCanSave() const
{
    if (fLoadedLevel < 0)
        throw EDatabaseError(QStringLiteral("The text of language %1 could not be read completely and cannot be "
                                            "saved.")
                                 .arg(fLanguage));
    if (fLoadedLevel > 0 && !LoadLevelIsComplete(fLoadedLevel))
        throw EDatabaseError(QStringLiteral("The text of language %1 was not fully loaded (level %2) and cannot be "
                                            "saved without losing its options or statistics.")
                                 .arg(fLanguage)
                                 .arg(fLoadedLevel));
}

// --- TBaseQuestion ---

TBaseQuestion::TBaseQuestion(TQuestion *owner) : TCustomBaseQuestion(owner) {}

// Adds what this class holds to the fields the base copies. A null source passes through
// harmlessly, since the cast of a null pointer gives null.
void TBaseQuestion::Assign(const TCustomBaseQuestion *other)
{
    TCustomBaseQuestion::Assign(other);
    if (const auto *o = dynamic_cast<const TBaseQuestion *>(other)) {
        fSelectedCount = o->fSelectedCount;
        fAvailableCount = o->GetAvailableCount();
        // What is stored in a style's tables does not depend on which copy knows it: the editor saves a copy of
        // the question it read. A text of another style keeps its records elsewhere.
        fStoredStats = typeid(*o) == typeid(*this) ? o->fStoredStats : std::nullopt;
        // A text of the same style takes its style columns as well.
        if (typeid(*o) == typeid(*this)) {
            // The style columns travel in two passes over StyleColumns: the source's pass collects
            // its values, and after StartGiving the pass over this object hands them out.
            TColumnValues values;
            o->TakeStyleColumns(values);
            values.StartGiving();
            StyleColumns(values);
        }
    }
}

void TBaseQuestion::TakeStyleColumns(TColumnValues &values) const
{
    // Taking the values leaves them as they are.
    const_cast<TBaseQuestion *>(this)->StyleColumns(values);
}

// Picks the records a mean is taken from. An empty subject or filter search matches every record.
// With fMostRecentOnly just the last record of the list is considered, so the result is empty when
// that one fails the search. The pointers belong to fStats and become invalid when it is cleared.
std::vector<TQnStats *> TBaseQuestion::SelectedStats() const
{
    std::vector<TQnStats *> result;
    if (fStats.empty())
        return result;
    const std::size_t first = fMostRecentOnly ? fStats.size() - 1 : 0;
    for (std::size_t i = first; i < fStats.size(); ++i) {
        TQnStats *s = fStats[i].get();
        if ((fStatsSubjectSearch.isEmpty() || s->Subject() == fStatsSubjectSearch) &&
            (fStatsFilterSearch.isEmpty() || s->Filter() == fStatsFilterSearch))
            result.push_back(s);
    }
    return result;
}

// Averages the facility of the selected records, weighted by candidates if every record from first
// on, selected or not, has some. Means of 0.5 with 100 candidates and 0.8 with 300 give (50 + 240)
// / 400 = 0.725; if a record without candidates were among them, the plain average would be used,
// 0.65 for these two. NAN means that there is no usable record.
float TBaseQuestion::GetMeanFacility()
{
    if (fStats.empty())
        return NAN;
    const std::size_t first = fMostRecentOnly ? fStats.size() - 1 : 0;
    bool weighted = true;
    for (std::size_t i = first; i < fStats.size(); ++i)
        if (fStats[i]->NoOfCands() <= 0)
            weighted = false;
    double sum = 0;
    double count = 0;
    for (TQnStats *s : SelectedStats()) {
        float mean = s->Mean();
        if (std::isnan(mean))
            continue;
        // A mean above 1 is taken as a percentage, so 62 becomes 0.62. The record itself is
        // changed too, and later readers of it find the fraction.
        if (mean > 1) {
            mean /= 100.0f;
            s->SetMean(mean);
        }
        if (weighted) {
            sum += double(s->NoOfCands()) * mean;
            count += s->NoOfCands();
        } else {
            sum += mean;
            count += 1;
        }
    }
    // Reached with 0 when the search matches nothing or every selected mean is NAN, so this also
    // prevents a division by zero.
    if (count == 0)
        return NAN;
    double result = sum / count;
    if (result > 1)
        result /= 100;
    return static_cast<float>(result);
}

// Options and statistics are compared position by position, so the same options in another order
// make the texts different. The equal list sizes required by the first test are what allow the
// loops below to index both lists with one counter.
bool TBaseQuestion::Compare(const TCustomBaseQuestion *other) const
{
    if (!other)
        return false;
    if (fNumber != other->Number() || fBankName != other->BankName() || fVersion != other->Version() ||
        fLanguage != other->Language() || !RichStreamsEqual(fText, other->Text()) ||
        !RichStreamsEqual(fFeedback, other->Feedback()) || !RichStreamsEqual(fNegFeedback, other->NegFeedback()) ||
        fItemNumbering != other->ItemNumbering() || fItemSeparator != other->ItemSeparator() ||
        fItems.size() != other->Items().size() || fStats.size() != other->Stats().size())
        return false;
    // Texts of different classes skip their style columns and can still compare equal by what they
    // share. The identical type is also what permits the static_cast.
    if (typeid(*other) == typeid(*this)) {
        TColumnValues mine, theirs;
        TakeStyleColumns(mine);
        static_cast<const TBaseQuestion *>(other)->TakeStyleColumns(theirs);
        if (!mine.Same(theirs))
            return false;
    }
    for (std::size_t i = 0; i < fItems.size(); ++i) {
        const auto *a = dynamic_cast<const TCustomItem *>(fItems[i].get());
        const auto *b = dynamic_cast<const TCustomItem *>(other->Items()[i].get());
        if (!a || !a->Compare(b))
            return false;
    }
    for (std::size_t i = 0; i < fStats.size(); ++i)
        if (!fStats[i]->Compare(other->Stats()[i].get()))
            return false;
    return true;
}

// Bit 10 of the options admits the text and bit 14 both feedbacks. The options of the question are
// visited whatever these bits say and receive the same set. One found flag is handed through all
// the searches, so the caller learns of a match without learning where it was.
void TBaseQuestion::FindReplace(const QString &findText, const QString &replaceText, bool &found,
                                TFindReplaceOptions options)
{
    if (options & (1u << 10))
        FindReplaceStream(fText, findText, replaceText, found, options);
    if (options & (1u << 14)) {
        FindReplaceStream(fFeedback, findText, replaceText, found, options);
        FindReplaceStream(fNegFeedback, findText, replaceText, found, options);
    }
    for (auto &item : fItems)
        if (auto *i = dynamic_cast<TCustomItem *>(item.get()))
            i->FindReplace(findText, replaceText, found, options);
}

QString TBaseQuestion::GetItemString(int itemNo) const
{
    return NumberToText(itemNo, fItemNumbering);
}

QString TBaseQuestion::GetStatsAnswerString(int answer) const
{
    return StatsAnswerLabel(answer, int(fItems.size()), [this](int number) { return GetItemString(number); });
}

QString TBaseQuestion::GetFullItemString(int itemNo) const
{
    return FormatItemNumber(fItemNumbering, itemNo, fItemSeparator);
}

// A null bank sets the language alone and leaves the numbering and the separator as they were.
void TBaseQuestion::CreateQuestion(const TQuestionBankDefaults *bank, int language)
{
    fLanguage = language;
    if (bank) {
        fItemNumbering = bank->ItemNumbering;
        fItemSeparator = bank->ItemSeparator;
    }
}

// Both limits count as inside, so a mean equal to low or high passes. A question without a usable
// mean fails whatever the limits are.
bool TBaseQuestion::CheckMeanFacility(float low, float high)
{
    const float mean = GetMeanFacility();
    return !std::isnan(mean) && low <= mean && mean <= high;
}

// When there is no point-biserial value, the discrimination is held against the same limit
// instead. Unlike the facility test this one excludes the limit: a mean of exactly 0.25 fails a
// low of 0.25.
bool TBaseQuestion::CheckMeanPointBiserial(float low)
{
    const float mean = GetMeanPointBiserial();
    if (std::isnan(mean))
        return CheckMeanDiscrimination(low);
    return mean > low;
}

bool TBaseQuestion::CheckMeanDiscrimination(float low)
{
    const float mean = GetMeanDiscrimination();
    return !std::isnan(mean) && mean > low;
}

namespace
{
// A recordset resolves the name, so that deletes and counts run on the same connection as the
// recordsets opened under that name.
QSqlDatabase ScopeConnection(const QString &name)
{
    TRecordset probe;
    probe.SetConnectionName(name);
    return probe.Connection();
}

// The table, the condition and the order become part of the statement text, so they have to come
// from the code itself; values belong in the parameters. An empty order leaves the rows unsorted.
void OpenScope(TRecordset &rs, const QString &table, const TSqlParams &params, const QString &where,
               const QString &connectionName, const QString &order = QString())
{
    rs.SetConnectionName(connectionName);
    rs.SetCommandType(cmdText);
    rs.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[%1] WHERE %2%3")
                          .arg(table, where, order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order));
    rs.SetParams(params);
    rs.SetUpdateTable(table);
    rs.Open();
}
} // namespace

// Decides whether the rows lent by the question's load can serve this scope. A nullptr sends the
// caller to a statement of its own, which happens when nothing is lent or when the connection,
// condition or parameters are not those the batch covers.
TStatsRowsBatch *TBaseQuestion::SharedVersionRows(const TRowScope &scope) const
{
    if (!fLoadRows || !fLoadRows->Version)
        return nullptr;
    // The main connection by either of its names.
    const QString connection =
        scope.ConnectionName == TdmTHADOData::MainConnectionName() ? QString() : scope.ConnectionName;
    return fLoadRows->Version->Covers(connection, scope.Where, scope.Params) ? fLoadRows->Version : nullptr;
}

// Gives the rows of this language in the order asked for. The shared rows span the languages of
// the version, so they are sorted by language first and then narrowed to one. The order must name
// at least one column, because it is appended after a comma.
void TBaseQuestion::SelectTextRows(TRecordset &into, const QString &table, const QString &order) const
{
    if (TStatsRowsBatch *shared = SharedVersionRows(VersionRows())) {
        shared->Select(into, table, QStringLiteral("[language], ") + order, {{QStringLiteral("language"), fLanguage}});
        return;
    }
    stylerows::OpenSelection(into, table, stylerows::LanguageWhere(),
                             stylerows::LanguageKey(fNumber, fVersion, fLanguage, fBankName), order);
}

// The scope of rows that belong to one language, as the options do. The bank name goes in trimmed,
// here and in VersionRows.
TBaseQuestion::TRowScope TBaseQuestion::TextRows(const QString &connectionName) const
{
    return {connectionName,
            QStringLiteral("[qnnumber] = :n AND [version] = :v AND [language] = :l AND [bank] = :b"),
            {{QStringLiteral(":n"), fNumber},
             {QStringLiteral(":v"), fVersion},
             {QStringLiteral(":l"), fLanguage},
             {QStringLiteral(":b"), fBankName.trimmed()}}};
}

// The same key without the language, for rows that the texts of a version have in common, such as
// the statistics.
TBaseQuestion::TRowScope TBaseQuestion::VersionRows(const QString &connectionName) const
{
    return {connectionName,
            QStringLiteral("[qnnumber] = :n AND [version] = :v AND [bank] = :b"),
            {{QStringLiteral(":n"), fNumber},
             {QStringLiteral(":v"), fVersion},
             {QStringLiteral(":b"), fBankName.trimmed()}}};
}

// One parameter list serves all the deletes, because each of them uses the scope's condition
// unchanged.
void TBaseQuestion::ClearRows(const QStringList &tables, const TRowScope &scope)
{
    QList<QPair<QString, QString>> deletes;
    for (const QString &table : tables)
        deletes.append({table, scope.Where});
    DeleteRows(ScopeConnection(scope.ConnectionName), deletes, scope.Params);
}

namespace
{

// A recordset for the new rows of a table whose rows in scope were just deleted: it starts empty without asking.
void OpenForAppend(TRecordset &rs, const QString &table, const QString &connectionName)
{
    rs.SetConnectionName(connectionName);
    rs.SetUpdateTable(table);
    rs.OpenForAppend();
}

} // namespace

// The test for an empty list is needed because all_of is true for one. A single option of another
// kind makes the result false, and then AppendItemRows neither deletes list rows nor marks them as
// cleared.
bool TBaseQuestion::ItemsHaveLists() const
{
    return !fItems.empty() && std::all_of(fItems.cbegin(), fItems.cend(), [](const auto &item) {
        return dynamic_cast<TItem *>(item.get()) != nullptr;
    });
}

// Replaces the contents of params rather than adding to them. With four options :c is 4 and the
// condition takes item numbers 0 to 3; rows under negative numbers stay. The language is not in
// the condition, so the deletes reach the lists whichever text wrote them.
QList<QPair<QString, QString>> TBaseQuestion::ItemListDeletes(TSqlParams &params) const
{
    // The categories and keywords every option replaces, for the option numbers this save writes.
    params =
        stylerows::VersionKey(fNumber, fVersion, fBankName) + TSqlParams{{QStringLiteral(":c"), int(fItems.size())}};
    const QString where = QStringLiteral(
        "[qnnumber] = :n AND [qnversion] = :v AND [bank] = :b AND [itemnumber] >= 0 AND [itemnumber] < :c");
    return {{QStringLiteral("qncat"), where}, {QStringLiteral("kwd"), where}};
}

// The old rows of the table must be gone before this is called, since only the category and
// keyword rows are deleted here, and those only when listsCleared says that the caller has not
// done it.
void TBaseQuestion::AppendItemRows(const QString &table, const TRowScope &scope, bool listsCleared)
{
    if (fItems.empty())
        return;
    const bool listed = ItemsHaveLists();
    if (listed && !listsCleared) {
        TSqlParams params;
        const QList<QPair<QString, QString>> deletes = ItemListDeletes(params);
        DeleteRows(MainConnection(), deletes, params);
    }
    TRecordset rs;
    OpenForAppend(rs, table, scope.ConnectionName);
    // The new rows are held back until ApplyAppends below. An exception from one of the options
    // leaves the method before that call.
    rs.SetDeferAppends(true);
    for (std::size_t i = 0; i < fItems.size(); ++i) {
        auto *item = dynamic_cast<TCustomItem *>(fItems[i].get());
        if (!item)
            continue;
        rs.Append();
        item->SetBankName(fBankName);
        item->SetNumber(fNumber);
        item->SetVersion(fVersion);
        item->SetLanguage(fLanguage);
        // The position in fItems becomes the stored number, counted from 0, so moved or removed
        // options are renumbered by the save. This is also the range that ItemListDeletes clears.
        item->SetItemNo(int(i));
        auto *withLists = dynamic_cast<TItem *>(item);
        if (withLists)
            withLists->SetListsCleared(listed);
        {
            // The item must not keep pointing at this recordset once it is gone, whatever happens.
            const auto lent = qScopeGuard([&] {
                item->SetTable(nullptr);
                if (withLists)
                    withLists->SetListsCleared(false);
            });
            try {
                item->SaveToFile(&rs);
            } catch (...) {
                // The half-filled row is dropped before the exception travels on, so it is not
                // left pending in the recordset.
                rs.Cancel();
                throw;
            }
        }
        rs.Post();
    }
    rs.ApplyAppends();
}

// As with the options, the old rows must be gone already. clearedBelow names the tables under the
// records that the caller has emptied as well.
void TBaseQuestion::AppendStatsRows(const QString &table, const TRowScope &scope, const QStringList &clearedBelow)
{
    if (fStats.empty())
        return;
    TRecordset rs;
    OpenForAppend(rs, table, scope.ConnectionName);
    rs.SetDeferAppends(true);
    // All records share this one batch for the rows below them, so those rows are gathered across
    // the records instead of being sent for each.
    TStatsRowsBatch below(scope.ConnectionName, scope.Where, scope.Params, clearedBelow);
    for (auto &stats : fStats) {
        rs.Append();
        stats->SetTable(&rs);
        stats->SetRowsBatch(&below);
        stats->SetBankName(fBankName);
        stats->SetNumber(fNumber);
        stats->SetVersion(fVersion);
        {
            // Both pointers lead to locals of this method while the records live on in fStats, so
            // they are reset on every way out, before the locals are destroyed.
            const auto lent = qScopeGuard([&] {
                stats->SetTable(nullptr);
                stats->SetRowsBatch(nullptr);
            });
            try {
                stats->SaveToFile();
            } catch (...) {
                rs.Cancel();
                throw;
            }
        }
        rs.Post();
    }
    // The records are sent first and the rows that hang below them second.
    rs.ApplyAppends();
    below.ApplyAppends();
}

// Reads the text's own row and then lets the style's stages read the rest. The level stays at -1
// until the stages return true, so a false result or an exception leaves a text that CheckCanSave
// will not let through.
bool TBaseQuestion::LoadText(TRecordset *table, const QString &bankName, int level,
                             const std::function<bool(unsigned)> &stages)
{
    if (!table || bankName.isEmpty())
        return false;
    fLoadedLevel = -1;
    if (!TCustomBaseQuestion::PartialLoadFromFile(table, bankName, level))
        return false;
    // Every style's stages at 6 read its items, stems and options with their rows and its own fields, and no
    // statistics: what answer keys take. The text counts as read at 6, which no style can save whole.
    const unsigned stage = level == llAnswerKeys ? 6u : static_cast<std::uint16_t>(level);
    try {
        if (!stages(stage))
            return false;
        // A level that does not fit 16 bits is recorded by its low 16 bits: -1 becomes 65535 and
        // so cannot be mistaken for the mark of a failed load.
        fLoadedLevel = int(stage) == level ? level : int(stage);
        return true;
    } catch (const std::exception &e) {
        return Failed("TBaseQuestion::LoadText", e);
    }
}

void TBaseQuestion::ReadStyleColumns(const QString &table, bool sharedByLanguages)
{
    const auto columns = [this](TStyleColumns &c) { StyleColumns(c); };
    if (fLoadRows && fLoadRows->Texts && fLoadRows->TextTable.compare(table, Qt::CaseInsensitive) == 0) {
        // The question's load read every language's row, lowest language first.
        TRecordset &rows = *fLoadRows->Texts;
        // The recordset belongs to the question's load and can be the very one this text is being
        // read from, so its position is put back on every way out.
        const int at = rows.RecNo();
        const auto back = qScopeGuard([&] { rows.SetRecNo(at); });
        // Columns shared by the languages come from the first row, whichever text asks. Otherwise
        // the row of this text's language is looked for, and if there is none the columns keep
        // their values.
        for (rows.First(); !rows.Eof(); rows.Next())
            if (sharedByLanguages || rows.FieldByName(QStringLiteral("language"))->AsInteger() == fLanguage) {
                stylerows::ReadColumns(rows, columns);
                break;
            }
        return;
    }
    if (sharedByLanguages)
        stylerows::ReadStyleRow(table, stylerows::VersionWhere(), stylerows::VersionKey(fNumber, fVersion, fBankName),
                                true, columns);
    else
        stylerows::ReadStyleRow(table, stylerows::LanguageWhere(),
                                stylerows::LanguageKey(fNumber, fVersion, fLanguage, fBankName), false, columns);
}

// Fills fItems with this language's options in item number order. With countOnly it just sets
// fItemsRead and leaves the list empty. With readRows false one item is made for each row, but
// none is asked to load its columns.
bool TBaseQuestion::LoadTextItems(const QString &table, bool countOnly, bool readRows, const QString &bankName)
{
    fItems.clear();
    fItemsRead = 0;
    // The question's load reads the items of every language at once; counting alone reads this text's, unless
    // they were read for many questions together.
    TStatsRowsBatch *shared = SharedVersionRows(VersionRows());
    if (countOnly && shared && !shared->ReadsFromBatch())
        shared = nullptr;
    // RowsWith gives row numbers within the set that Rows returns for the same table and order, so
    // both calls have to use this one text.
    static const QString sharedOrder = QStringLiteral("[language], [itemnumber]");
    if (countOnly && shared) {
        fItemsRead = int(shared->RowsWith(table, sharedOrder, QStringLiteral("language"), fLanguage).size());
        return true;
    }
    TRecordset own;
    if (!shared) {
        stylerows::OpenSelection(own, table, stylerows::LanguageWhere(),
                                 stylerows::LanguageKey(fNumber, fVersion, fLanguage, fBankName),
                                 QStringLiteral("[itemnumber]"));
        if (countOnly) {
            fItemsRead = own.RecordCount();
            return true;
        }
    }
    TRecordset &rs = shared ? shared->Rows(table, sharedOrder) : own;
    // Stands in when the question's load lends no lists. It is shared by all options of this text,
    // so their lists can be read together.
    TItemListsBatch ownLists(fBankName.trimmed(), fNumber, fVersion);
    TItemListsBatch &lists = fLoadRows && fLoadRows->Lists ? *fLoadRows->Lists : ownLists;
    const auto load = [&](TCustomItem &item) {
        if (!readRows)
            return true;
        auto *listed = dynamic_cast<TItem *>(&item);
        if (!listed)
            return item.LoadFromFile(&rs);
        // The batch lives only as long as this load: the item must not keep it, whatever happens.
        listed->SetListsBatch(&lists);
        const auto lent = qScopeGuard([&] { listed->SetListsBatch(nullptr); });
        return item.LoadFromFile(&rs);
    };
    const auto make = [this, &bankName] {
        std::unique_ptr<TCustomItem> item = NewItem();
        item->SetBankName(bankName);
        return item;
    };
    bool ok = true;
    if (shared) {
        for (int row : shared->RowsWith(table, sharedOrder, QStringLiteral("language"), fLanguage)) {
            rs.SetRecNo(row);
            std::unique_ptr<TCustomItem> item = make();
            ok = load(*item);
            // The item stays in fItems while the recordset moves on to other rows, so it must not
            // keep pointing at it.
            item->SetTable(nullptr);
            if (!ok)
                break;
            fItems.push_back(std::move(item));
        }
    } else {
        ok = stylerows::LoadEachRow(rs, fItems, make, load);
    }
    // Set after a failure as well, to the number of options that reached the list.
    fItemsRead = int(fItems.size());
    return ok;
}

// The check comes before the first column is touched, so a refused save throws with the row
// unchanged. Only the text's own row is written here; options and statistics are replaced by
// ReplaceItemAndStatsRows and ReplaceStatsRows.
bool TBaseQuestion::SaveText(TRecordset *table, const QString &bankName)
{
    if (!table || bankName.isEmpty())
        return false;
    CheckCanSave();
    TCustomBaseQuestion::SaveToFile(table, bankName);
    stylerows::WriteColumns(*table, [this](TStyleColumns &c) { StyleColumns(c); });
    return true;
}

// The records belong to the version and not to a language, so the text of language 0 alone writes
// them. Otherwise each text would delete and write the same rows again.
void TBaseQuestion::ReplaceStatsRows(const QString &recordTable, const QStringList &belowTables,
                                     const QString &connectionName)
{
    if (fLanguage != 0)
        return;
    const TRowScope version = VersionRows(connectionName);
    const QStringList tables = QStringList{recordTable} + belowTables;
    if (StatsNeedWriting(tables, version)) {
        ClearRows(tables, version);
        AppendStatsRows(recordTable, version, belowTables);
        // Comes last, so that an exception during the delete or the append leaves nothing noted as
        // saved.
        NoteStatsSaved();
    }
}

// Bank, number and version are part of the image, so a text that was given a new key no longer
// matches what was read and its records are written under that key.
TBaseQuestion::TStatsImage TBaseQuestion::StatsImage() const
{
    TColumnImage image;
    // About what the records of one use take with their rows below, so that the image is rarely copied to grow.
    image.Reserve(int(fStats.size()) * 512);
    image.AddRows(fStats);
    // A braced list is evaluated in order: the rows are counted before the bytes are taken.
    return {fBankName.trimmed(), fNumber, fVersion, image.Rows(), image.Take()};
}

// Compares the records in memory with the image of the stored ones and answers true whenever it
// cannot be sure. It also empties fStoredStats, which stays empty until EndStatsSave confirms the
// save.
bool TBaseQuestion::StatsNeedWriting(const QStringList &tables, const TRowScope &scope)
{
    // Until this save is committed nothing is known of what is stored.
    std::optional<TStatsImage> stored = std::exchange(fStoredStats, std::nullopt);
    fSavedStats.reset();
    if (!stored || !(*stored == StatsImage()))
        return true;
    // Rows another operation deleted since (the question's purge, a version's removal) are written again.
    QStringList counts;
    // The counts of all the tables are added up in one statement and held against the rows of the
    // image: 2 records with 10 rows below them must give 12. This finds missing rows, not changed
    // ones.
    for (const QString &table : tables)
        counts << QStringLiteral("(SELECT COUNT(*) FROM [dbo].[%1] WHERE %2)").arg(table, scope.Where);
    QSqlQuery q = ExecKeptSql(ScopeConnection(scope.ConnectionName),
                              QStringLiteral("SELECT ") + counts.join(QStringLiteral(" + ")), scope.Params);
    const bool allThere = q.next() && q.value(0).toLongLong() == stored->Rows;
    q.finish();
    if (!allThere)
        return true;
    // Left as they are, they are what this save leaves stored.
    fSavedStats = std::move(stored);
    return false;
}

// The image is only set aside here. It becomes fStoredStats in EndStatsSave, when the outcome of
// the save is known.
void TBaseQuestion::NoteStatsSaved()
{
    fSavedStats = StatsImage();
}

// If the save did not last, the image set aside is dropped. fStoredStats was already emptied by
// StatsNeedWriting, so the next save writes the records in full.
void TBaseQuestion::EndStatsSave(bool durable)
{
    if (durable && fSavedStats)
        fStoredStats = std::move(fSavedStats);
    fSavedStats.reset();
}

void TBaseQuestion::ReplaceItemAndStatsRows(const QString &itemTable, const QString &recordTable,
                                            const QStringList &belowTables)
{
    // Every row the text replaces goes first, in one statement where the server allows, and then the new rows.
    const TRowScope text = TextRows();
    const TRowScope version = VersionRows();
    QList<QPair<QString, QString>> deletes{{itemTable, text.Where}};
    TSqlParams params = text.Params;
    const bool listed = ItemsHaveLists();
    if (listed) {
        TSqlParams listParams;
        deletes += ItemListDeletes(listParams);
        // Number, version and bank are in the text's parameters already. Identical pairs are left
        // out, and the option count :c is the one the list deletes add.
        for (const auto &p : listParams)
            if (!params.contains(p))
                params.append(p);
    }
    // An empty record table switches the statistics off, and so does a language other than 0.
    const bool stats = !recordTable.isEmpty() && fLanguage == 0;
    const QStringList statsTables = QStringList{recordTable} + belowTables;
    // Has to run before the delete below, because it counts the rows that are still stored.
    const bool writeStats = stats && StatsNeedWriting(statsTables, version);
    if (writeStats)
        for (const QString &table : statsTables)
            deletes.append({table, version.Where});
    DeleteRows(MainConnection(), deletes, params);
    // The list rows went with the delete above; passing listed on keeps AppendItemRows from
    // deleting them a second time.
    AppendItemRows(itemTable, text, listed);
    if (writeStats) {
        AppendStatsRows(recordTable, version, belowTables);
        NoteStatsSaved();
    }
}

// Fills fStats in the order of the id column, with make building each record on the current row.
// The first record that cannot be read ends the load with false; the records before it stay in the
// list, but fStoredStats remains empty.
bool TBaseQuestion::LoadStatsRows(const QString &table, const TRowScope &scope,
                                  const std::function<std::unique_ptr<TQnStats>(TRecordset *)> &make, int level)
{
    fStats.clear();
    fStoredStats.reset();
    // Every text of the question holds the version's records: its load reads them once for all of them.
    TStatsRowsBatch *shared = SharedVersionRows(scope);
    TRecordset own;
    if (!shared)
        OpenScope(own, table, scope.Params, scope.Where, scope.ConnectionName, QStringLiteral("[id]"));
    TRecordset &rs = shared ? shared->Rows(table, QStringLiteral("[id]")) : own;
    TStatsRowsBatch ownBelow(scope.ConnectionName, scope.Where, scope.Params);
    TStatsRowsBatch &below = shared ? *shared : ownBelow;
    // Only the first language's text saves the records, so only its read needs to know how they are stored.
    std::optional<TStoredFormWatch> watch;
    if (fLanguage == 0 && level == llAll)
        watch.emplace();
    for (rs.First(); !rs.Eof(); rs.Next()) {
        std::unique_ptr<TQnStats> stats = make(&rs);
        stats->SetRowsBatch(&below);
        const bool ok = level == llAll ? stats->LoadFromFile() : stats->PartialLoadFromFile(level);
        // The record outlives the recordset and the batch it was read through, so both are taken
        // from it before it enters the list, and also when its load failed.
        stats->SetTable(nullptr);
        stats->SetRowsBatch(nullptr);
        if (!ok)
            return false;
        fStats.push_back(std::move(stats));
    }
    // Only a full read holds every row a save would write, and the rows must be stored as a save writes them.
    if (watch && watch->AsWritten())
        fStoredStats = StatsImage();
    return true;
}

// Gives nullptr for an index out of range and also for an option that is not a TCustomItem, so
// callers have to test the result as ItemHasText does.
TCustomItem *TBaseQuestion::GetItem(int index) const
{
    if (index < 0 || index >= int(fItems.size()))
        return nullptr;
    return dynamic_cast<TCustomItem *>(fItems[std::size_t(index)].get());
}

// Judged by the parsed document rather than by the length of the stored stream. An index without
// an option counts as having no text.
bool TBaseQuestion::ItemHasText(int index) const
{
    const TCustomItem *item = GetItem(index);
    if (!item)
        return false;
    TRichDocument text;
    LoadRichEditFromStream(text, item->Text());
    return !text.IsBlank();
}

// On equal dates the later record wins because of the >= test: with dates in 2001, 2003 and again
// the same day in 2003 the result is 2. Without records it is -1, which must be ruled out before
// it is used as an index.
int TBaseQuestion::GetLatestStats() const
{
    int latest = -1;
    for (int i = 0; i < int(fStats.size()); ++i)
        if (latest < 0 || fStats[std::size_t(i)]->TestDate() >= fStats[std::size_t(latest)]->TestDate())
            latest = i;
    return latest;
}

// Replaces the stored record of one test, subject and filter and leaves the version's other
// records alone, unlike ReplaceStatsRows. It does nothing for an empty table name or a null
// record.
void TBaseQuestion::SaveLatestStats(const QString &tableName, TQnStats *stats)
{
    if (tableName.isEmpty() || !stats)
        return;
    // The name goes into the statement text, so only a statistics table of a style is accepted.
    bool known = false;
    // Styles with an empty table name are passed over, and the name has to match one of the others
    // exactly, including its case.
    for (int style = 0; style < QuestionStyleCount; ++style)
        known = known || (!StyleStatsTableNames[style].isEmpty() && StyleStatsTableNames[style] == tableName);
    if (!known)
        throw EDatabaseError(QStringLiteral("Unknown statistics table: %1").arg(tableName));
    TSqlParams params{{QStringLiteral(":n"), fNumber},
                      {QStringLiteral(":b"), fBankName.trimmed()},
                      {QStringLiteral(":v"), fVersion},
                      {QStringLiteral(":t"), stats->TestNo()}};
    // StatsKeyCondition receives params along with the subject and filter values and their
    // placeholders, so the list must not be used for a statement before this one has run.
    const QString where =
        QStringLiteral("[qnnumber] = :n AND [bank] = :b AND [version] = :v AND [testno] = :t AND %1 AND %2")
            .arg(StatsKeyCondition(QStringLiteral("subject"), stats->Subject().trimmed(), QStringLiteral(":s"), params),
                 StatsKeyCondition(QStringLiteral("filter"), stats->Filter().trimmed(), QStringLiteral(":f"), params));
    // The stored records no longer match what this text read.
    fStoredStats.reset();
    QSqlDatabase &db = MainConnection();
    ExecSql(db, QStringLiteral("DELETE FROM [dbo].[%1] WHERE %2").arg(tableName, where), params);
    TRecordset rs;
    rs.SetCommandType(cmdText);
    // The delete has just removed what this condition finds. The select serves to open the table
    // with its columns, ready for the append.
    rs.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[%1] WHERE %2").arg(tableName, where));
    rs.SetParams(params);
    rs.SetUpdateTable(tableName);
    rs.Open();
    rs.Append();
    TRecordset *previous = stats->Table();
    stats->SetTable(&rs);
    stats->SetBankName(fBankName);
    stats->SetNumber(fNumber);
    stats->SetVersion(fVersion);
    // Declared after rs and therefore run before rs is destroyed: the record gets its former table
    // back in time, even when SaveToFile throws.
    const TScopeExit restoreTable([stats, previous] { stats->SetTable(previous); });
    stats->SaveToFile();
    rs.Post();
}
