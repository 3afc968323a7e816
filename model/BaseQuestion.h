#pragma once
// The text of a question in one language. Every style's text descends from these classes, which fix the key
// columns of every style table (bank, qnnumber, version, language), the protocol columns (text, feedback,
// negfeedback, itemstyle, itemsep) and how a text loads, saves, copies, compares, searches and averages.
#include "model/Item.h"
#include "model/QnStats.h"
#include "util/StringUtils.h"
#include "util/TLHVDefs.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TCustomBank;
class TBankRowsBatch;
class TItemListsBatch;
class TQuestion;
class TRecordset;
class TStatsRowsBatch;
class TColumnValues;
class TStyleColumns;
template <bool Const> class TStyleTextVisitor;

// What a text takes from its bank when it is created or its scores are resolved: item numbering and separator,
// the default counts of items and options, and the default correct, incorrect and void scores.
struct TQuestionBankDefaults {
    TNumberStyle ItemNumbering = nsUpperCase;
    QString ItemSeparator = QStringLiteral(".");
    int DefaultNoItems = 4;
    int DefaultNoOptions = 6;
    float CorrectScore = 1.0f;
    float IncorrectScore = 0.0f;
    float VoidScore = 0.0f;
    // Question numbering, which extended matching uses to number its stems.
    TNumberStyle QnNumbering = nsNumeric;
    QString QnSeparator = QStringLiteral(".");
    // The bank these came from, when there is one: clinical stations also take its station settings, item
    // default scores and topic names.
    TCustomBank *Bank = nullptr;
};

// A score left unset (NaN) takes the bank's value.
inline void InheritBankScore(float &score, float bankValue)
{
    if (std::isnan(score))
        score = bankValue;
}
// A score equal to the bank's goes back to unset, so it follows later changes of the bank's default.
inline void UnsetBankScore(float &score, float bankValue)
{
    if (SameFloat(score, bankValue))
        score = NAN;
}

// The correct, incorrect and void scores of the styles that keep all three, taken from the bank or given back.
inline void InheritBankScores(float &correct, float &incorrect, float &voidScore, const TQuestionBankDefaults &bank)
{
    InheritBankScore(correct, bank.CorrectScore);
    InheritBankScore(incorrect, bank.IncorrectScore);
    InheritBankScore(voidScore, bank.VoidScore);
}
inline void UnsetBankScores(float &correct, float &incorrect, float &voidScore, const TQuestionBankDefaults &bank)
{
    UnsetBankScore(correct, bank.CorrectScore);
    UnsetBankScore(incorrect, bank.IncorrectScore);
    UnsetBankScore(voidScore, bank.VoidScore);
}

// The defaults of a bank as its texts use them.
TQuestionBankDefaults QuestionBankDefaults(const TCustomBank &bank);

using TQnStatsList = std::vector<std::unique_ptr<TQnStats>>;

// What the load of a whole question reads once for all of its texts, lent to each text while it loads.
struct TQuestionLoadRows {
    // The text rows of every language with all their columns, ordered by language, from TextTable; null when
    // the load read only their keys.
    TRecordset *Texts = nullptr;
    QString TextTable;
    // The version's rows of the dependent tables (statistics records and the rows below them, items of every
    // language), on the main connection.
    TStatsRowsBatch *Version = nullptr;
    // The version's categories and keywords.
    TItemListsBatch *Lists = nullptr;
    // The rows of the load of many questions this one is part of, for the tables a style reads under a condition
    // of its own (a station's bank rows); null when the question is read alone.
    TBankRowsBatch *Batch = nullptr;
};

// The condition that keeps a station table (osce, osceit, osceresp) to the bank's own rows: the examination
// copies of a station keep its bank and number and carry their examination number.
const QString &BankRowsOnly();

class TCustomBaseQuestion
{
public:
    explicit TCustomBaseQuestion(TQuestion *owner = nullptr);
    virtual ~TCustomBaseQuestion();
    TCustomBaseQuestion(const TCustomBaseQuestion &) = delete;
    TCustomBaseQuestion &operator=(const TCustomBaseQuestion &) = delete;

