/*
 * Loads, saves, compares and searches the items of a question. TCustomItem handles the columns of
 * the item's own record; TItem adds the status and the keyword and category lists, which live in
 * tables of their own. A load reads the record first, because its keys select the list rows, then
 * takes the lists from a prepared batch or from queries, and finally resolves the category numbers
 * into categories with their paths. A save fills the record and then replaces the list rows. Rich
 * texts are kept as streams and parsed when their content has to be compared or searched.
 */
#include "model/Item.h"
#include "model/BankTrees.h"
#include "model/ItemListsBatch.h"
#include "model/ModelError.h"
#include "model/StyleRows.h"

#include "data/Defaults.h"
#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "data/StoredProcs.h"
#include "data/dmTHADOData.h"
#include "richtext/RichDocument.h"
#include "richtext/RichTextFieldHelpers.h"
#include "util/StringUtils.h"
#include "util/SysUtils.h"

// Parsing is the last resort: streams of different length count as different, identical bytes as
// equal, and the visible text decides for streams of equal length with different bytes.
bool RichStreamsEqual(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    if (a == b)
        return true;
    TRichDocument da;
    TRichDocument db;
    da.LoadFromStream(a);
    db.LoadFromStream(b);
    return da.VisibleTextEquals(db);
}

void FindReplaceStream(QByteArray &stream, const QString &findText, const QString &replaceText, bool &found,
                       TFindReplaceOptions options)
{
    // A plain search stops at the first hit, so later texts are skipped once found is set; a
    // replace goes on through the remaining texts. found is set here but not reset, so the caller
    // must clear it before a new search.
    if (stream.isEmpty() || (found && !(options & froReplace)))
        return;
    TRichDocument doc;
    doc.LoadFromStream(stream);
    // A separate flag is needed because found may already be true from an earlier text. Without it
    // a replace would write back streams in which nothing was hit.
    bool hit = false;
    doc.FindOrReplace(findText, replaceText, options, hit);
    if (hit) {
        found = true;
        if (options & froReplace)
            stream = doc.SaveToStream();
    }
}

// Drops the "0" entries when the list has others beside them: "0", "12" becomes "12", while a lone
// "0" stays.
void RemoveNoCategory(TStringList &categories)
{
    if (categories.Count() <= 1)
        return;
    // Runs backwards because a deletion shifts the entries behind it.
    for (int i = categories.Count() - 1; i >= 0; --i)
        if (categories[i] == QLatin1String("0"))
            categories.Delete(i);
}

// --- TCustomItem ---

void TCustomItem::Assign(const TCustomItem *other)
{
    if (!other)
        return;
    // The values are copied but not fTable, so the copy does not take over the source's record
    // set.
    fNumber = other->fNumber;
    fBankName = other->fBankName;
    fVersion = other->fVersion;
    fLanguage = other->fLanguage;
    fItemNo = other->fItemNo;
    fText = other->fText;
    fFeedback = other->fFeedback;
    fNegFeedback = other->fNegFeedback;
    fScore = other->fScore;
}

bool TCustomItem::Compare(const TCustomItem *other) const
{
    if (!other)
        return false;
    // The cheap keys come first, so rich texts are parsed only for items that agree on them. The
    // score may be NAN, which is unequal to itself under ==, hence SameFloat.
    return fNumber == other->fNumber && fBankName == other->fBankName && fVersion == other->fVersion &&
           fLanguage == other->fLanguage && fItemNo == other->fItemNo && RichStreamsEqual(fText, other->fText) &&
           RichStreamsEqual(fFeedback, other->fFeedback) && RichStreamsEqual(fNegFeedback, other->fNegFeedback) &&
           SameFloat(fScore, other->fScore);
}

bool TCustomItem::FindItem(TRecordset *table, int number, int itemNo, int language, int version)
{
    try {
        fTable = table;
        if (!table)
            return false;
        // Moves the table to the record without reading it into the item. The values follow the
        // order of the column list, not that of the parameters, and the bank is not among the
        // keys.
        return table->Locate(QStringLiteral("qnnumber;version;language;itemnumber"),
                             {number, version, language, itemNo});
    } catch (const std::exception &e) {
        return Failed("TCustomItem::FindItem", e);
    }
}

