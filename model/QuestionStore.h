#pragma once
// Reads and writes the current version of a bank's questions on the main connection. Every write reads the
// question's row again at that moment rather than trusting a table a window holds; the question never keeps a
// table of the store's after a call returns. A question read from its row names the change count it read, so a
// row someone else saved since is never replaced: the save raises EChangedByOther (data/RowVersion.h) with who
// saved it and when. The question's own save runs in one transaction: a write that fails, or is refused so,
// leaves the stored rows as they were, its style tables' rows included.
#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "util/TLHVDefs.h"

#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TBankRowsBatch;
class QSqlDatabase;
class QSqlQuery;
class TBaseQuestion;
class TQuestion;

// One read of answer keys: the questions of the styles that read their own keys, made from their header rows,
// for each style's reader (TQuestionStyleTraits::ReadAnswerKeys) to fill.
class TAnswerKeyRead
{
public:
    TAnswerKeyRead(QSqlDatabase &db, const QString &numbered, const TSqlParams &params,
                   std::map<int, std::shared_ptr<TQuestion>> &loaded);
    // Runs the statement on the asked questions: :b is the bank, %1 the list of their numbers.
    QSqlQuery Select(const QString &sqlWithNumbers) const;
    // Adds the texts of the style's questions from the table in the order of their language, each given the
    // answer column (value 3; "NULL" for none) to take.
    void Texts(const QString &table, const QString &answer, TQuestionStyle style,
               const std::function<void(TQuestion &, TBaseQuestion &, const QSqlQuery &)> &take) const;
    // The question of the style under the number; nullptr when it is not one being read.
    TQuestion *Question(int number, TQuestionStyle style) const;

private:
    QSqlDatabase &fDb;
    QString fNumbered;
    TSqlParams fParams;
    std::map<int, std::shared_ptr<TQuestion>> &fLoaded;
};

// How a write treats a row that is, or is not, there.
enum class TRowWrite {
    EditOrAdd, // replaces the row, or adds it when there is none
    Add,       // always adds; a number taken meanwhile gives the question the bank's next free one
    AddOnly,   // adds, but writes nothing when the row is already there
    EditOnly,  // replaces the row, but writes nothing when there is none
};

class TQuestionStore
{
public:
    // The row of the current version (-1) of the bank's question, read now and ready to be edited or added to.
    static std::unique_ptr<TRecordset> Row(const QString &bank, int number);
    // Reads the question at the level; false when there is no such row or the read failed.
    static bool Load(TQuestion &question, const QString &bank, int number, int level, int version = -1);
    // Reads the current versions of these questions of the bank at the level, their rows and those of their texts
    // one statement per table for all of them instead of one each; gives the questions that are there and loaded,
    // by number.
    static std::map<int, std::shared_ptr<TQuestion>> LoadCurrent(const QString &bank, const QList<int> &numbers,
                                                                 int level);
    // Reads each of these questions in place at the level, under the bank, number and version it holds, those of
    // one bank and version one statement per table for all of them; gives how many were there and loaded. A
    // question that is not there is left as it was.
    static int LoadEach(const std::vector<TQuestion *> &questions, int level);
    // The answer keys of the current versions of these questions of the bank, by number: a style that reads its
    // own keys is read from its key columns alone, any other is loaded at llAnswerKeys.
    static std::map<int, std::shared_ptr<TQuestion>> LoadAnswerKeys(const QString &bank, const QList<int> &numbers);
    // Writes the question at the level under its bank and number as the mode says; false when the mode wrote
    // nothing. A failed write throws, with nothing of it stored; EChangedByOther when the row was saved by someone
    // else since the question read it.
    static bool Save(TQuestion &question, int level, TRowWrite mode = TRowWrite::EditOrAdd);
    // Keeps the question as a new one of its bank under the bank's next free number, its links and texts with it:
    // what a user whose save someone else's overtook may choose in place of reloading.
    static void SaveAsNew(TQuestion &question);
    // Sets a deleted question active again in its stored row; false when it was not deleted or is not there.
    static bool Undelete(TQuestion &question);
    // Removes the header row that a new question wrote before its editor opened, as long as it is still new
    // (the editor was cancelled); a row that has been saved since stays.
    static void RemoveUnsaved(const QString &bank, int number);
    // Removes the header rows of new questions of the bank whose editor is gone without a save or a cancel (the
    // program ended while it was open): new rows whose edit lock nobody holds. Gives how many went.
    static int RemoveAbandoned(const QString &bank);
};

// The current versions of many questions, of one bank or several, for a walk that loads them one after another
// (the print of an examination version): the first load of a bank's question reads the rows of all of that
// bank's questions named, one statement per table, and every later load takes its rows from them, as a load
// of its own would read them.
class TQuestionSets
{
public:
    explicit TQuestionSets(int level);
    ~TQuestionSets();
    TQuestionSets(const TQuestionSets &) = delete;
    TQuestionSets &operator=(const TQuestionSets &) = delete;

    void Add(const QString &bank, int number);
    // Loads the question's current version from the sets; false when they do not hold it (not named, another
    // level, or not stored), for the caller to read it on its own.
    bool Load(TQuestion &question, const QString &bank, int number, int level);

private:
    struct TBankSet;
    int fLevel;
    std::map<QString, std::unique_ptr<TBankSet>> fBanks;
};