    virtual void Assign(const TCustomBaseQuestion *other);
    virtual bool FindQuestion(TRecordset *table, int number, int language, int version);
    virtual bool PartialLoadFromFile(TRecordset *table, const QString &bankName, int level);
    virtual void SaveToFile(TRecordset *table, const QString &bankName);
    bool LoadFromFile(TRecordset *table, const QString &bankName)
    {
        return PartialLoadFromFile(table, bankName, llAll);
    }

    int Number() const { return fNumber; }
    void SetNumber(int v) { fNumber = v; }
    const QString &BankName() const { return fBankName; }
    void SetBankName(const QString &v) { fBankName = v; }
    int Version() const { return fVersion; }
    void SetVersion(int v) { fVersion = v; }
    int Language() const { return fLanguage; }
    void SetLanguage(int v) { fLanguage = v; }
    const QByteArray &Text() const { return fText; }
    void SetText(const QByteArray &v) { fText = v; }
    const QByteArray &Feedback() const { return fFeedback; }
    void SetFeedback(const QByteArray &v) { fFeedback = v; }
    const QByteArray &NegFeedback() const { return fNegFeedback; }
    void SetNegFeedback(const QByteArray &v) { fNegFeedback = v; }
    TNumberStyle ItemNumbering() const { return fItemNumbering; }
    void SetItemNumbering(TNumberStyle v) { fItemNumbering = v; }
    const QString &ItemSeparator() const { return fItemSeparator; }
    void SetItemSeparator(const QString &v) { fItemSeparator = v; }
    TCustomItemList &Items() { return fItems; }
    const TCustomItemList &Items() const { return fItems; }
    TQnStatsList &Stats() { return fStats; }
    const TQnStatsList &Stats() const { return fStats; }
    int ItemsRead() const { return fItemsRead; }
    TQuestionStyle QuestionStyle() const { return fQuestionStyle; }
    TRecordset *BaseTable() const { return fBaseTable; }
    void SetBaseTable(TRecordset *v) { fBaseTable = v; }
    const QString &BaseTableName() const { return FBaseTableName; }
    void SetBaseTableName(const QString &v) { FBaseTableName = v; }
    // The rows the question's load read for all of its texts, while this text loads; nullptr after.
    void SetLoadRows(const TQuestionLoadRows *rows) { fLoadRows = rows; }

    // The level of the last successful load; 0 for a text that was created or copied rather than read, and -1
    // after a load that failed. A save rewrites every dependent row, so only a text that holds all of them may
    // be saved (see CheckCanSave).
    int LoadedLevel() const { return fLoadedLevel; }
    void SetLoadedLevel(int v) { fLoadedLevel = v; }
    // Raises EDatabaseError when saving would replace rows that the last load did not read.
    void CheckCanSave() const;

protected:
    // The key columns of every style table (qnnumber, version, language, bank) and the protocol columns (text,
    // feedback, negfeedback, itemstyle, itemsep).
    void KeyColumns(TStyleColumns &c);
    void ProtocolColumns(TStyleColumns &c);
    // Whether a load at this level read every row a save writes; styles with other level tables override it.
    virtual bool LoadLevelIsComplete(int level) const { return level == llAll; }

    std::int32_t fNumber = 0;
    QString fBankName;
    std::int32_t fVersion = 0;
    std::int32_t fLanguage = 0;
    QByteArray fText;
    QByteArray fFeedback;
    QByteArray fNegFeedback;
    TNumberStyle fItemNumbering = nsNone;
    QString fItemSeparator;
    TCustomItemList fItems;
    TQnStatsList fStats;
    std::int32_t fItemsRead = 0;
    TQuestionStyle fQuestionStyle = qsNone;
    TRecordset *fBaseTable = nullptr;
    QString FBaseTableName;
    int fLoadedLevel = 0;
    const TQuestionLoadRows *fLoadRows = nullptr;
};

