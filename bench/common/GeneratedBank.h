#pragma once
// A bank of any size written straight into the tables, as a busy school's bank looks: mixed styles in a tree
// of ten areas of ten topics, keywords, links, objectives, two languages, items, five uses with item statistics,
// and an earlier version of every tenth question.
#include <QSqlDatabase>
#include <QString>

struct TGeneratedBankShape {
    int Languages = 2;
    // Every n-th question also has an earlier version (0: none).
    int EarlierVersionEvery = 10;
    int Uses = 5;
    int ItemsPerQuestion = 4;
    bool Objectives = true;
};

// Writes the bank `bank` with questions numbered 1..questions in one transaction, and says on standard error how
// long it took; throws EDatabaseError.
void GenerateBank(QSqlDatabase &db, const QString &bank, int questions, const TGeneratedBankShape &shape = {});