bool TCustomItem::PartialLoadFromFile(TRecordset *table, int level)
{
    if (!table)
        return false;
    try {
        fTable = table;
        // Level 20 reads an item's keys and score without its rich texts.
        stylerows::ReadColumns(*table, [this, level](TStyleColumns &c) { KeyColumns(c, level != 20); });
        // The score stays out of KeyColumns because it can be NAN; it has its own helper here and
        // in SaveToFile.
        fScore = static_cast<float>(GetFieldFloatNaN(*table->FieldByName(QStringLiteral("score"))));
        return true;
    } catch (const std::exception &e) {
        return Failed("TCustomItem::PartialLoadFromFile", e);
    }
}

// One column list serves both directions: the visitor passed in decides whether the fields are
// read or written, so a column added here is loaded and saved alike.
void TCustomItem::KeyColumns(TStyleColumns &c, bool richTexts)
{
    c.Int("qnnumber", fNumber);
    c.Int("version", fVersion);
    c.Int("language", fLanguage);
    c.Key("bank", fBankName);
    c.Int("itemnumber", fItemNo);
    if (richTexts)
        c.RichTexts(fText, fFeedback, fNegFeedback);
}

void TCustomItem::CreateItem(int itemNo)
{
    fItemNo = itemNo;
    // NAN marks a score not yet set, which differs from a score of 0. The other fields keep their
    // values, so this is no full reset.
    fScore = NAN;
}

void TCustomItem::FindReplace(const QString &findText, const QString &replaceText, bool &found,
                              TFindReplaceOptions options)
{
    // Bit 11 admits the text and bit 14 both feedbacks; with neither set the item is not searched.
    if (options & (1u << 11))
        FindReplaceStream(fText, findText, replaceText, found, options);
    if (options & (1u << 14)) {
        FindReplaceStream(fFeedback, findText, replaceText, found, options);
        FindReplaceStream(fNegFeedback, findText, replaceText, found, options);
    }
}

void TCustomItem::SaveToFile(TRecordset *table)
{
    if (!table)
        return;
    fTable = table;
    // Rich texts are written whatever level the item was loaded at, so an item read at level 20,
    // which skips them, must not be saved back.
    stylerows::WriteColumns(*table, [this](TStyleColumns &c) { KeyColumns(c, true); });
    SetFieldFloatNaN(*table->FieldByName(QStringLiteral("score")), fScore);
}

// --- TItem ---

TItem::TItem() = default;
TItem::~TItem() = default;

void TItem::Assign(const TCustomItem *other)
{
    TCustomItem::Assign(other);
    const auto *o = dynamic_cast<const TItem *>(other);
    // For another kind of item the common fields are already copied, and the status and lists stay
    // as they were.
    if (!o)
        return;
    fStatus = o->fStatus;
    fKeywords = o->fKeywords;
    fCategories = o->fCategories;
    CopyFullCategories(o->fFullCategories, fFullCategories);
}

bool TItem::Compare(const TCustomItem *other) const
{
    if (!TCustomItem::Compare(other))
        return false;
    const auto *o = dynamic_cast<const TItem *>(other);
    if (!o)
        return false;
    // Full categories are not compared, since they are derived from the bank and the category
    // numbers. Order counts in both lists.
    return fStatus == o->fStatus && fKeywords.Text() == o->fKeywords.Text() &&
           fKeywords.Count() == o->fKeywords.Count() && fCategories.Count() == o->fCategories.Count() &&
           fCategories.Text() == o->fCategories.Text();
}

namespace
{

// The category's ancestors and itself, root first; the path text joins them with a backslash.
QStringList CategoryHierarchy(const QString &bank, int number)
{
    QStringList result;
    // Prepending turns rows that run from the category up to the root into root-first order.
    for (const QSqlRecord &r : sp_cat_parent(MainConnection(), bank, number))
        result.prepend(r.value(QStringLiteral("description")).toString());
    return result;
}

} // namespace