// The scores of one scored answer: the right answer, a wrong one, and none given (void). Unset scores are NaN and
// take the bank's.
struct TAnswerScores {
    float Correct = NAN;
    float Incorrect = NAN;
    float Void = NAN;
    // How many answers these scores are given for: one, or every statement of a multiple true/false question.
    int Answers = 1;
};

class TBaseQuestion : public TCustomBaseQuestion
{
public:
    explicit TBaseQuestion(TQuestion *owner = nullptr);

    void Assign(const TCustomBaseQuestion *other) override;

    // --- the question editor: the style's own values in and out of the editor's controls ---
    virtual void LoadEditorValues(TEditorPart part, TEditorValues &values, const TEditorContext &editor) = 0;
    virtual void StoreEditorValues(TEditorPart part, const TEditorValues &values, const TEditorContext &editor) = 0;
    // The text's single answer (an item number), 0 for styles without one; kept in step as items move and go.
    virtual int EditorAnswer() const = 0;
    virtual void SetEditorAnswer(int answer) = 0;
    // What a new item of the editor starts with, when the style gives it more than CreateItem does.
    virtual std::optional<QByteArray> EditorNewItemText(int number) const = 0;

    virtual float GetMaxScore() const { return 0.0f; }
    virtual float GetMeanFacility();
    virtual float GetMeanPointBiserial() const { return NAN; }
    virtual float GetMeanDiscrimination() const { return NAN; }
    virtual int GetAvailableCount() const { return 0; }
    virtual bool Compare(const TCustomBaseQuestion *other) const;
    virtual void FindReplace(const QString &findText, const QString &replaceText, bool &found,
                             TFindReplaceOptions options);
    virtual QString GetItemString(int itemNo) const;
    virtual QString GetFullItemString(int itemNo) const;
    // A statistics entry's answer index as the label of the item it names (StatsAnswerLabel).
    QString GetStatsAnswerString(int answer) const;
    virtual void CreateQuestion(const TQuestionBankDefaults *bank, int language);
    virtual void GetDefaultScores(const TQuestionBankDefaults &bank) = 0;
    virtual void SetDefaultScores(const TQuestionBankDefaults &bank) = 0;
    void GetDefaultScores(const TCustomBank &bank) { GetDefaultScores(QuestionBankDefaults(bank)); }
    void SetDefaultScores(const TCustomBank &bank) { SetDefaultScores(QuestionBankDefaults(bank)); }
    virtual bool CheckMeanFacility(float low, float high);
    virtual bool CheckMeanPointBiserial(float low);
    virtual bool CheckMeanDiscrimination(float low);
    // The scores of the text's answer or, for a style whose items are examination questions of their own, of
    // item stem's (from 0); none for a style that is not scored by its answers, or a stem that is not there.
    virtual std::optional<TAnswerScores> AnswerScores(int /*stem*/) const { return std::nullopt; }
    // Sets those scores (Answers aside); false where the text has none.
    virtual bool SetAnswerScores(int /*stem*/, const TAnswerScores & /*scores*/) { return false; }

    // A new item of the style (the factory behind CreateQuestion); nullptr for styles without items.
    virtual std::unique_ptr<TCustomItem> NewItem() const { return nullptr; }

    TCustomItem *GetItem(int index) const;
    // Whether the item has text a reader would see; an item without is left out of every print.
    virtual bool ItemHasText(int index) const;
    int GetLatestStats() const;
    // Replaces the stored row of the record's test, subject and filter by the record.
    void SaveLatestStats(const QString &tableName, TQnStats *stats);
    // Ends a save of the question that this text was part of. With durable (the save was committed, and not
    // inside a transaction that may still be undone) the statistics this text's save left stored are known as
    // stored from now on; otherwise they are known again only after the next read.
    void EndStatsSave(bool durable);

