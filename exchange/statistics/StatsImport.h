#pragma once
// The import of a statistics file into an examination held in the database, or into the examinations of a
// manifest: the file is checked whole, its examination record compared with the target, its questions matched
// with the examination's, and the statistics of every matched question stored with its bank question. Nothing
// is written before the user has seen the differences, and everything one file brings is written in one
// transaction, after every prompt: a failure on the way leaves the bank as it was.
#include "exchange/statistics/StatsFile.h"
#include "model/Prompts.h"
#include "model/SittingStats.h"
#include "util/TLHVDefs.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QIODevice;
class TCustomBank;
class TExam;

// One question as the file describes it (import map) or as the examination holds it (examination map).
struct TQuestionMap {
    int fExamNo = 0;
    int fExamQnNo = 0;
    QString fBankName;
    QString fFullName;
    int fBankQnNo = 0;
    int fBankItemNo = 0;
    int fVersion = 0;
    TQuestionStyle fStyle = qsNone;
    TNumberStyle fNumberStyle = nsNone;
    QString fAnswer;
    bool fOnFile = false;
    bool fTestQn = false;
    int fItems = 0;
    int fSetItems = 0;
    // The examination map an import map was matched with; -1 while it has none.
    int fListPos = -1;
    bool fHandled = false;
};

// What the file is compared with: an examination, or a manifest standing for its examinations.
struct TStatsTarget {
    bool Manifest = false;
    int Number = 0;
    QString Name;
    TDateTime Date = 0;
    int Questions = 0;
    int TestQuestions = 0;
    int RestStations = 0;
    // The examinations whose questions the file holds, in order.
    std::vector<int> ExamNos;
};
TStatsTarget ExamStatsTarget(TExam &exam);

// Why an examination map and its import map differ.
enum TMapDifference { mdNone = 0, mdNotOnFile = 1, mdBankName = 3, mdBankNumber = 4, mdStyle = 5, mdAnswer = 6 };

// One pair of the matching: an examination map with the j-th import map it took, or with none.
struct TMapPair {
    int Exam = -1;
    int Import = -1;
    int Index = 0;
    QString Expected;
    int Difference = mdNone;
};

// What an import did, for the status and the closing message.
struct TStatsImportOutcome {
    int Saved = 0;
    QStringList NotFound;      // bank questions that are not in their bank
    QStringList Locked;        // bank questions another user holds, with the holder
    QStringList Declined;      // kept as they were when asked to overwrite
    QStringList StyleMismatch; // questions whose style does not fit the file's
    QStringList Unmatched;     // questions of the file no examination question took
    bool Skipped() const
    {
        return !NotFound.isEmpty() || !Locked.isEmpty() || !StyleMismatch.isEmpty() || !Unmatched.isEmpty();
    }
    // "Import Complete" only when every question of the file was stored or kept at the user's word.
    QString StatusText() const;
    // The questions that were passed over, one line each; empty when there were none.
    QString Report() const;
};

class TLock;
class TLocks;
class TSittingStats;
class TQnStats;
class TQuestion;

// Collects the statistics to store, one bank question at a time, and writes them all in one transaction: a
// question whose statistics of the same sitting are stored already is asked about first (an answer "to all"
// holds for the whole run), and one that another user holds is passed over. The prompts are told the status of
// the run as progress texts, and asked the overwrite question with "to all" answers.
class TStatsWriter
{
public:
    TStatsWriter(IPrompts &prompts, const QString &userName);
    ~TStatsWriter();
    TStatsWriter(const TStatsWriter &) = delete;
    TStatsWriter &operator=(const TStatsWriter &) = delete;

    // The question is loaded with its texts (its statistics need not be: the records stored of the sitting are read
    // for all questions at once). False when it is passed over (declined); one that another user holds is passed
    // over when the writing takes the locks.
    bool Add(std::shared_ptr<TQuestion> question, std::unique_ptr<TQnStats> stats, TStatsImportOutcome &outcome);
    // Reads the records stored of the sittings of these statistics for their questions, a statement per sitting
    // and bank of the statistics tables of the questions' styles alone, before they are added one by one.
    void ReadStored(const std::vector<std::pair<const TQuestion *, const TQnStats *>> &planned);
    // Whether the user kept this bank question's statistics as they were earlier in the run.
    bool Declined(const QString &bankName, int number) const;
    // Takes the locks, writes everything and gives the locks back in one transaction and, after the commit, the
    // audit lines with the bank question's number, bank label, bank name, examination label and test number as
    // the five values of auditFormat (the examination label and the test number only where it takes them). A
    // failure raises with nothing written; the locks go in either case.
    void Write(TStatsImportOutcome &outcome, const QString &auditFormat, bool auditExamNo);

private:
    struct TPlanned;
    // Takes the planned questions' locks, all at once, in the caller's transaction, and leaves out of the plan
    // those another user holds.
    void TakeLocks(TStatsImportOutcome &outcome);
    // Makes the planned questions' locks, one per question, in the order of their keys.
    void PlanLocks();
    // Dates the planned questions and sets their status, and makes the import's change note that their rows
    // take as they are written; the records to write, in the order of the plan.
    std::vector<std::pair<TQuestion *, TQnStats *>> NoteChanges(TSittingStats::TRowNote &note);
    // Writes the plan in the caller's transaction, the rows other imports share last; false, with the transaction
    // to be undone, when a lock was refused or a question's row is gone.
    bool WriteSharedLast();
    IPrompts &fPrompts;
    std::unique_ptr<TLocks> fLocks;
    std::vector<TPlanned> fPlan;
    std::unique_ptr<TSittingStats> fStored;
    QStringList fDeclined;
    TToAllAnswer fOverwrite;
};

