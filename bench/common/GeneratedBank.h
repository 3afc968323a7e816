#pragma once
// A bank of any size written straight into the tables, as a busy school's bank looks once it has been sat: a
// spread of styles (most questions single answer, fewer true/false, extended matching, essays and stations) in a
// tree of ten areas of ten topics, keywords, links, objectives, two languages, stems and items with their texts
// and answers, a picture in every tenth stem, and statistics that differ per question and sitting (pentiles,
// response counts, thirds, facilities and discriminations) for up to five sittings of a few hundred candidates
// each, some questions not yet sat, and an earlier version of every tenth question.
#include <QSqlDatabase>
#include <QString>

struct TGeneratedBankShape {
    int Languages = 2;
    // Every n-th question also has an earlier version (0: none).
    int EarlierVersionEvery = 10;
    // The sittings a question may have been in (testno 1..Uses); how many it was in differs per question.
    int Uses = 5;
    // The items of a question with items, on average (one fewer or one more, by question).
    int ItemsPerQuestion = 4;
    bool Objectives = true;
    // Every n-th question's stem holds a picture (0: none).
    int PictureEvery = 10;
};

// Writes the bank `bank` with questions numbered 1..questions in one transaction, and says on standard error how
// long it took; throws EDatabaseError.
void GenerateBank(QSqlDatabase &db, const QString &bank, int questions, const TGeneratedBankShape &shape = {});

// The style the generated bank gives question `number`, and the sittings (testno 1..n) it was in (0: never sat):
// benchmarks that pick questions of a kind read them here instead of repeating the bank's rule.
int GeneratedStyle(int number);
int GeneratedSittings(int number, const TGeneratedBankShape &shape = {});
