#include "model/QuestionStore.h"

#include "data/DbTransaction.h"
#include "data/Lock.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "model/BankRowsBatch.h"
#include "model/ModelError.h"
#include "model/Question.h"

#include <QScopeGuard>

std::unique_ptr<TRecordset> TQuestionStore::Row(const QString &bank, int number)
{
    auto row = std::make_unique<TRecordset>();
    row->SetCommandType(cmdText);
    row->SetCommandText(
        QStringLiteral("SELECT * FROM [dbo].[qn] WHERE [bank] = :b AND [number] = :n AND [version] = -1"));
    row->SetParams({{QStringLiteral(":b"), bank}, {QStringLiteral(":n"), number}});
    row->SetUpdateTable(QStringLiteral("qn"));
    row->Open();
    return row;
}

bool TQuestionStore::Load(TQuestion &question, const QString &bank, int number, int level, int version)
{
    const auto release = qScopeGuard([&] { question.SetTable(nullptr); });
    return question.PartialLoadFromDatabase(bank, number, level, version);
}

std::map<int, std::shared_ptr<TQuestion>> TQuestionStore::LoadCurrent(const QString &bank, const QList<int> &numbers,
                                                                      int level)
{
    std::map<int, std::shared_ptr<TQuestion>> loaded;
    if (numbers.isEmpty())
        return loaded;
    TReadTransaction reads(MainConnection());
    // Their texts' rows are read a table at a time for all of them.
    TBankRowsBatch texts(bank, -1, numbers, level);
    TRecordset rows;
    rows.SetCommandType(cmdText);
    rows.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[qn] WHERE [bank] = :b AND [version] = -1 AND [number] IN "
                                       "(%1)")
                            .arg(NumberListSelect(MainConnection(), QStringLiteral(":ns"))));
    rows.SetParams({{QStringLiteral(":b"), bank.trimmed()}, {QStringLiteral(":ns"), NumberListValue(numbers)}});
    rows.SetUpdateTable(QStringLiteral("qn"));
    rows.Open();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        auto question = std::make_shared<TQuestion>();
        const bool ok = question->PartialLoadFromFile(&rows, level, &texts);
        // The rows go with this call: no question keeps them.
        question->SetTable(nullptr);
        if (ok)
            loaded.emplace(question->Number(), std::move(question));
    }
    return loaded;
}

bool TQuestionStore::Save(TQuestion &question, int level, TRowWrite mode)
{
    auto row = Row(question.BankName(), question.Number());
    const bool there = !row->IsEmpty();
    if ((there && mode == TRowWrite::AddOnly) || (!there && mode == TRowWrite::EditOnly))
        return false;
    if (!there || mode == TRowWrite::Add)
        row->Append();
    else
        row->Edit();
    const auto release = qScopeGuard([&] { question.SetTable(nullptr); });
    question.PartialSaveToFile(row.get(), level);
    return true;
}

void TQuestionStore::SaveAsNew(TQuestion &question)
{
    question.SetNumber(0);
    question.SetRowVersion(-1);
    Save(question, llAll, TRowWrite::Add);
}

bool TQuestionStore::Undelete(TQuestion &question)
{
    std::unique_ptr<TRecordset> row;
    try {
        row = Row(question.BankName(), question.Number());
    } catch (const std::exception &e) {
        return Failed("TQuestionStore::Undelete", e);
    }
    const auto release = qScopeGuard([&] { question.SetTable(nullptr); });
    question.SetTable(row.get());
    return question.Undelete();
}

void TQuestionStore::RemoveUnsaved(const QString &bank, int number)
{
    ExecSqlValues(MainConnection(),
                  QStringLiteral("DELETE FROM [dbo].[qn] WHERE [bank] = ? AND [number] = ? AND [version] = -1 "
                                 "AND [status] = ?"),
                  {bank, number, int(qstNew)});
}

int TQuestionStore::RemoveAbandoned(const QString &bank)
{
    QList<int> numbers;
    {
        QSqlQuery rows =
            ExecSqlValues(MainConnection(),
                          QStringLiteral("SELECT [number] FROM [dbo].[qn] WHERE [bank] = ? AND [version] = "
                                         "-1 AND [status] = ?"),
                          {bank, int(qstNew)});
        while (rows.next())
            numbers << rows.value(0).toInt();
    }
    int removed = 0;
    for (int number : numbers) {
        TQuestion key;
        key.SetBankName(bank);
        key.SetNumber(number);
        // The add takes the lock before it writes the row and gives it back only after the row is saved or gone: a
        // new row without a live lock has no editor left. A lock of a program that ended is stale, and passed over.
        if (TLock::IsLocked(MainConnection(), QStringLiteral("qn"), key.LockObject()))
            continue;
        RemoveUnsaved(bank, number);
        ++removed;
    }
    return removed;
}
