#include "model/QuestionStore.h"

#include "data/DbTransaction.h"
#include "data/Lock.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "model/BankRowsBatch.h"
#include "model/BaseQuestion.h"
#include "model/ModelError.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <set>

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

TAnswerKeyRead::TAnswerKeyRead(QSqlDatabase &db, const QString &numbered, const TSqlParams &params,
                               std::map<int, std::shared_ptr<TQuestion>> &loaded)
    : fDb(db), fNumbered(numbered), fParams(params), fLoaded(loaded)
{
}

QSqlQuery TAnswerKeyRead::Select(const QString &sqlWithNumbers) const
{
    return ExecKeptSql(fDb, sqlWithNumbers.arg(fNumbered), fParams);
}

TQuestion *TAnswerKeyRead::Question(int number, TQuestionStyle style) const
{
    const auto found = fLoaded.find(number);
    return found == fLoaded.end() || found->second->Style() != style ? nullptr : found->second.get();
}

void TAnswerKeyRead::Texts(const QString &table, const QString &answer, TQuestionStyle style,
                           const std::function<void(TQuestion &, TBaseQuestion &, const QSqlQuery &)> &take) const
{
    QSqlQuery q = ExecKeptSql(fDb,
                              QStringLiteral("SELECT [qnnumber], [language], [itemstyle], %1 FROM [dbo].[%2] "
                                             "WHERE [bank] = :b AND [version] = -1 AND [qnnumber] IN (%3) "
                                             "ORDER BY [qnnumber], [language]")
                                  .arg(answer, table, fNumbered),
                              fParams);
    while (q.next()) {
        TQuestion *question = Question(q.value(0).toInt(), style);
        if (!question)
            continue;
        std::unique_ptr<TBaseQuestion> text = CreateQuestionText(style, question);
        text->SetBankName(question->BankName());
        text->SetNumber(question->Number());
        text->SetVersion(-1);
        text->SetLanguage(q.value(1).toInt());
        text->SetItemNumbering(TNumberStyle(q.value(2).toInt()));
        take(*question, *text, q);
        question->Texts().push_back(std::move(text));
    }
    q.finish();
}

std::map<int, std::shared_ptr<TQuestion>> TQuestionStore::LoadAnswerKeys(const QString &bank, const QList<int> &numbers)
{
    std::map<int, std::shared_ptr<TQuestion>> loaded;
    if (numbers.isEmpty())
        return loaded;
    QSqlDatabase &db = MainConnection();
    TReadTransaction reads(db);
    const TAnswerKeyRead read(
        db, NumberListSelect(db, QStringLiteral(":ns")),
        {{QStringLiteral(":b"), bank.trimmed()}, {QStringLiteral(":ns"), NumberListValue(numbers)}}, loaded);
    // The questions' rows: their key, as stored, and their style.
    QList<int> others;
    std::set<int> reading;
    {
        QSqlQuery q = read.Select(QStringLiteral("SELECT [number], [style], [bank] FROM [dbo].[qn] WHERE [bank] = :b "
                                                 "AND [version] = -1 AND [number] IN (%1)"));
        while (q.next()) {
            const int number = q.value(0).toInt();
            const TQuestionStyle style = q.value(1).isNull() ? qsNone : TQuestionStyle(q.value(1).toInt());
            if (!QuestionStyleTraits(style).ReadAnswerKeys) {
                others << number;
                continue;
            }
            auto question = std::make_shared<TQuestion>(q.value(2).toString(), -1, number);
            question->SetStyle(style);
            loaded.emplace(number, std::move(question));
            reading.insert(int(style));
        }
        q.finish();
    }
    for (const int style : reading)
        QuestionStyleTraits(TQuestionStyle(style)).ReadAnswerKeys(read);
    for (auto &[number, question] : LoadCurrent(bank, others, llAnswerKeys))
        loaded.emplace(number, std::move(question));
    return loaded;
}