// Adds one entry, path as string and category as object, from the first source that has it: the
// categories kept by the batch, the bank's trees in memory, or the database.
void AddFullCategory(TStringListOf<TCategory> &list, const QString &bank, int number, TItemListsBatch *kept)
{
    // Number 0 stands for the bank's whole tree, which is not kept.
    const bool keep = kept && number >= 1 && kept->Bank().compare(bank, Qt::CaseInsensitive) == 0;
    const auto copyOf = [](const TCategory &original) {
        auto copy = std::make_unique<TCategory>();
        copy->Assign(&original);
        copy->Hierarchy() = original.Hierarchy();
        return copy;
    };
    if (keep)
        if (const auto *known = kept->KeptCategory(number)) {
            list.AddObject(known->first, copyOf(*known->second));
            return;
        }
    auto category = std::make_unique<TCategory>();
    QStringList hierarchy;
    // A load of many questions has the bank's tree at hand; number 0 is no node of it.
    if (TBankTrees *trees = kept ? kept->Trees() : nullptr; trees && number >= 1 && trees->IsOf(bank)) {
        if (const QSqlRecord *row = trees->Category(number))
            category->LoadFromRecord(*row);
        for (const QSqlRecord &r : trees->CategoryChain(number))
            hierarchy.prepend(r.value(QStringLiteral("description")).toString());
    } else {
        category->LoadFromDatabase(MainConnection(), bank, number);
        hierarchy = CategoryHierarchy(bank, number);
    }
    for (const QString &name : hierarchy)
        category->Hierarchy().Add(name);
    const QString path = hierarchy.join(QLatin1Char('\\'));
    // The batch gets its own copy, and before the next step, which moves the category into the
    // list.
    if (keep)
        kept->KeepCategory(number, path, copyOf(*category));
    list.AddObject(path, std::move(category));
}

void CopyFullCategories(const TStringListOf<TCategory> &source, TStringListOf<TCategory> &target)
{
    // The target is emptied before the source is read, so the two must be different lists; for the
    // same reason an item must not be assigned to itself.
    target.Clear();
    for (int i = 0; i < source.Count(); ++i) {
        auto copy = std::make_unique<TCategory>();
        if (const TCategory *original = source.Items(i)) {
            copy->Assign(original);
            copy->Hierarchy() = original->Hierarchy();
        }
        target.AddObject(source[i], std::move(copy));
    }
}

bool TItem::PartialLoadFromFile(TRecordset *table, int level)
{
    if (!TCustomItem::PartialLoadFromFile(table, level))
        return false;
    try {
        fStatus = static_cast<TItemStatus>(table->FieldByName(QStringLiteral("status"))->AsInteger());
        // Without a bank the list rows cannot be selected; the load still succeeds and leaves the
        // lists untouched.
        if (fBankName.isEmpty())
            return true;
        const TSqlParams params{{QStringLiteral(":n"), fNumber},
                                {QStringLiteral(":v"), fVersion},
                                {QStringLiteral(":i"), fItemNo},
                                {QStringLiteral(":b"), fBankName}};
        // Cleared before the level is tested, so an item object used again does not keep the lists
        // of its former record.
        fFullCategories.Clear();
        fCategories.Clear();
        fKeywords.Clear();
        // A load that keys on answers reads no option's lists.
        if (level == llAnswerKeys)
            return true;
        if (fListsBatch && fListsBatch->Covers(fBankName, fNumber, fVersion)) {
            for (const QString &c : fListsBatch->Categories(fItemNo))
                fCategories.Add(c);
            for (const QString &k : fListsBatch->Keywords(fItemNo))
                fKeywords.Add(k);
        } else {
            // Column and table names cannot be bound as parameters, so they are inserted as text
            // from the literals below, while the key values are bound.
            const auto read = [&](const char *column, const char *from, TStringList &into) {
                QSqlQuery q = ExecKeptSql(MainConnection(),
                                          QStringLiteral("SELECT [%1] FROM [dbo].[%2] WHERE [qnnumber] = :n AND "
                                                         "[qnversion] = :v AND [itemnumber] = :i AND [bank] = :b "
                                                         "ORDER BY [id]")
                                              .arg(QLatin1String(column), QLatin1String(from)),
                                          params);
                while (q.next())
                    into.Add(q.value(0).toString());
                q.finish();
            };
            read("catnumber", "qncat", fCategories);
            read("keyword", "kwd", fKeywords);
        }
        // Must run before the categories are resolved, or a "0" beside real numbers would get a
        // full category too.
        RemoveNoCategory(fCategories);
        for (int i = 0; i < fCategories.Count(); ++i)
            AddFullCategory(fFullCategories, fBankName, fCategories[i].toInt(), fListsBatch);
        return true;
    } catch (const std::exception &e) {
        return Failed("TItem::PartialLoadFromFile", e);
    }
}

