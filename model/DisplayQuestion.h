#pragma once
// The question lists behind every question grid: a display question is a TQuestion that holds only its header
// row plus what its list asked for (bank label, categories, keywords, links, objectives, style details, last and
// mean statistics), and the list fills all of its questions with one query, whatever their number.
#include "model/Question.h"
#include "util/StringList.h"
#include "util/TypedStringList.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class TCategory;
class TCourse;
struct TListColumn;
struct TListColumnValue;
class TRecordset;
struct TPendingDisplayQuestion;
class TDisplayQuestionList;

enum TDisplayQuestionOption : int {
    dqoDetails,
    dqoFeedback,
    dqoCategories,
    dqoCategorySelectedItems,
    dqoKeywords,
    dqoKeywordSelectedItems,
    dqoStats,
    dqoLastStats,
    dqoAnyStatus,
    dqoNoSubcategories,
    dqoItems,
    dqoItemStats,
    dqoLinked,
    dqoRelated,
    dqoObjectives,
    dqoSkipNullStats,
    dqoBank
};

// A set of TDisplayQuestionOption: bit n is member n.
class TDisplayQuestionOptions
{
public:
    constexpr TDisplayQuestionOptions() = default;
    constexpr TDisplayQuestionOptions(std::initializer_list<TDisplayQuestionOption> members)
    {
        for (TDisplayQuestionOption m : members)
            Include(m);
    }
    static constexpr TDisplayQuestionOptions FromBits(std::uint32_t bits)
    {
        TDisplayQuestionOptions o;
        o.fBits = bits & AllBits;
        return o;
    }
    constexpr std::uint32_t Bits() const { return fBits; }
    constexpr bool Contains(TDisplayQuestionOption m) const { return (fBits & Bit(m)) != 0; }
    constexpr void Include(TDisplayQuestionOption m) { fBits |= Bit(m); }
    constexpr void Exclude(TDisplayQuestionOption m) { fBits &= ~Bit(m); }
    constexpr bool IsEmpty() const { return fBits == 0; }
    // True when every member of this set is also in other.
    constexpr bool IsSubsetOf(TDisplayQuestionOptions other) const { return (fBits & ~other.fBits) == 0; }
    constexpr TDisplayQuestionOptions operator|(TDisplayQuestionOptions other) const
    {
        return FromBits(fBits | other.fBits);
    }
    constexpr bool operator==(const TDisplayQuestionOptions &) const = default;

private:
    static constexpr std::uint32_t AllBits = (1u << (dqoBank + 1)) - 1;
    static constexpr std::uint32_t Bit(TDisplayQuestionOption m) { return 1u << unsigned(m); }
    std::uint32_t fBits = 0;
};

// The statistics filter of a list; NaN in a bound means there is no such bound.
struct TDisplayQuestionFilter {
    QString Keyword;
    QString Categories;
    bool Last = false;
    float MinBiserial = NAN, MaxBiserial = NAN;
    float MinFacility = NAN, MaxFacility = NAN;
    float MinDiscrimination = NAN, MaxDiscrimination = NAN;
    bool CheckQuestion = false;
    bool CheckItems = true;
    QString Subject;
    QString Filter;
};
void ClearDisplayQuestionFilter(TDisplayQuestionFilter &filter);

// What a fill is restricted to. Callers describe the questions they want; the list turns this into SQL with
// every value bound, so no text of theirs ever becomes part of a statement. Empty parts restrict nothing.
struct TDisplayQuestionCondition {
    QList<int> Numbers;
    // Some keyword row of the question contains this text (wildcards in it match literally).
    QString Keyword;
    // Some category link of the question names one of these numbers.
    QList<int> Categories;
    // A list of numbers or categories was given that names none: no question matches, rather than every one.
    bool MatchesNone = false;
    // The style each of Numbers is expected to have (the caller holds rows that name them): a list of one bank
    // then reads the details of each style's questions beside the question rows instead of after them. Rows of a
    // question whose style turns out otherwise are read again. Picks no question itself.
    std::map<int, TQuestionStyle> ExpectedStyles = {};
    bool IsEmpty() const { return Numbers.isEmpty() && Keyword.isEmpty() && Categories.isEmpty() && !MatchesNone; }
    bool operator==(const TDisplayQuestionCondition &) const = default;
};

