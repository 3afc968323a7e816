#include "model/SittingStats.h"

#include "data/Field.h"
#include "data/Recordset.h"
#include "data/RowVersion.h"
#include "data/SqlDialect.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "model/BaseQuestion.h"
#include "model/QnStats.h"
#include "model/Question.h"
#include "model/StatsRowsBatch.h"
#include "util/DateTime.h"
#include "util/TLHVDefs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QStringList>
#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace
{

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
    QSqlQuery q =
        ExecKeptSql(MainConnection(),
                    QStringLiteral("SELECT [number] FROM [dbo].[qn] WHERE [bank] = :b AND [version] = -1 AND "
                                   "[number] IN (%1)")
                        .arg(NumberListSelect(MainConnection(), QStringLiteral(":ns"))),
                    {{QStringLiteral(":b"), bank.trimmed()}, {QStringLiteral(":ns"), NumberListValue(numbers)}});
    while (q.next())
        found.insert(q.value(0).toInt());
    q.finish();
    return found;
}

QString TSittingStats::Key(const QString &table, const QString &bank, int number, int version, int testNo,
                           const QString &subject, const QString &filter)
{
    // Subject and filter compare as the records' own values do once read (trimmed, case kept). Joined, not
    // formatted: a sitting's records make a key each.
    const QChar bar(QLatin1Char('|'));
    return table + bar + bank.trimmed().toUpper() + bar + QString::number(number) + bar + QString::number(version) +
           bar + QString::number(testNo) + bar + subject.trimmed() + bar + filter.trimmed();
}

QString TSittingStats::ReadKey(const QString &table, int testNo, const QString &bank, int number)
{
    const QChar bar(QLatin1Char('|'));
    return table + bar + QString::number(testNo) + bar + bank.trimmed().toUpper() + bar + QString::number(number);
}

void TSittingStats::ReadStored(int testNo, const QString &bank, const QList<int> &numbers, const QStringList &tables)
{
    // Every table asked for in one statement, each row named by its table; each part has its own placeholders,
    // as a name used twice is bound once per use by neither driver alike.
    const QSqlDatabase &db = MainConnection();
    TSqlParams params;
    const QStringList all = DistinctStatsTables();
    QStringList parts;
    std::vector<std::pair<QString, QList<int>>> read;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QString &table = all.at(i);
        if (!tables.isEmpty() && !tables.contains(table))
            continue;
        QList<int> wanted;
        for (int n : numbers)
            if (!fRead.contains(ReadKey(table, testNo, bank, n)) && !wanted.contains(n))
                wanted << n;
        if (wanted.isEmpty())
            continue;
        const QString n = QString::number(i);
        // Bank and test number are those asked for: the key set of the rest is read.
        parts << QStringLiteral("SELECT %1, [qnnumber], [version], [subject], [filter] FROM "
                                "[dbo].[%2] WHERE [testno] = :t%1 AND [bank] = :b%1 AND [qnnumber] IN (%3)")
                     .arg(n, table, NumberListSelect(db, QStringLiteral(":ns") + n));
        params.append({QStringLiteral(":t") + n, testNo});
        params.append({QStringLiteral(":b") + n, bank.trimmed()});
        params.append({QStringLiteral(":ns") + n, NumberListValue(wanted)});
        read.emplace_back(table, wanted);
    }
    if (parts.isEmpty())
        return;
    QSqlQuery q = ExecKeptSql(db, parts.join(QStringLiteral(" UNION ALL ")), params);
    while (q.next())
        fStored.insert(Key(all.value(q.value(0).toInt()), bank, q.value(1).toInt(), q.value(2).toInt(), testNo,
                           q.value(3).toString(), q.value(4).toString()));
    q.finish();
    for (const auto &[table, wanted] : read)
        for (int n : wanted)
            fRead.insert(ReadKey(table, testNo, bank, n));
}

bool TSittingStats::Stored(const TQuestion &question, const TQnStats &stats) const
{
    const QString table = StyleStatsTableNames[question.Style()];
    return !table.isEmpty() && fStored.contains(Key(table, question.BankName(), question.Number(), question.Version(),
                                                    stats.TestNo(), stats.Subject(), stats.Filter()));
}

