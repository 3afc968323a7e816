#pragma once
// One question placed in one version of an examination: a row of table examqn naming the bank question it comes
// from, with the items chosen for it (rows of examitem of the same version). An extended-matching question is
// placed as one row per chosen item at consecutive positions; a multiple true/false question is one row plus one
// item row per chosen item. The row's examqnno keys its version and position (data/ExamKey.h).
#include "model/exam/ExamItem.h"
#include "util/StringList.h"
#include "util/SysUtils.h"
#include "util/TLHVDefs.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QSqlDatabase;

class TCustomBank;
class TField;
class TExam;
class TQnStats;
class TQTIStringList;
class TQuestion;
class TQuestionSets;
class TRecordset;
struct TReportOptions;

enum TExamQnOption : unsigned { eqoSubtests = 1, eqoItems = 2 };
using TExamQnOptions = unsigned;

using TExamItemList = std::vector<std::unique_ptr<TExamItem>>;

class TExamQn
{
public:
    explicit TExamQn(TRecordset *examQnTable = nullptr);
    ~TExamQn();
    TExamQn(const TExamQn &) = delete;
    TExamQn &operator=(const TExamQn &) = delete;

    // Copies the other question and its chosen items; only when bound to a table. The position is not used.
    void Assign(int position, const TExamQn *other);
    // Fills the question from a bank question: its key, style, title and synopsis, its sub-tests, and the chosen
    // items of the current language's text (the selected ones; for extended matching all when none is selected).
    void AssignBankQn(int position, const QString &bankName, TQuestion *question);
    void AssignSubTests(TQuestion *question);
    bool Compare(const TExamQn *other) const;

    // A number below a version block (ExamKey::Block) with a version of 0 or more is a position of that version; a
    // larger one is the stored number itself. False without a table or for number 0.
    bool FindExamQn(int examNo, int number, int version);
    bool FindBankQn(const QString &bankName, int bankQnNo);
    // Reads the current row of the table; with eqoItems also the item rows of the row's own version. False
    // without a table, or for a row whose number lies outside its version's block.
    bool LoadFromFile(TExamQnOptions options = 0);
    // The item numbers of every question of a version of the examination, by the stored number of the question's
    // row, in one statement: what LoadFromFile with eqoItems reads of each.
    static QHash<int, std::vector<int>> ReadItemNumbers(const QSqlDatabase &db, int examNo, int version);
    // Makes the question's items those of its row among them (none when it has none).
    void TakeItemNumbers(const QHash<int, std::vector<int>> &itemsOf);
    // Writes the question into the table (the caller has put it into append or edit state), with its item
    // rows, in one transaction; raises EExamError for a position outside 1 to 9999 before anything is written.
    void SaveToFile();

    // The referenced bank question loaded to the level; at levels 6 and 999 its unset scores take the bank's
    // defaults. False when the bank or the question is gone.
    bool GetPartialQn(TQuestion *question, int level);
    bool GetFullQn(TQuestion *question);
    // The sets the bank questions are read from when they hold them (a walk through a version's questions), or
    // nullptr; they outlive their use here.
    void SetQuestionSets(TQuestionSets *sets) { fSets = sets; }
    // The question's items (one per stem of an extended-matching question) in the web delivery product's QTI
    // file, its feedback into the feedback list; pictures go beside the options' file and are added to files.
    // The bank question is loaded unless given loaded. Styles without a choice of answers write nothing.
    void PrintToExport(TQTIStringList &out, TQTIStringList &feedback, QStringList *files, const TReportOptions &options,
                       TQuestion *loaded = nullptr);
    // Writes the whole question back into its bank; nothing when the bank is gone.
    void SaveFullQn(TQuestion *question);
    // Stores the statistics of one examination use with the bank question; nothing when the bank is gone.
    void SaveLatestStats(TQuestion *question, TQnStats *stats);
    bool FindQnInBank();
    int GetItemCount();
    // What a light load (llExamination) of a bank question gives: its number of items in the program's language,
    // and a station's style; 0 and ossNone without a question.
    static int ItemCountOf(const TQuestion *question);
    static TOSCEStnStyle StnStyleOf(const TQuestion *question);
    float MaxScore();
    TOSCEStnStyle OSCEStnStyle();
    // The run of consecutive rows of the table around the current row that name the same bank question.
    void GetFirstAndLast();

    // The bank of the question, loaded when the bank named differs from the one held; nullptr when it is gone.
    TCustomBank *CurrentBank();
    // A bank lent by the caller (a list reuses one for all its questions); nullptr makes the question use its own.
    void SetCurrentBank(TCustomBank *bank) { fCurrentBank = bank; }