enum TDisplayStatsItemType : int {
    dsiFacility,
    dsiBiserial,
    dsiDiscrimination,
    dsiPassMark,
    dsiCCTScore,
    dsiEbelScore
};
inline constexpr int DisplayStatsItemTypeCount = dsiEbelScore + 1;

class TDisplayStatsItem
{
public:
    explicit TDisplayStatsItem(int itemNo = -1) : fItemNo(itemNo) { Clear(); }
    void Clear();

    float Stats(TDisplayStatsItemType kind) const { return fStats[std::size_t(kind)]; }
    float GetStats(TDisplayStatsItemType kind) const { return Stats(kind); }
    void SetStats(TDisplayStatsItemType kind, float value) { fStats[std::size_t(kind)] = value; }
    float Facility() const { return Stats(dsiFacility); }
    float Biserial() const { return Stats(dsiBiserial); }
    float Discrimination() const { return Stats(dsiDiscrimination); }
    float PassMark() const { return Stats(dsiPassMark); }
    float CCTScore() const { return Stats(dsiCCTScore); }
    float EbelScore() const { return Stats(dsiEbelScore); }
    // -1 stands for the question as a whole.
    int ItemNo() const { return fItemNo; }

private:
    std::array<float, DisplayStatsItemTypeCount> fStats;
    int fItemNo;
};

class TDisplayStatsItems
{
public:
    int Count() const { return int(fItems.size()); }
    bool IsEmpty() const { return fItems.empty(); }
    TDisplayStatsItem *Items(int index) const { return fItems.at(std::size_t(index)).get(); }
    void Clear() { fItems.clear(); }
    TDisplayStatsItem *Add(std::unique_ptr<TDisplayStatsItem> item);
    // The first entry with that item number; nullptr when none.
    TDisplayStatsItem *Find(int itemNo) const;
    TDisplayStatsItem *FindOrCreate(int itemNo);
    // One statistic over the item entries, zero and unset values left out, falling back on the whole-question
    // entry as preferItems says.
    float Mean(TDisplayStatsItemType kind, bool preferItems) const;

private:
    std::vector<std::unique_ptr<TDisplayStatsItem>> fItems;
};

class TDisplayQuestion : public TQuestion
{
public:
    explicit TDisplayQuestion(TDisplayQuestionList *owner = nullptr);
    ~TDisplayQuestion() override;

    void SetDatabaseType(TDatabaseType value) override;
    TStringList &GetSubTestList() override;
    void ClearCategories() override;
    float GetMeanBiserial() override;
    float GetMeanDiscrimination() override;
    float GetMeanFacility() override;
    using TQuestion::PartialLoadFromDatabase;
    bool PartialLoadFromDatabase(const QString &bankName, int number, int level, int version) override;
    // Makes a deleted question active again in the database; the object keeps its status.
    bool Undelete() override;
    void AssignSelection(const TQuestion *other) override;

    // The text of the list column of that field name (any case; model/ListColumnValues.h); empty for a name no
    // column has.
    QString GetColumnText(const QString &columnName);
    // The getters of a column's row; a row given none shows empty texts.
    static const TListColumnValue &ColumnValue(const TListColumn &row);
    // Whether the list counts this question's items as questions (the item count columns show them).
    bool CountsItems() const;
    int GetDisplayItemCount() const;
    void SetDisplayItemCount(int value);
    int DisplayItemCount() const { return GetDisplayItemCount(); }
    int GetCapacity(TQuestionStyle examStyle) const;
    int GetSelected(TQuestionStyle examStyle) const;
    int GetExamCapacity(TQuestionStyle examStyle) const;
    int GetItemCapacity() const;
    int ItemCapacity() const { return GetItemCapacity(); }
    QString GetFeedbackString();
    void SetFeedbackString(const QString &value);
    void SetMeanFacility(float value);
    void SetMeanBiserial(float value);
    void SetMeanDiscrimination(float value);
    QString GetLastFacilityString() const;
    QString GetLastBiserialString() const;
    QString GetLastDiscriminationString() const;
    QString GetLastUsedDateString();
    TDateTime GetLastUsed();
    QString GetTimesUsedString() const;
    bool CheckFilter(const TDisplayQuestionFilter &filter);
    TCategory *FindCategory(int number) const;
    void FilterOmitted();