    float MaxScore() const { return GetMaxScore(); }
    float MeanFacility() { return GetMeanFacility(); }
    float MeanPointBiserial() const { return GetMeanPointBiserial(); }
    float MeanDiscrimination() const { return GetMeanDiscrimination(); }
    int ItemCount() const { return fItemsRead; }
    int SelectedCount() const { return fSelectedCount; }
    void SetSelectedCount(int v) { fSelectedCount = v; }
    int AvailableCount() const { return GetAvailableCount(); }
    bool MostRecentOnly() const { return fMostRecentOnly; }
    void SetMostRecentOnly(bool v) { fMostRecentOnly = v; }
    const QString &StatsSubjectSearch() const { return fStatsSubjectSearch; }
    void SetStatsSubjectSearch(const QString &v) { fStatsSubjectSearch = v; }
    const QString &StatsFilterSearch() const { return fStatsFilterSearch; }
    void SetStatsFilterSearch(const QString &v) { fStatsFilterSearch = v; }

    // Whether the options are areas on the question picture, the question or the text being marked for them; only
    // a style whose options can be areas says so.
    virtual bool OptionsAreHotspots(bool /*questionMarked*/) const { return false; }
    // Hands the text to the visitor's case of its style (model/StyleVisitor.h).
    virtual void Accept(TStyleTextVisitor<false> &visitor) = 0;
    virtual void Accept(TStyleTextVisitor<true> &visitor) const = 0;

protected:
    // The entries the means are formed over: from the first (or only the last with MostRecentOnly), matching the
    // subject and filter searches.
    std::vector<TQnStats *> SelectedStats() const;

    // The rows of a dependent table that belong to this text: the connection they are on (empty for the main
    // one) and the condition with its values.
    struct TRowScope {
        QString ConnectionName;
        QString Where;
        QList<QPair<QString, QVariant>> Params;
    };
    // The question's batch of the version's rows when it reads this scope, else nullptr.
    TStatsRowsBatch *SharedVersionRows(const TRowScope &scope) const;
    // This text's rows of a table on the main connection, in the order given: taken from the question's batch of
    // the version's rows when it has one, else read now.
    void SelectTextRows(TRecordset &into, const QString &table, const QString &order) const;
    // This text's rows: number, version, language and bank.
    TRowScope TextRows(const QString &connectionName = QString()) const;
    // The rows every text of the version shares: number, version and bank.
    TRowScope VersionRows(const QString &connectionName = QString()) const;
    // Deletes the rows in scope from each table, in the order given.
    static void ClearRows(const QStringList &tables, const TRowScope &scope);
    // Appends one row per item, keyed to this text and numbered from 0 in list order, to a table whose rows in
    // scope were deleted. The categories and keywords of the item numbers written are replaced, their old rows
    // deleted here unless listsCleared says the caller did (with ItemListDeletes).
    void AppendItemRows(const QString &table, const TRowScope &scope, bool listsCleared = false);
    // Appends one row per statistics record, keyed to this text's version, to a table whose rows in scope were
    // deleted; the records' own rows below go to the tables of clearedBelow without a delete of their own, their
    // rows in scope being gone already.
    void AppendStatsRows(const QString &table, const TRowScope &scope, const QStringList &clearedBelow = {});
    // Whether every item keeps categories and keywords (and there is one).
    bool ItemsHaveLists() const;
    // The deletes of the categories and keywords of the item numbers the items take, with their values.
    QList<QPair<QString, QString>> ItemListDeletes(QList<QPair<QString, QVariant>> &params) const;
    // The frame of every style's load: the protocol columns, then the style's stages (given the level as the
    // unsigned 16-bit number the level tables use). LoadedLevel becomes the level only when every stage read,
    // and -1 otherwise; an exception fails the load.
    bool LoadText(TRecordset *table, const QString &bankName, int level, const std::function<bool(unsigned)> &stages);
    // The columns a style keeps in its own table beside the protocol columns; none by default.
    // Assign copies them from a text of the same class and Compare compares them.
    virtual void StyleColumns(TStyleColumns &) {}
    void TakeStyleColumns(TColumnValues &values) const;
    // Reads StyleColumns from the table's row for this text: the version's row of the lowest language when the
    // languages share them, else the text's own row. The values stay as they are when there is no row.
    void ReadStyleColumns(const QString &table, bool sharedByLanguages);
    // Replaces fItems by the text's rows of table in item number order. With countOnly only ItemsRead counts
    // them; otherwise each row gives a NewItem() with the bank name, read from its row when readRows.
    bool LoadTextItems(const QString &table, bool countOnly, bool readRows, const QString &bankName);
    // The frame of every style's save: refuses a partly loaded text, then writes the protocol columns and
    // StyleColumns. False when there is nothing to save into.
    bool SaveText(TRecordset *table, const QString &bankName);
    // Replaces the version's statistics: clears recordTable and the tables below it and appends fStats. The
    // records carry no language and every text holds the same ones, so only the first text writes them and a
    // stale copy in another language can never overwrite what was edited in the first.
    void ReplaceStatsRows(const QString &recordTable, const QStringList &belowTables,
                          const QString &connectionName = QString());
    // ReplaceItemRows and then ReplaceStatsRows on the main connection (no statistics without recordTable), with
    // every delete of both before the first new row.
    void ReplaceItemAndStatsRows(const QString &itemTable, const QString &recordTable, const QStringList &belowTables);
    // Replaces fStats by the records stored in scope, in stored order; false when one does not load. A full read
    // (llAll) goes through LoadFromFile, which some records extend.
    bool LoadStatsRows(const QString &table, const TRowScope &scope,
                       const std::function<std::unique_ptr<TQnStats>(TRecordset *)> &make, int level = llAll);