void TItem::SaveToFile(TRecordset *table)
{
    TCustomItem::SaveToFile(table);
    if (!table)
        return;
    table->FieldByName(QStringLiteral("status"))->SetAsInteger(fStatus);
    QSqlDatabase &db = MainConnection();
    const QString bank = fBankName.trimmed();
    const TSqlParams key{{QStringLiteral(":n"), fNumber},
                         {QStringLiteral(":v"), fVersion},
                         {QStringLiteral(":i"), fItemNo},
                         {QStringLiteral(":b"), bank}};
    // The old rows go first and the whole list is inserted anew. With fListsCleared set the
    // deletes are skipped, so the rows must already be gone or the inserts would add to them.
    if (!fListsCleared)
        ExecSql(db,
                QStringLiteral("DELETE FROM [dbo].[qncat] WHERE [qnnumber] = :n AND [qnversion] = :v AND "
                               "[itemnumber] = :i AND [bank] = :b"),
                key);
    for (int i = 0; i < fCategories.Count(); ++i)
        ExecSql(db,
                QStringLiteral("INSERT INTO [dbo].[qncat] ([bank], [qnnumber], [qnversion], [catnumber], "
                               "[itemnumber]) VALUES (:b, :n, :v, :c, :i)"),
                key + TSqlParams{{QStringLiteral(":c"), fCategories[i].toInt()}});
    if (!fListsCleared)
        ExecSql(db,
                QStringLiteral("DELETE FROM [dbo].[kwd] WHERE [qnnumber] = :n AND [qnversion] = :v AND "
                               "[itemnumber] = :i AND [bank] = :b"),
                key);
    // Keywords are cut to 50 for the table while fKeywords keeps the full text, so a reloaded item
    // can differ from the one saved.
    for (int i = 0; i < fKeywords.Count(); ++i)
        ExecSql(db,
                QStringLiteral("INSERT INTO [dbo].[kwd] ([bank], [qnnumber], [qnversion], [keyword], [itemnumber]) "
                               "VALUES (:b, :n, :v, :k, :i)"),
                key + TSqlParams{{QStringLiteral(":k"), LeftWhole(fKeywords[i], 50)}});
}

// Returns a member that the next call refills, so copy the list to keep it. It queries the
// database for each category with a positive number.
const TStringList &TItem::SubTestList()
{
    fSubTestList.Clear();
    const int level = Defaults->SubTestLevel;
    for (int i = 0; i < fCategories.Count(); ++i) {
        const int number = fCategories[i].toInt();
        if (number <= 0 || fBankName.isEmpty())
            continue;
        const QStringList hierarchy = CategoryHierarchy(fBankName, number);
        // Levels count from 1 at the root: with level 2 the path A\B\C gives B, and a path of A
        // alone gives nothing. The result can therefore be shorter than the category list.
        if (level >= 1 && hierarchy.size() >= level)
            fSubTestList.Add(hierarchy[level - 1]);
    }
    return fSubTestList;
}