    TRecordset *ExamQnTable() const { return fTable; }
    void SetExamQnTable(TRecordset *table) { fTable = table; }
    TExam *CurrentExam() const { return fCurrentExam; }
    void SetCurrentExam(TExam *exam);

    int ExamNo() const { return fExamNo; }
    void SetExamNo(int v) { fExamNo = v; }
    int ExamQnNo() const { return fExamQnNo; }
    void SetExamQnNo(int v) { fExamQnNo = v; }
    int Version() const { return fVersion; }
    void SetVersion(int v) { fVersion = v; }
    int StoredNumber() const { return TExamItem::StoredNumber(fVersion, fExamQnNo); }
    const QString &BankName() const { return fBankName; }
    void SetBankName(const QString &v) { fBankName = v; }
    int BankQnNo() const { return fBankQnNo; }
    void SetBankQnNo(int v) { fBankQnNo = v; }
    int BankItemNo() const { return fBankItemNo; }
    void SetBankItemNo(int v) { fBankItemNo = v; }
    TQuestionStyle Style() const { return fStyle; }
    void SetStyle(TQuestionStyle v) { fStyle = v; }
    const QString &Title() const { return fTitle; }
    void SetTitle(const QString &v) { fTitle = LeftWhole(v, 100); }
    const QString &Synopsis() const { return fSynopsis; }
    void SetSynopsis(const QString &v) { fSynopsis = v; }
    bool TestQn() const { return fTestQn; }
    void SetTestQn(bool v) { fTestQn = v; }
    bool InSubTest() const { return fInSubTest; }
    // The row's change count as it was read (-1: not read); an edit of the row names it.
    qint64 RowVersion() const { return fRowVersion; }
    void SetInSubTest(bool v) { fInSubTest = v; }
    TStringList &SubTests() { return fSubTests; }
    const TStringList &SubTests() const { return fSubTests; }
    QString SubTest() const { return fSubTests.IsEmpty() ? QString() : fSubTests[0]; }
    void SetSubTest(const QString &v);
    TExamItemList &ExamItems() { return fExamItems; }
    const TExamItemList &ExamItems() const { return fExamItems; }
    int ExamItemCount() const { return int(fExamItems.size()); }
    TStringList &ItemList() { return fItemList; }
    // Of a run of rows that place the stems of one extended-matching question: each row's own title, by the stem's
    // item number as the bank numbers its items (the row's bankitemno less one).
    QHash<int, QString> &StemTitles() { return fStemTitles; }
    const QHash<int, QString> &StemTitles() const { return fStemTitles; }
    int FirstExamQnNo() const { return fFirstExamQnNo; }
    int LastExamQnNo() const { return fLastExamQnNo; }
    int NoOfItems() const { return fNoOfItems; }

private:
    friend class TExamQnList;
    // The columns of an examqn row, looked up once for all the rows a list reads.
    struct TColumns {
        const TField *ExamNo, *ExamQnNo, *Version, *BankName, *BankQnNo, *BankItemNo, *Style, *Title, *Synopsis,
            *TestQn, *InSubTest, *RowVersion;
        explicit TColumns(const TRecordset &table);
    };
    bool LoadColumns(const TColumns &columns, TExamQnOptions options);
    // Writes one examqn row at a position with the bank item number and title given, and posts it.
    void WriteRow(int position, int bankItemNo, const QString &title);
    void ReplaceItemRows();
    // The bank question at the light examination level, read once per question object.
    TQuestion *LightQuestion();

    TRecordset *fTable = nullptr;
    TExam *fCurrentExam = nullptr;
    TCustomBank *fCurrentBank = nullptr;
    std::unique_ptr<TCustomBank> fOwnBank;
    std::unique_ptr<TQuestion> fLightQuestion;
    TQuestionSets *fSets = nullptr;
    std::int32_t fExamNo = 0;
    std::int32_t fExamQnNo = 0;
    std::int32_t fVersion = -1;
    QString fBankName;
    std::int32_t fBankQnNo = 0;
    std::int32_t fBankItemNo = 0;
    TQuestionStyle fStyle = qsNone;
    QString fTitle;
    QString fSynopsis;
    bool fTestQn = false;
    bool fInSubTest = false;
    qint64 fRowVersion = -1;
    TStringList fSubTests;
    TExamItemList fExamItems;
    TStringList fItemList;
    QHash<int, QString> fStemTitles;
    std::int32_t fFirstExamQnNo = 0;
    std::int32_t fLastExamQnNo = 0;
    std::int32_t fNoOfItems = 0;
};

// Flags of examination rows: true when the stored text begins with T, t, Y or y.
bool ExamFlag(const QString &stored);

// The bank's question row of a number, positioned and ready to be put into edit state.
std::unique_ptr<TRecordset> BankQuestionRow(const QString &bankName, int number);
