#include "data/Lock.h"
#include "data/Field.h"
#include "data/SqlUtils.h"
#include "util/SysUtils.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QSysInfo>

#include <algorithm>
#include <set>
#include <unistd.h>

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

// The start time of a process in clock ticks since boot (field 22 of /proc/<pid>/stat), or -1 when there is no
// such process. The command name before it may hold blanks and brackets, so the fields are counted from the
// last closing bracket.
qint64 ProcessStart(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Field 3 (the state) is the first after the name; the start time is field 22.
    constexpr int kStartField = 22 - 3;
    bool ok = false;
    const qint64 start = fields.size() > kStartField ? fields.at(kStartField).toLongLong(&ok) : -1;
    return ok ? start : -1;
}

QString ObjectKey(const QString &object)
{
    // The column compares without case.
    return object.toLower();
}

// Rows this session wrote that none of its locks holds any more were left when their release could not reach
// the database (a server away): they are this session's own and go, so that its user is not kept out of what
// nobody edits. Gives the objects whose rows went.
QSet<QString> GiveBackLeftovers(const QSqlDatabase &db, const QString &type, const QStringList &objects)
{
    QSet<QString> gone;
    if (TLock::SessionId().isEmpty())
        return gone;
    TSqlParams params{{QStringLiteral(":type"), type}, {QStringLiteral(":session"), TLock::SessionId()}};
    QStringList names;
    for (const QString &object : objects) {
        const bool held = std::any_of(LiveLocks().begin(), LiveLocks().end(), [&](const TLock *lock) {
            return lock->Valid() && lock->Type() == type && ObjectKey(lock->Object()) == ObjectKey(object);
        });
        if (held)
            continue;
        names << QStringLiteral(":o%1").arg(names.size());
        params.append({names.last(), object});
    }
    if (names.isEmpty())
        return gone;
    QSqlQuery q =
        ExecSql(db,
                QStringLiteral("DELETE FROM [dbo].[locks] WHERE [type] = :type AND [lockedsession] = :session "
                               "AND [object] IN (%1) RETURNING [object]")
                    .arg(names.join(QStringLiteral(", "))),
                params);
    while (q.next())
        gone.insert(ObjectKey(q.value(0).toString()));
    return gone;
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
    QSqlQuery insert =
        ExecSql(db,
                "INSERT INTO [dbo].[locks] ([type], [object], [lockedby], [lockedon], [lockedsession]) "
                "VALUES (:type, :object, :user, :on, :session) ON CONFLICT ([type], [object]) DO NOTHING",
                {{":type", fType}, {":object", fObject}, {":user", fUserName}, {":on", on}, {":session", SessionId()}});
    if (insert.numRowsAffected() == 1) {
        fValid = true;
        fWrittenBy = fUserName;
        fWrittenOn = on;
        return true;
    }
    insert.finish();
    if (!GiveBackLeftovers(db, fType, {fObject}).isEmpty())
        return Obtain();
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

QString TLock::SessionId()
{
    static const QString id = SessionIdOf(::getpid());
    return id;
}

QString TLock::SessionIdOf(qint64 pid)
{
    const qint64 start = ProcessStart(pid);
    if (start < 0)
        return {};
    return QStringLiteral("%1/%2/%3").arg(QSysInfo::machineHostName()).arg(pid).arg(start);
}

bool TLock::SessionRuns(const QString &session)
{
    const QStringList parts = session.split(QLatin1Char('/'));
    if (parts.size() != 3 || parts[0].compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0)
        return true;
    bool pidOk = false, startOk = false;
    const qint64 pid = parts[1].toLongLong(&pidOk);
    const qint64 start = parts[2].toLongLong(&startOk);
    if (!pidOk || !startOk || pid <= 0)
        return true;
    return ProcessStart(pid) == start;
}

int TLock::ReleaseStale(const QSqlDatabase &connection, const QString &userName)
{
    const QString mine = SessionId();
    struct TRow {
        QString Type, Object, Session;
    };
    std::vector<TRow> stale;
    {
        QSqlQuery q = ExecSql(connection,
                              "SELECT [type], [object], [lockedsession] FROM [dbo].[locks] "
                              "WHERE [lockedby] = :user AND [lockedsession] IS NOT NULL AND [lockedsession] <> :mine",
                              {{":user", userName}, {":mine", mine}});
        while (q.next()) {
            TRow row{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
            if (!SessionRuns(row.Session))
                stale.push_back(std::move(row));
        }
    }
    int released = 0;
    for (const TRow &row : stale) {
        // The session is matched again, so a lock somebody took since the look stays.
        QSqlQuery del =
            ExecSql(connection,
                    "DELETE FROM [dbo].[locks] WHERE [type] = :type AND [object] = :object "
                    "AND [lockedby] = :user AND [lockedsession] = :session",
                    {{":type", row.Type}, {":object", row.Object}, {":user", userName}, {":session", row.Session}});
        released += del.numRowsAffected() > 0 ? 1 : 0;
    }
    return released;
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

namespace
{
// Locks to a statement: five values each, well within what either backend binds to one statement.
constexpr size_t kLocksPerStatement = 64;

// The locks of one statement, from this one on.
std::vector<TLock *> Slice(const std::vector<TLock *> &locks, size_t from)
{
    const auto end = locks.begin() + qsizetype(std::min(locks.size(), from + kLocksPerStatement));
    return std::vector<TLock *>(locks.begin() + qsizetype(from), end);
}

// The objects of the rows that a statement ending in RETURNING [object] wrote or removed.
QSet<QString> ObjectsReturned(const QSqlDatabase &db, const QString &sql, const TSqlParams &params)
{
    QSet<QString> objects;
    QSqlQuery q = ExecKeptSql(db, sql, params);
    while (q.next())
        objects.insert(ObjectKey(q.value(0).toString()));
    // Finished, the statement stays prepared for the next slice.
    q.finish();
    return objects;
}
} // namespace

int TLocks::ObtainAll()
{
    std::vector<TLock *> wanted;
    for (const auto &lock : fLocks)
        if (!lock->fValid)
            wanted.push_back(lock.get());
    const QString session = TLock::SessionId();
    const TDateTime now = Now();
    int taken = 0;
    for (size_t from = 0; from < wanted.size(); from += kLocksPerStatement) {
        const std::vector<TLock *> chunk = Slice(wanted, from);
        TSqlParams params{{QStringLiteral(":type"), fType}, {QStringLiteral(":session"), session}};
        QStringList rows;
        for (size_t i = 0; i < chunk.size(); ++i) {
            TLock &lock = *chunk[i];
            lock.fUserName = lock.fOwnUser;
            lock.fDate = IsNullDate(lock.fOwnDate) ? now : lock.fOwnDate;
            const QString n = QString::number(i);
            rows << QStringLiteral("(:type, :o%1, :u%1, :d%1, :session)").arg(n);
            params.append({QStringLiteral(":o") + n, lock.fObject});
            params.append({QStringLiteral(":u") + n, lock.fUserName});
            params.append({QStringLiteral(":d") + n, ToStoredPrecision(lock.fDate)});
        }
        // As for one lock, the key decides between workstations: what is not inserted is somebody's already.
        QSet<QString> inserted = ObjectsReturned(
            fConnection,
            QStringLiteral("INSERT INTO [dbo].[locks] ([type], [object], [lockedby], [lockedon], [lockedsession]) "
                           "VALUES %1 ON CONFLICT ([type], [object]) DO NOTHING RETURNING [object]")
                .arg(rows.join(QStringLiteral(", "))),
            params);
        std::vector<TLock *> refused;
        for (TLock *lock : chunk) {
            if (inserted.remove(ObjectKey(lock->fObject))) {
                lock->fValid = true;
                lock->fWrittenBy = lock->fUserName;
                lock->fWrittenOn = ToStoredPrecision(lock->fDate);
                ++taken;
            } else
                refused.push_back(lock);
        }
        if (!refused.empty()) {
            QStringList objects;
            for (const TLock *lock : refused)
                objects << lock->fObject;
            const QSet<QString> leftovers = GiveBackLeftovers(fConnection, fType, objects);
            std::vector<TLock *> others;
            for (TLock *lock : refused) {
                if (leftovers.contains(ObjectKey(lock->fObject)) && lock->Obtain())
                    ++taken;
                else
                    others.push_back(lock);
            }
            refused.swap(others);
        }
        if (refused.empty())
            continue;
        TSqlParams holderParams{{QStringLiteral(":type"), fType}};
        QStringList names;
        for (size_t i = 0; i < refused.size(); ++i) {
            names << QStringLiteral(":o%1").arg(i);
            holderParams.append({names.last(), refused[i]->fObject});
        }
        QHash<QString, std::pair<QString, TDateTime>> holders;
        {
            QSqlQuery holder = ExecSql(fConnection,
                                       QStringLiteral("SELECT [object], [lockedby], [lockedon] FROM [dbo].[locks] "
                                                      "WHERE [type] = :type AND [object] IN (%1)")
                                           .arg(names.join(QStringLiteral(", "))),
                                       holderParams);
            while (holder.next())
                holders.insert(ObjectKey(holder.value(0).toString()),
                               {holder.value(1).toString(), QDateTimeToDateTime(ParseStoredDateTime(holder.value(2)))});
        }
        for (TLock *lock : refused)
            if (const auto found = holders.constFind(ObjectKey(lock->fObject)); found != holders.constEnd()) {
                lock->fUserName = found->first;
                lock->fDate = found->second;
            }
    }
    return taken;
}

bool TLocks::ReleaseAll()
{
    bool all = true;
    std::vector<TLock *> held;
    for (const auto &lock : fLocks) {
        if (lock->fValid)
            held.push_back(lock.get());
        else
            all = false;
    }
    for (size_t from = 0; from < held.size(); from += kLocksPerStatement) {
        const std::vector<TLock *> chunk = Slice(held, from);
        // Each row only as its lock wrote it, so that a row somebody took since stays.
        TSqlParams params{{QStringLiteral(":type"), fType}};
        QStringList rows;
        for (size_t i = 0; i < chunk.size(); ++i) {
            const QString n = QString::number(i);
            rows << QStringLiteral("([object] = :o%1 AND [lockedby] = :u%1 AND [lockedon] = :d%1)").arg(n);
            params.append({QStringLiteral(":o") + n, chunk[i]->fObject});
            params.append({QStringLiteral(":u") + n, chunk[i]->fWrittenBy});
            params.append({QStringLiteral(":d") + n, chunk[i]->fWrittenOn});
        }
        QSet<QString> deleted =
            ObjectsReturned(fConnection,
                            QStringLiteral("DELETE FROM [dbo].[locks] WHERE [type] = :type AND (%1) RETURNING [object]")
                                .arg(rows.join(QStringLiteral(" OR "))),
                            params);
        for (TLock *lock : chunk)
            if (deleted.remove(ObjectKey(lock->fObject)))
                lock->fValid = false;
    }
    return all;
}
