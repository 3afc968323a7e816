#pragma once
// The question-number look-ups of the new-question, find-question and question-list dialogs, on the connection
// of the question table they are given. Every value is bound as a parameter.
#include <QList>
#include <QSqlDatabase>
#include <QString>

class TovDataset;

struct TQuestionListRow {
    int Number = 0;
    QString Title;
    int Status = 0;
};

namespace QuestionNumbers
{
// The question label the dialogs show: the open bank's, else the plain one.
QString Label();
// The connection the table's rows come from; the main connection for a table without one.
QSqlDatabase ConnectionOf(TovDataset *table);
// The highest number of the bank's rows of every status and version, plus 1; 1 for a bank without questions.
int NextNumber(const QSqlDatabase &db, const QString &bank);
// Whether the bank holds the current version (-1) of that number.
bool Exists(const QSqlDatabase &db, const QString &bank, int number);
// The bank's questions by number, one row per distinct number, title and status.
QList<TQuestionListRow> ListRows(const QSqlDatabase &db, const QString &bank);
// A whole number above 0 typed into a number edit; 0 for anything else (empty, "-", letters, 0 or below).
int ParseNumber(const QString &text);
} // namespace QuestionNumbers