void TSittingStats::ReadRows(const std::vector<TQuestion *> &questions)
{
    std::map<QString, std::map<int, std::vector<TQuestion *>>> ofBank;
    for (TQuestion *q : questions)
        if (q)
            ofBank[q->BankName().trimmed().toUpper()][q->Number()].push_back(q);
    for (const auto &[bank, numbered] : ofBank) {
        // The bank's questions in one statement, their numbers one list value.
        QList<int> numbers;
        for (const auto &entry : numbered)
            numbers << entry.first;
        QSqlQuery q =
            ExecKeptSql(MainConnection(),
                        QStringLiteral("SELECT [number], [changes], [userst] FROM [dbo].[qn] WHERE [bank] = :b "
                                       "AND [version] = -1 AND [number] IN (%1)")
                            .arg(NumberListSelect(MainConnection(), QStringLiteral(":ns"))),
                        {{QStringLiteral(":b"), bank}, {QStringLiteral(":ns"), NumberListValue(numbers)}});
        while (q.next())
            for (TQuestion *question : numbered.at(q.value(0).toInt())) {
                question->GetChanges().SetText(q.value(1).toString());
                question->SetUserStatus(q.value(2).toInt());
            }
        q.finish();
    }
}

namespace
{

bool NotesInRows()
{
    return TSqlDialect::ForDatabase(MainConnection()).Backend() == TSqlBackend::PostgreSQL;
}

// A row's change history as the questions' own list of lines writes it back once read: every line ended by one
// line break of the list's kind, whichever breaks the stored text used, and nothing for a history that is empty.
QString StoredHistoryAsWritten()
{
    const QString history = QStringLiteral("CAST([qn].[changes] AS text)");
    const QString crlf = QStringLiteral("chr(13) || chr(10)");
    // Every break to a line feed (a pair first, then a lone carriage return), then each to the pair: plain
    // replacements, where a pattern costs the server a match at every character of every row.
    return QStringLiteral("CASE WHEN COALESCE(%1, '') = '' THEN '' ELSE replace(replace(replace(%1, %2, chr(10)), "
                          "chr(13), chr(10)), chr(10), %2) || CASE WHEN right(%1, 1) IN (chr(13), chr(10)) THEN '' "
                          "ELSE %2 END END")
        .arg(history, crlf);
}

} // namespace

