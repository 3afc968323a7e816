#include "data/Lock.h"
#include "data/Field.h"
#include "data/SqlUtils.h"
#include "util/SysUtils.h"

#include <set>

namespace
{
// The program's lock objects (all on the main thread), so that an ending program can give back what it holds.
std::set<TLock *> &LiveLocks()
{
    static std::set<TLock *> locks;
    return locks;
}

QSqlDatabase ConnectionByName(const QString &name)
{
    return QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false) : QSqlDatabase();
}

// Times are kept to the millisecond, as the column holds them, so the row can be matched again exactly.
QDateTime ToStoredPrecision(TDateTime value)
{
    QDateTime dt = DateTimeToQDateTime(value);
    return QDateTime::fromMSecsSinceEpoch(dt.toMSecsSinceEpoch());
}
} // namespace

TLock::TLock(const QSqlDatabase &connection, const QString &label, TDateTime date, const QString &userName,
             const QString &object, const QString &type)
    : fConnectionName(connection.connectionName()), fDate(date),
      fLabel(label.isEmpty() ? QStringLiteral("Record") : label), fObject(object), fType(type), fUserName(userName),
      fOwnUser(userName), fOwnDate(date)
{
    LiveLocks().insert(this);
}

TLock::~TLock()
{
    LiveLocks().erase(this);
    try {
        Release();
    } catch (const std::exception &) {
        // A lock that cannot be given back stays in the table until an administrator removes it.
    }
}

bool TLock::Obtain()
{
    if (fValid)
        return true;
    const QSqlDatabase db = ConnectionByName(fConnectionName);
    fUserName = fOwnUser;
    fDate = IsNullDate(fOwnDate) ? Now() : fOwnDate;
    const QDateTime on = ToStoredPrecision(fDate);
    // The key decides between two workstations taking the same object at once: the loser inserts nothing and
    // reads the winner's row instead of failing.
    QSqlQuery insert = ExecSql(db,
                               "INSERT INTO [dbo].[locks] ([type], [object], [lockedby], [lockedon]) "
                               "VALUES (:type, :object, :user, :on) ON CONFLICT ([type], [object]) DO NOTHING",
                               {{":type", fType}, {":object", fObject}, {":user", fUserName}, {":on", on}});
    if (insert.numRowsAffected() == 1) {
        fValid = true;
        fWrittenBy = fUserName;
        fWrittenOn = on;
        return true;
    }
    insert.finish();
    QSqlQuery holder = ExecSql(db,
                               "SELECT [lockedby], [lockedon] FROM [dbo].[locks] "
                               "WHERE [type] = :type AND [object] = :object",
                               {{":type", fType}, {":object", fObject}});
    if (holder.next()) {
        fUserName = holder.value(0).toString();
        fDate = QDateTimeToDateTime(ParseStoredDateTime(holder.value(1)));
    }
    return false;
}

bool TLock::Release()
{
    if (!fValid)
        return false;
    const QSqlDatabase db = ConnectionByName(fConnectionName);
    QSqlQuery del = ExecSql(db,
                            "DELETE FROM [dbo].[locks] WHERE [type] = :type AND [object] = :object "
                            "AND [lockedby] = :user AND [lockedon] = :on",
                            {{":type", fType}, {":object", fObject}, {":user", fWrittenBy}, {":on", fWrittenOn}});
    if (del.numRowsAffected() == 1)
        fValid = false;
    return true;
}

QString TLock::Message() const
{
    if (fValid)
        return {};
    const TFormatSettings local = LocalFormatSettings();
    return QStringLiteral("This %1 is being edited by %2. They have been editing it since %3. An administrator can "
                          "remove a stale lock in Database Maintenance.")
        .arg(fLabel, fUserName, FormatDateTime("ddddd tt", fDate, local));
}

QString TLock::MessageReadOnly() const
{
    if (fValid)
        return {};
    return Message() + "\r\n" + QStringLiteral("You will not be able to make any changes.");
}

int TLock::ReleaseAll()
{
    int released = 0;
    for (TLock *lock : LiveLocks()) {
        try {
            if (lock->fValid && lock->Release() && !lock->fValid)
                ++released;
        } catch (const std::exception &) {
            // The others still go.
        }
    }
    return released;
}

bool TLock::IsLocked(const QSqlDatabase &connection, const QString &type, const QString &object)
{
    QSqlQuery q = ExecSql(connection, "SELECT 1 FROM [dbo].[locks] WHERE [type] = :type AND [object] = :object",
                          {{":type", type}, {":object", object}});
    return q.next();
}

TLocks::TLocks(const QSqlDatabase &connection, const QString &label, const QString &userName, const QString &type)
    : fConnection(connection), fLabel(label), fType(type), fUserName(userName)
{
}

TLocks::~TLocks() = default;

TLock *TLocks::AddLock(const QString &object, TDateTime date)
{
    fLocks.push_back(std::make_unique<TLock>(fConnection, fLabel, date, fUserName, object, fType));
    return fLocks.back().get();
}

bool TLocks::ReleaseAll()
{
    bool all = true;
    for (const auto &lock : fLocks)
        all = lock->Release() && all;
    return all;
}