    QString Name() const { return QString::number(fNumber); }
    const QString &BankLabel() const { return FBankLabel; }
    void SetBankLabel(const QString &v) { FBankLabel = v; }
    const TStringList &DisplayCategories() const { return FDisplayCategories; }
    TStringList &DisplayCategories() { return FDisplayCategories; }
    int DisplayLanguageCount() const { return FDisplayLanguageCount; }
    void SetDisplayLanguageCount(int v) { FDisplayLanguageCount = v; }
    const TStringListOf<TCourse> &DisplayObjectives() const { return FDisplayObjectives; }
    TDisplayStatsItems &DisplayStats() { return FDisplayStats; }
    const TDisplayStatsItems &DisplayStats() const { return FDisplayStats; }
    TDisplayStatsItems &DisplayLastStats() { return FDisplayLastStats; }
    const TDisplayStatsItems &DisplayLastStats() const { return FDisplayLastStats; }
    bool Multiple() const { return FMultiple; }
    void SetMultiple(bool v) { FMultiple = v; }
    TDisplayQuestionList *Questions() const { return FQuestions; }
    void SetQuestions(TDisplayQuestionList *v) { FQuestions = v; }
    int TimesUsedValue() const { return fTimesUsed; }
    float LastFacilityValue() const { return fLastFacility; }

private:
    friend class TDisplayQuestionList;
    friend class TDisplayQuestionReader;

    QString FBankLabel;
    TStringList FDisplayCategories;
    std::int32_t FDisplayLanguageCount = 0;
    // The last node of each objective chain; the nodes themselves belong to the tree below.
    TStringListOf<TCourse> FDisplayObjectives{false};
    TDisplayStatsItems FDisplayStats;
    TDisplayStatsItems FDisplayLastStats;
    QString FFeedbackString;
    bool FFeedbackSet = false;
    // The stored feedback a fill read, not yet turned into FFeedbackString.
    QByteArray FFeedbackRtf;
    std::int32_t FItemCount = 0;
    bool FItemCountSet = false;
    bool FMean = false;
    float FMeanBiserial = NAN, FMeanDiscrimination = NAN, FMeanFacility = NAN;
    bool FMultiple = false;
    TDisplayQuestionList *FQuestions = nullptr;
    // Objective nodes that found no place in the tree; DisplayObjectives may still point at them.
    std::vector<std::unique_ptr<TCourse>> fOwnedObjectives;
};

// A fill keeps each question's rows packed and makes the question the first time Items asks for it, so a list of
// thousands holds little more than what it read until its questions are shown, copied or printed. The keys, the
// banks and the numbers of the entries are known without making them.
class TDisplayQuestionList : public TStringListOf<TDisplayQuestion>
{
public:
    TDisplayQuestionList();
    ~TDisplayQuestionList() override;

    TDisplayQuestion *Items(int index) const override;
    // Whether the entry's question has been made.
    bool IsMade(int index) const;
    // The bank and number of an entry, without making its question.
    QString EntryBank(int index) const;
    int EntryNumber(int index) const;

