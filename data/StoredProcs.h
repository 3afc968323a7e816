#pragma once
// The table functions, the scalar function and the procedures of the schema. They are the program's own code
// over plain SQL, so both backends give the same rows. Every value is bound; a failing statement raises
// EDatabaseError, and the procedures undo their whole change before they raise.
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <optional>

// The categories of one question (linked at distance 0, their active ancestors at 1, 2, ...), with `bank`,
// `number`, `version`, `catnumber`, `itemnumber`, `parent`, `description`, `distance`, ordered by distance,
// category and item. A question without an active linked category gives one row holding only `number`,
// `version` and `distance` 0; a question that does not exist gives none.
QList<QSqlRecord> sp_qncat(const QSqlDatabase &db, const QString &bank, int qnnumber, int qnversion);

// An active category and its active descendants: `bank`, `catnumber` (the starting one), `child`,
// `description` (of the child), `distance`; ordered by distance and child.
QList<QSqlRecord> sp_cat(const QSqlDatabase &db, const QString &bank, int catnumber);

// An active category and its active ancestors with every column of `cat` and `distance` (0 for the category
// itself), ordered by distance; the chain stops at the first category that is not active.
QList<QSqlRecord> sp_cat_parent(const QSqlDatabase &db, const QString &bank, int catnumber);
// The same chain walked over one bank's `cat` rows held by the caller (by catnumber): the rows of the category and
// its active ancestors as stored, nearest first, for loads that read the bank's tree once for many questions.
QList<QSqlRecord> CategoryParentChain(const QHash<int, QSqlRecord> &categories, int catnumber);

// Every active category below the category catroot (-1: below nothing, so the whole tree) with `bank`,
// `catnumber`, `catlevel`, `catorder`, `parent`, `description` and `path` (the descriptions from the first level
// below catroot down to the category, joined by a backslash), ordered by catorder and catnumber.
QList<QSqlRecord> sp_bankcat(const QSqlDatabase &db, const QString &bank, int catroot);

// The bank's objective hierarchy that is not deleted, from the rows of parent 0 and level 0 down, with `bank`,
// `number`, `objlevel`, `parent`, `description` and `path`, ordered by path.
QList<QSqlRecord> sp_bankobjectives(const QSqlDatabase &db, const QString &bank);

// The rows of sp_qncat (with `catlevel`) as XML elements named after their non-null columns, one row after
// another without a row element. Nothing when any argument is NULL or the question does not exist.
std::optional<QString> fn_qncatxml(const QSqlDatabase &db, const QVariant &bank, const QVariant &qnnumber,
                                   const QVariant &qnversion);

// The rows of an exam version: a question at position p of version v is the examqn row numbered by
// ExamKey::StoredNumber (data/ExamKey.h), and the items chosen for it are examitem rows of the same version carrying
// that same number (the working copy's rows, version -1, thus hold the bare position).

// Shuffles the question order of one exam version: each distinct bank question gets a random rank and its
// rows follow one another in random order; numbers start again at 1 within each row's block of 10000, and the
// items of the version follow their questions. The random source is the system's unless one is given.
void sp_ExamRandomize(QSqlDatabase &db, int examNo, int examVersion, QRandomGenerator *random = nullptr);

// Copies the questions of one exam version, with their items, into another exam number and version (into that
// version's block of 10000), replacing the questions and items the target held. Returns the new version, as the
// procedure's one-row result `Result` did.
int sp_ExamCopy(QSqlDatabase &db, int examNo, int examVersion, int newExamNo, int newExamVersion);

// Deletes the question rows and the item rows of one exam version.
void sp_ExamDeleteVersion(QSqlDatabase &db, int examNo, int version);
