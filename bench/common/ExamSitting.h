#pragma once
// A sitting of an examination for the benchmarks that import statistics: the examination placed from a generated
// bank and the statistics file the delivery product writes for it, and the answers a user gives who imports it.
#include "model/Prompts.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

// Stores examination examNo (named name) with the single correct answer and multiple true/false questions of the
// bank numbered first..last, at most `questions` of them, in one transaction, and gives the file of its sitting
// by `candidates` candidates, one block per question.
QByteArray PlaceSitting(QSqlDatabase &db, const QString &bank, int examNo, const QString &name, int first, int last,
                        int questions, int candidates);

// Every sitting is imported again and again: the overwrite question is answered Yes to all, and nothing else is
// shown.
class TOverwriteAll final : public IPrompts
{
public:
    TPromptAnswer Ask(const TPromptQuestion &) override { return TPromptAnswer::YesToAll; }
    void Tell(const TPromptNote &) override {}
    int ChooseCategory(const QString &) override { return 0; }
    void StartProgress(const QString &, int, bool) override {}
    void Progress(const QString &, int) override {}
    bool Cancelled() override { return false; }
    void EndProgress() override {}
    using IPrompts::Tell;
};