    // Runs the list query and appends an entry per question row taken, made into a display question when Items
    // first asks for it; the list is not emptied first.
    int Fill(TDisplayQuestionOptions options, const TDisplayQuestionCondition &condition = {});
    // One part of a fill that a window spreads over time: the questions numbered above afterNumber (all when
    // none), at most `limit` question rows (versions included; 0: no limit). lastNumber becomes the number the
    // next part starts after, or -1 when no question is left to read.
    int FillPart(TDisplayQuestionOptions options, const TDisplayQuestionCondition &condition,
                 std::optional<int> afterNumber, int limit, int &lastNumber);
    // What FillByCategory and FillByLists read, without reading it: the list takes their statistics filter,
    // and the condition is for Fill or FillPart.
    TDisplayQuestionCondition PrepareByCategory(TDisplayQuestionOptions options, int category);
    TDisplayQuestionCondition PrepareByLists(TDisplayQuestionOptions options, const TStringList *numbers,
                                             const QString &keyword, const TStringList *categories);
    // Moves every entry of the other list into this one; returns how many.
    int TakeAll(TDisplayQuestionList &from);
    void FillByStats(TDisplayQuestionOptions options, const TDisplayQuestionFilter &filter);
    int FillByCategory(TDisplayQuestionOptions options, int category);
    int FillByLists(TDisplayQuestionOptions options, const TStringList *numbers, const QString &keyword,
                    const TStringList *categories);
    // How many questions a fill must list before it reads their details on several connections at once; on a
    // server, whose reading connections are kept open, a twentieth of that.
    static void SetParallelReadsFrom(std::size_t questions);
    // Replaces the category numbers by those categories and all their active descendants.
    void GetSubcategories(TStringList &categories) const;

    QString Add(std::unique_ptr<TDisplayQuestion> question);
    // The key is ignored: an entry always goes under its question's key.
    int AddObject(const QString &key, std::unique_ptr<TDisplayQuestion> question) override;
    void Delete(int index);
    void Clear();
    static QString Index(const QString &bankName, int number);
    TDisplayQuestion *Find(const QString &bankName, int number) const;
    TDisplayQuestion *Find(const QString &key) const;
    TDisplayQuestion *FindGuess(const QString &text) const;
    TDisplayQuestion *FindNumber(int number) const;
    // Removes the entry without freeing its question.
    std::unique_ptr<TDisplayQuestion> Detach(int index);
    void FilterSelected(bool unselect);
    std::unique_ptr<TStringList> CreateBankList() const;
    QString Progress(int index, const QString &prefix) const;
    void SetDisplayOptions(TDisplayQuestionOptions options);
    TDisplayQuestionOptions DisplayOptions() const { return FDisplayOptions; }

    void BeginUpdate() { ++fUpdateCount; }
    void EndUpdate();
    void Changed();
    // Runs on every change notification outside an update bracket (windows that colour rows by this list's
    // content refresh what they cached).
    std::function<void()> OnChange;

    bool SameBank() const;
    const QString &BankName() const { return FBankName; }
    void SetBankName(const QString &v) { FBankName = v; }
    const TDisplayQuestionCondition &Condition() const { return FCondition; }
    const QSqlDatabase &Connection() const { return FConnection; }
    void SetConnection(const QSqlDatabase &v) { FConnection = v; }
    TQuestionStyle ExamStyle() const { return FExamStyle; }
    void SetExamStyle(TQuestionStyle v) { FExamStyle = v; }
    QObject *Owner() const { return FOwner; }
    void SetOwner(QObject *v) { FOwner = v; }
    TRecordset *QuestionTable() const { return FQuestionTable; }
    void SetQuestionTable(TRecordset *v) { FQuestionTable = v; }
    const TDisplayQuestionFilter &StatsFilter() const { return FStatsFilter; }
    void SetStatsFilter(const TDisplayQuestionFilter &v) { FStatsFilter = v; }

protected:
    void DisposeObject(void *object) override;

private:
    using TStringListOf<TDisplayQuestion>::AddObject;
    TDisplayQuestion *Make(int index, TPendingDisplayQuestion *pending);
    int FillRows(TDisplayQuestionOptions options, const TDisplayQuestionCondition &condition,
                 std::optional<int> afterNumber, int limit, int &lastNumber);

    QString FBankName;
    TDisplayQuestionCondition FCondition;
    QSqlDatabase FConnection;
    TDisplayQuestionOptions FDisplayOptions;
    TQuestionStyle FExamStyle = qsNone;
    QObject *FOwner = nullptr;
    TRecordset *FQuestionTable = nullptr;
    TDisplayQuestionFilter FStatsFilter;
    int fUpdateCount = 0;
};