class TExamStatsImport
{
public:
    TExamStatsImport(QIODevice &file, TStatsTarget target);
    ~TExamStatsImport();
    TExamStatsImport(const TExamStatsImport &) = delete;
    TExamStatsImport &operator=(const TExamStatsImport &) = delete;

    // Reads every section of the file: a file that does not hold together raises EStatsReadError, one of
    // another kind or version EImportError.
    void CheckFile();
    // Reads the first section's header and examination record; true when the record agrees with the target.
    bool ReadImportExam();
    const TTLHVExportExam &ExamRecord() const { return fExamRecord; }
    const TStatsTarget &Target() const { return fTarget; }
    // The target's question count less its rest stations, and its test questions: what the differences dialog
    // shows.
    int TargetQuestionCount() const { return fTarget.Questions - fTarget.RestStations; }

    void ReadImportQuestions();
    // Looks the import maps' bank questions up, builds the examination maps and matches the two; true when
    // every pair agrees and no import map is left over.
    bool CheckImportQuestions();
    // The pairs of the matching, as the report prints them.
    std::vector<TMapPair> MatchPairs();

    // Stores the statistics of every section (Check... first). userName takes the questions' locks. The prompts
    // are told the status as progress texts and, once per question, a warning where its style does not fit the
    // file's.
    TStatsImportOutcome Import(IPrompts &prompts, const QString &userName);

    std::vector<TQuestionMap> &ImportMaps() { return fImport; }
    std::vector<TQuestionMap> &ExamMaps() { return fExam; }
    void ClearImportMatches();

private:
    bool CheckQuestionsAgainstBanks();
    void BuildExamQuestionMaps(int examNo);
    // Whether the blocks' examination question numbers say which examination question each belongs to.
    bool FileNumbersExamQuestions() const;
    bool FindImportMatches(const TQuestionMap &exam, const QHash<QString, std::vector<int>> &byQuestion, bool byNumber,
                           std::vector<int> &matches);
    void ImportSection(qint64 start, IPrompts &prompts, TStatsWriter &writer, TStatsImportOutcome &outcome);

    QIODevice &fFile;
    TStatsTarget fTarget;
    TStatsFileReader fReader;
    TTLHVExportExam fExamRecord;
    std::vector<TQuestionMap> fImport;
    std::vector<TQuestionMap> fExam;
    std::vector<qint64> fSections;
    // The bank of that name, read at its first question.
    TCustomBank *Bank(const QString &name);
    std::map<QString, std::unique_ptr<TCustomBank>> fBanks;
    // The bank questions of the examination maps, each loaded once, by bank and number.
    std::map<QString, std::shared_ptr<TQuestion>> fBankQuestions;
};

// The current versions of these questions of the bank with what the matching and the writing of their statistics
// take of them (the question's key and style, and each text with its numbering and answer key), by number: what
// FillMapFromQuestion makes of each is what it makes of the question loaded at llAnswerKeys. The single correct
// answer and multiple true/false questions are read in a few small statements for all of them, without their
// options' rows; the others are loaded at llAnswerKeys. They are for the import alone, which writes only their
// statistics and the columns of their rows the statistics change: no question of them is to be saved whole.
std::map<int, std::shared_ptr<TQuestion>> LoadAnswerKeys(const QString &bank, const QList<int> &numbers);

// Sets the version, numbering, answer and item counts of an examination map from its bank question; false for a
// station that gives no statistics (header, preparation, rest).
bool FillMapFromQuestion(TQuestionMap &map, const TQuestion &question, const std::vector<int> &chosenItems,
                         TQuestionStyle examStyle);

class TExamQn;
// What a check of the file's questions against their banks says when it could not read them: that they could not be
// checked, and why (a lost connection named as such), never that they are not in their bank.
QString QuestionsNotCheckedText(const QString &reason);
// Loads the bank question of an examination question at the level given for the import: false when it is not in
// its bank. A look-up that could not read raises EDatabaseError with QuestionsNotCheckedText.
bool LookUpBankQuestion(TExamQn &source, TQuestion *question, int level);

// The difference of a pair: examination map e, import map m, the answer expected of m.
int MapDifference(const TQuestionMap &e, const TQuestionMap &m, const QString &expected);
