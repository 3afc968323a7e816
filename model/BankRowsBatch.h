#pragma once
// The rows of many questions of one bank and version in the style tables, read a table at a time for all of them
// when the first of them asks, and handed to each question's load as its own: loading a few hundred questions
// costs one statement per table rather than one per question and table. The questions' loads find it through the
// version rows they are lent (TStatsRowsBatch::ReadFrom), so every style reads its rows as it always has.
#include "model/LoadLevels.h"

#include <QHash>
#include <QList>
#include <QString>
#include <map>
#include <memory>

class TBankTrees;
class TCustomBank;
class TItemListsBatch;
class TRecordset;

class TBankRowsBatch
{
public:
    // A load at llAnswerKeys reads no rich text or picture: those columns come as NULL.
    TBankRowsBatch(const QString &bank, int version, const QList<int> &numbers, int level = llAll);
    ~TBankRowsBatch();
    TBankRowsBatch(const TBankRowsBatch &) = delete;
    TBankRowsBatch &operator=(const TBankRowsBatch &) = delete;

    // Whether the batch holds the rows of this question (the bank compared without case).
    bool Covers(const QString &bank, int number, int version) const;
    // The question's rows of table that meet condition (a condition over the table's own columns, or empty), in
    // the order given; empty when it has none. Every covered question's rows of the same table, condition and
    // order come from one statement, run at the first call. The recordset is the question's until another
    // question asks for the same rows: the questions are loaded one at a time.
    TRecordset &Rows(const QString &table, const QString &condition, const QString &order, int number);
    // The categories, keywords and links of a covered question and its options, every covered question's read in
    // one statement at the first call.
    TItemListsBatch &Lists(int number);
    // A covered question's own objective rows (course, level, objective number) in stored order, every covered
    // question's read in one statement at the first call.
    struct TObjectiveLink {
        int CourseRef = 0;
        int Level = 0;
        int Objective = 0;
    };
    const QList<TObjectiveLink> &Objectives(int number);
    // The bank's category and objective trees, read once for every question of the batch.
    TBankTrees &Trees();
    // The bank's own row (its settings), read once for every question of the batch; nullptr when it is not there.
    TCustomBank *Bank();

private:
    struct TTableRows;
    QString fBank;
    int fVersion = 0;
    bool fRichTexts = true;
    QList<int> fNumbers;
    QHash<int, bool> fCovered;
    std::map<QString, std::unique_ptr<TTableRows>> fTables;
    std::unique_ptr<TBankTrees> fTrees;
    std::unique_ptr<TCustomBank> fBankRow;
    bool fBankRead = false;
    std::map<int, std::unique_ptr<TItemListsBatch>> fLists;
    bool fListsRead = false;
    QHash<int, QList<TObjectiveLink>> fObjectives;
    bool fObjectivesRead = false;
};
