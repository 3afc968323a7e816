#pragma once
// Look-ups and writes of the banks list and the keyword dialog that go past the bank objects: question counts
// per bank, a bank's stored status whatever a list shows, and a bank's keywords. Every value is bound.
#include "util/TLHVDefs.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace BankRows
{
// Every question row of each bank but the deleted ones, old versions included, by bank file name (upper case).
QHash<QString, int> QuestionCounts(const QSqlDatabase &db);
// The status of the bank of that file name; bsNone when there is no such bank. Inside a write transaction the
// bank's row then keeps that status until the transaction ends.
TBankStatus StoredStatus(const QSqlDatabase &db, const QString &fileName);
TBankStatus StoredStatus(const QString &fileName);
void WriteStatus(const QString &fileName, TBankStatus status);
// "number (user)" of each question of the bank that someone holds in the editor now, in number order.
QStringList HeldQuestions(const QString &fileName);
// The distinct keywords stored for the bank's questions and items, by keyword; NULL values left out.
QStringList Keywords(const QSqlDatabase &db, const QString &bank);
} // namespace BankRows