    bool fMostRecentOnly = false;
    std::int32_t fSelectedCount = 0;
    std::int32_t fAvailableCount = 0;
    QString fStatsSubjectSearch;
    QString fStatsFilterSearch;

private:
    // The version's statistics as stored: the key, an image of every record with the rows below it, and how many
    // rows that is.
    struct TStatsImage {
        QString Bank;
        std::int32_t Number = 0;
        std::int32_t Version = 0;
        int Rows = 0;
        QByteArray Columns;
        bool operator==(const TStatsImage &) const = default;
    };
    TStatsImage StatsImage() const;
    // Whether this save must write the version's statistics to the tables (the record table and those below it). They
    // are left alone when they are exactly what this text read or last saved, under the same key, and the stored rows
    // are all still there: a save of an edited question then leaves statistics written since by an analysis or another
    // user as they are, instead of putting back its own copy of the old ones; what is stored is then noted for
    // EndStatsSave.
    bool StatsNeedWriting(const QStringList &tables, const TRowScope &scope);
    // Notes what the save wrote, for EndStatsSave.
    void NoteStatsSaved();

    // Known after a full read of rows stored as a save writes them, and after a durable save; unknown from the start
    // of a save until the save is known to be durable.
    std::optional<TStatsImage> fStoredStats;
    // What the save under way leaves stored, once it is committed.
    std::optional<TStatsImage> fSavedStats;
};

// A style-less text for the numbering and statistics operations.
class TGenericBaseQuestion : public TBaseQuestion
{
public:
    using TBaseQuestion::TBaseQuestion;

    // --- the question editor ---
    void LoadEditorValues(TEditorPart, TEditorValues &, const TEditorContext &) override {}
    void StoreEditorValues(TEditorPart, const TEditorValues &, const TEditorContext &) override {}
    int EditorAnswer() const override { return 0; }
    void SetEditorAnswer(int) override {}
    std::optional<QByteArray> EditorNewItemText(int) const override { return std::nullopt; }
    void GetDefaultScores(const TQuestionBankDefaults &) override {}
    void SetDefaultScores(const TQuestionBankDefaults &) override {}
    // Without a style there is no style behaviour to run.
    void Accept(TStyleTextVisitor<false> &) override {}
    void Accept(TStyleTextVisitor<true> &) const override {}
};

// The number in a number style with its separator; an opening bracket at the start of the separator goes in
// front of the number, the rest after it.
QString FormatItemNumber(TNumberStyle style, int number, const QString &separator);