std::vector<bool> TSittingStats::WriteRows(const std::vector<std::pair<TQuestion *, TQnStats *>> &records,
                                           const TRowNote *note)
{
    // A sitting's statistics change three columns of each question's row: when and how it was changed, and its
    // status. They are written a bank and a few dozen questions to a statement, and what others changed in the
    // rows stays; a question that takes several records writes its row as its last record leaves it.
    std::map<QString, std::map<int, TQuestion *>> rowsOf;
    for (const auto &[question, stats] : records)
        if (question && stats)
            rowsOf[question->BankName().trimmed().toUpper()][question->Number()] = question;
    std::map<QString, QSet<int>> found;
    constexpr size_t kRowsPerStatement = 64;
    const QSqlDatabase &db = MainConnection();
    if (note && !NotesInRows()) {
        // Here the rows are read again and the note added to the questions, which are written as they then stand.
        std::vector<TQuestion *> questions;
        std::vector<int> statuses;
        for (const auto &[bank, numbered] : rowsOf)
            for (const auto &entry : numbered) {
                questions.push_back(entry.second);
                statuses.push_back(entry.second->UserStatus());
            }
        ReadRows(questions);
        for (size_t i = 0; i < questions.size(); ++i) {
            TQuestion &q = *questions[i];
            if (note->SetsStatus)
                q.SetUserStatus(statuses[i]);
            bool noted = false;
            for (int line = 0; line < q.GetChanges().Count() && !noted; ++line)
                noted = q.GetChanges()[line].contains(note->Unless);
            if (!noted)
                q.GetChanges().Insert(0, note->Line);
        }
        note = nullptr;
    }
    for (const auto &[bank, questions] : rowsOf) {
        std::vector<TQuestion *> all;
        for (const auto &entry : questions)
            all.push_back(entry.second);
        if (TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::PostgreSQL) {
            // The server takes the bank's rows in one statement, their values one list of records, where a
            // statement of cases per few dozen rows costs it a round trip and a plan each.
            // A run dates every question alike: each date is formatted once.
            std::map<TDateTime, QJsonValue> dates;
            const auto changed = [&dates](TDateTime date) {
                if (date == 0)
                    return QJsonValue();
                auto it = dates.find(date);
                if (it == dates.end())
                    it = dates.emplace(date, FormatStoredDateTime(DateTimeToQDateTime(date))).first;
                return it->second;
            };
            QJsonArray rows;
            for (TQuestion *q : all) {
                QJsonObject row{{QStringLiteral("number"), q->Number()},
                                {QStringLiteral("changed"), changed(q->ChangedDate())}};
                if (!note)
                    row.insert(QStringLiteral("changes"), q->GetChanges().Text());
                // A row that keeps its status writes what it holds, an empty one as none (0), as a row read
                // and written back does.
                if (!note || note->SetsStatus)
                    row.insert(QStringLiteral("userst"), q->UserStatus());
                rows.append(row);
            }
            // Editors open on these questions see the import as another user's save.
            QVariantList values;
            QString changes = QStringLiteral("v.[changes]");
            QString status = QStringLiteral("v.[userst]");
            if (note) {
                // The note is made from the history the row holds as it is written, not as it was read before.
                const QString history = StoredHistoryAsWritten();
                changes = QStringLiteral("CASE WHEN strpos(CAST([qn].[changes] AS text), CAST(? AS text)) > 0 THEN "
                                         "%1 ELSE CAST(? AS text) || chr(13) || chr(10) || %1 END")
                              .arg(history);
                status = QStringLiteral("COALESCE(v.[userst], [qn].[userst], 0)");
                values << note->Unless << note->Line;
            }
            const QString bump = RowVersionBumpValues(values);
            values << QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)) << bank;
            QSqlQuery q = ExecKeptSqlValues(
                db,
                QStringLiteral("UPDATE [dbo].[qn] SET [changed] = v.[changed], [changes] = %2, [userst] = %3, %1 "
                               "FROM json_to_recordset(CAST(? AS json)) AS v([number] integer, [changed] "
                               "timestamp(3), [changes] citext, [userst] smallint) WHERE [qn].[bank] = ? AND "
                               "[qn].[version] = -1 AND [qn].[number] = v.[number] RETURNING [qn].[number]")
                    .arg(bump, changes, status),
                values);
            while (q.next())
                found[bank].insert(q.value(0).toInt());
            q.finish();
            continue;
        }
        for (size_t from = 0; from < all.size(); from += kRowsPerStatement) {
            // Values bound by position, in the order of their marks: no name to make for each of them.
            QVariantList changed, changes, status, numbers;
            QStringList cases, marks;
            for (size_t i = from; i < std::min(all.size(), from + kRowsPerStatement); ++i) {
                TQuestion &q = *all[i];
                // Each value's type comes from the column of the ELSE, so both backends take them as the row's.
                cases << QStringLiteral("WHEN ? THEN ?");
                marks << QStringLiteral("?");
                changed << q.Number()
                        << (q.ChangedDate() == 0 ? QVariant() : QVariant(DateTimeToQDateTime(q.ChangedDate())));
                changes << q.Number() << q.GetChanges().Text();
                status << q.Number() << q.UserStatus();
                numbers << q.Number();
            }
            const QString when = cases.join(QLatin1Char(' '));
            QVariantList bumpValues;
            const QString bump = RowVersionBumpValues(bumpValues);
            QSqlQuery q = ExecKeptSqlValues(
                MainConnection(),
                QStringLiteral("UPDATE [dbo].[qn] SET [changed] = CASE [number] %1 ELSE [changed] END, "
                               "[changes] = CASE [number] %1 ELSE [changes] END, "
                               "[userst] = CASE [number] %1 ELSE [userst] END, %3 "
                               "WHERE [bank] = ? AND [version] = -1 AND [number] IN (%2) RETURNING [number]")
                    .arg(when, marks.join(QStringLiteral(", ")), bump),
                changed + changes + status + bumpValues + QVariantList{bank} + numbers);
            while (q.next())
                found[bank].insert(q.value(0).toInt());
            q.finish();
        }
    }
    std::vector<bool> written(records.size(), false);
    for (size_t i = 0; i < records.size(); ++i)
        written[i] = records[i].first && records[i].second &&
                     found[records[i].first->BankName().trimmed().toUpper()].contains(records[i].first->Number());
    return written;
}

std::unique_ptr<TStatsRowsBatch>
TSittingStats::WriteRecords(const std::vector<std::pair<TQuestion *, TQnStats *>> &records,
                            const std::vector<bool> &which)
{
    // Two writers of the same sitting replace the same records: the later waits here, before anything of its own
    // is written, for the earlier's transaction to end, and then replaces what that one stored. Writers of other
    // sittings go by. The sittings are taken in order, so that two writers of several wait for each other only once.
    std::set<int> sittings;
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].first && records[i].second && which.at(i))
            sittings.insert(records[i].second->TestNo());
    QSqlDatabase db = MainConnection();
    for (int testNo : sittings)
        LockScope(db, QStringLiteral("sittingstats"), QStringLiteral("[testno] = :t"),
                  {{QStringLiteral(":t"), testNo}});
    // The records and their rows below, each record replacing the stored one of its sitting.
    std::unique_ptr<TStatsRowsBatch> batch = TStatsRowsBatch::Replacing();
    batch->RebuildSumsLater();
    for (size_t i = 0; i < records.size(); ++i) {
        TQuestion *question = records[i].first;
        TQnStats *stats = records[i].second;
        if (!question || !stats || !which.at(i))
            continue;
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
    return batch;
}

std::vector<bool> TSittingStats::Write(const std::vector<std::pair<TQuestion *, TQnStats *>> &records,
                                       const TRowNote *note)
{
    const std::vector<bool> written = WriteRows(records, note);
    WriteRecords(records, written)->RebuildSums();
    return written;
}
