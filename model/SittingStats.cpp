#include "model/SittingStats.h"

#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "model/BaseQuestion.h"
#include "model/QnStats.h"
#include "model/Question.h"
#include "model/StatsRowsBatch.h"
#include "util/TLHVDefs.h"

#include <QScopeGuard>
#include <QStringList>
#include <map>
#include <memory>

namespace
{

// Placeholders for the values, appended to params.
QString IntList(const QList<int> &values, TSqlParams &params)
{
    QStringList names;
    for (int v : values) {
        const QString name = QStringLiteral(":i%1").arg(params.size());
        names << name;
        params.append({name, v});
    }
    return names.join(QStringLiteral(", "));
}

QStringList DistinctStatsTables()
{
    QStringList tables;
    for (int style = 0; style < QuestionStyleCount; ++style) {
        const QString table = StyleStatsTableNames[style];
        if (!table.isEmpty() && !tables.contains(table))
            tables << table;
    }
    return tables;
}

} // namespace

QSet<int> TSittingStats::CurrentNumbers(const QString &bank, const QList<int> &numbers)
{
    QSet<int> found;
    if (numbers.isEmpty())
        return found;
    TSqlParams params{{QStringLiteral(":b"), bank.trimmed()}};
    const QString in = IntList(numbers, params);
    QSqlQuery q = ExecSql(MainConnection(),
                          QStringLiteral("SELECT [number] FROM [dbo].[qn] WHERE [bank] = :b AND [version] = -1 AND "
                                         "[number] IN (%1)")
                              .arg(in),
                          params);
    while (q.next())
        found.insert(q.value(0).toInt());
    return found;
}

QString TSittingStats::Key(const QString &table, const QString &bank, int number, int version, int testNo,
                           const QString &subject, const QString &filter)
{
    // Subject and filter compare as the records' own values do once read (trimmed, case kept).
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(table, bank.trimmed().toUpper())
        .arg(number)
        .arg(version)
        .arg(testNo)
        .arg(subject.trimmed(), filter.trimmed());
}

void TSittingStats::ReadStored(const QList<int> &testNos)
{
    QList<int> wanted;
    for (int t : testNos)
        if (!fRead.contains(t) && !wanted.contains(t))
            wanted << t;
    if (wanted.isEmpty())
        return;
    for (const QString &table : DistinctStatsTables()) {
        TSqlParams params;
        const QString in = IntList(wanted, params);
        QSqlQuery q = ExecSql(MainConnection(),
                              QStringLiteral("SELECT [bank], [qnnumber], [version], [testno], [subject], [filter] "
                                             "FROM [dbo].[%1] WHERE [testno] IN (%2)")
                                  .arg(table, in),
                              params);
        while (q.next())
            fStored.insert(Key(table, q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(),
                               q.value(4).toString(), q.value(5).toString()));
    }
    for (int t : wanted)
        fRead.insert(t);
}

bool TSittingStats::Stored(const TQuestion &question, const TQnStats &stats) const
{
    const QString table = StyleStatsTableNames[question.Style()];
    return !table.isEmpty() && fStored.contains(Key(table, question.BankName(), question.Number(), question.Version(),
                                                    stats.TestNo(), stats.Subject(), stats.Filter()));
}

std::vector<bool> TSittingStats::Write(const std::vector<std::pair<TQuestion *, TQnStats *>> &records)
{
    std::vector<bool> written(records.size(), false);
    // The rows of the questions, read once per bank.
    std::map<QString, QList<int>> numbersOf;
    for (const auto &[question, stats] : records)
        if (question && stats && !numbersOf[question->BankName().trimmed().toUpper()].contains(question->Number()))
            numbersOf[question->BankName().trimmed().toUpper()] << question->Number();
    std::map<QString, std::unique_ptr<TRecordset>> rowsOf;
    std::map<QString, QHash<int, int>> positionOf;
    for (const auto &[bank, numbers] : numbersOf) {
        TSqlParams params{{QStringLiteral(":b"), bank}};
        const QString in = IntList(numbers, params);
        auto rows = std::make_unique<TRecordset>();
        rows->SetCommandType(cmdText);
        rows->SetCommandText(
            QStringLiteral("SELECT * FROM [dbo].[qn] WHERE [bank] = :b AND [version] = -1 AND [number] IN (%1)")
                .arg(in));
        rows->SetParams(params);
        rows->SetUpdateTable(QStringLiteral("qn"));
        rows->Open();
        QHash<int, int> &position = positionOf[bank];
        const TField *number = rows->FieldByName(QStringLiteral("number"));
        for (rows->First(); !rows->Eof(); rows->Next())
            position.insert(number->AsInteger(), rows->RecNo());
        rowsOf[bank] = std::move(rows);
    }
    // The records and their rows below, each record replacing the stored one of its sitting.
    std::unique_ptr<TStatsRowsBatch> batch = TStatsRowsBatch::Replacing();
    for (size_t i = 0; i < records.size(); ++i) {
        TQuestion *question = records[i].first;
        TQnStats *stats = records[i].second;
        if (!question || !stats)
            continue;
        const QString bank = question->BankName().trimmed().toUpper();
        const auto found = positionOf[bank].constFind(question->Number());
        if (found == positionOf[bank].constEnd())
            continue;
        TRecordset &rows = *rowsOf[bank];
        // A sitting's statistics change three columns of the question's row: when and how it was changed, and
        // its status; one statement writes them, and what others changed in the row since the load stays.
        rows.SetRecNo(*found);
        rows.Edit();
        TField *changed = rows.FieldByName(QStringLiteral("changed"));
        if (question->ChangedDate() == 0)
            changed->Clear();
        else
            changed->SetAsDateTime(question->ChangedDate());
        rows.FieldByName(QStringLiteral("changes"))->SetAsString(question->GetChanges().Text());
        rows.FieldByName(QStringLiteral("userst"))->SetAsInteger(question->UserStatus());
        rows.Post();
        written[i] = true;
        const QString table = StyleStatsTableNames[question->Style()];
        if (table.isEmpty() || !question->Text(0))
            continue;
        TRecordset *target = batch->AppendRows(table, question->BankName(), question->Number(), question->Version(),
                                               stats->TestNo(), stats->Subject(), stats->Filter());
        if (!target) {
            // A second record of the same sitting replaces the first, as when each is saved alone.
            batch->ApplyAppends();
            question->SaveLatestStats(stats);
            continue;
        }
        TRecordset *previousTable = stats->Table();
        const auto restore = qScopeGuard([stats, previousTable] {
            stats->SetTable(previousTable);
            stats->SetRowsBatch(nullptr);
        });
        target->Append();
        stats->SetTable(target);
        stats->SetRowsBatch(batch.get());
        stats->SetBankName(question->BankName());
        stats->SetNumber(question->Number());
        stats->SetVersion(question->Version());
        try {
            stats->SaveToFile();
        } catch (...) {
            target->Cancel();
            throw;
        }
        target->Post();
    }
    batch->ApplyAppends();
    return written;
}
