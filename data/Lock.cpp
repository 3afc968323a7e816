#include "data/Lock.h"
#include "data/Audit.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/Field.h"
#include "data/SqlUtils.h"
#include "util/SysUtils.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSysInfo>

#include <algorithm>
#include <functional>
#include <map>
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

// The statement that writes lock rows, one "(...)" of values per row, or the rows of a selection whose "%1" stands
// where the server session's values go; each row names the program session and, where there is one, the server
// session that runs the statement after its own five values.
QString InsertLocksSql(const QSqlDatabase &db, const QStringList &rows, const QString &selection = {})
{
    const TSqlDialect &dialect = TSqlDialect::ForDatabase(db);
    QStringList columns{QStringLiteral("[type]"), QStringLiteral("[object]"), QStringLiteral("[lockedby]"),
                        QStringLiteral("[lockedon]"), QStringLiteral("[lockedsession]")};
    columns << dialect.LockSessionColumns();
    const QString server = dialect.LockSessionValues().join(QStringLiteral(", "));
    const QString serverValues = server.isEmpty() ? QString() : QStringLiteral(", ") + server;
    QStringList values;
    for (const QString &row : rows)
        values << QStringLiteral("(%1%2)").arg(row, serverValues);
    return QStringLiteral("INSERT INTO [dbo].[locks] (%1) %2 ON CONFLICT ([type], [object]) DO NOTHING")
        .arg(columns.join(QStringLiteral(", ")), selection.isEmpty()
                                                     ? QStringLiteral("VALUES ") + values.join(QStringLiteral(", "))
                                                     : QString(selection).replace(QStringLiteral("%1"), serverValues));
}

// A row of locks as it was met: who holds it since when, the program session that took it, and whether the
// server session that wrote it has ended.
struct TMetLock {
    QString Type, Object, User;
    QVariant On;
    QString Session;
    bool ServerSessionEnded = false;
};

// The rows of the type's objects, by object key.
QHash<QString, TMetLock> MeetLocks(const QSqlDatabase &db, const QString &type, const QStringList &objects)
{
    QHash<QString, TMetLock> met;
    if (objects.isEmpty())
        return met;
    TSqlParams params{{QStringLiteral(":type"), type}};
    QStringList names;
    for (const QString &object : objects) {
        names << QStringLiteral(":o%1").arg(names.size());
        params.append({names.last(), object});
    }
    QSqlQuery q = ExecSql(db,
                          QStringLiteral("SELECT [type], [object], [lockedby], [lockedon], [lockedsession], "
                                         "CASE WHEN %1 THEN 1 ELSE 0 END FROM [dbo].[locks] "
                                         "WHERE [type] = :type AND [object] IN (%2)")
                              .arg(TSqlDialect::ForDatabase(db).LockSessionEnded(), names.join(QStringLiteral(", "))),
                          params);
    while (q.next())
        met.insert(ObjectKey(q.value(1).toString()),
                   {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3),
                    q.value(4).toString(), q.value(5).toInt() == 1});
    return met;
}

// A lock is stale once the session that took it is known to be gone: a program of this machine that no longer
// runs, or a server session the server no longer has. This program's own rows are never stale here.
bool IsStale(const TMetLock &row)
{
    if (row.Session.compare(TLock::SessionId(), Qt::CaseInsensitive) == 0 && !row.Session.isEmpty())
        return false;
    return row.ServerSessionEnded || (!row.Session.isEmpty() && !TLock::SessionRuns(row.Session));
}

// Deletes a stale row as it was met (a lock somebody took since stays) and records the removal in the audit trail,
// as an administrator's removal is recorded; true when the row went.
bool RemoveStale(const QSqlDatabase &connection, const TMetLock &row, const QString &user)
{
    QSqlDatabase db(connection);
    TTransaction transaction(db);
    const QSqlQuery del = ExecSql(db,
                                  "DELETE FROM [dbo].[locks] WHERE [type] = :type AND [object] = :object "
                                  "AND [lockedby] = :user AND [lockedon] = :on",
                                  {{":type", row.Type}, {":object", row.Object}, {":user", row.User}, {":on", row.On}});
    const bool removed = del.numRowsAffected() == 1;
    if (removed) {
        TAudit audit(db);
        audit.SetUser(user);
        audit.Write(QStringLiteral("Removing stale lock %1 %2 of %3: the session that took it has ended.")
                        .arg(row.Type, row.Object, row.User));
    }
    transaction.Commit();
    return removed;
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
    // A row that goes (this session's leftover, or a stale one) leaves the object free for another attempt; a few
    // are enough, since each attempt that meets such a row removes it.
    for (int attempt = 0;; ++attempt) {
        fUserName = fOwnUser;
        fDate = IsNullDate(fOwnDate) ? Now() : fOwnDate;
        const QDateTime on = ToStoredPrecision(fDate);
        // The key decides between two workstations taking the same object at once: the loser inserts nothing and
        // reads the winner's row instead of failing.
        QSqlQuery insert = ExecSql(
            db, InsertLocksSql(db, {QStringLiteral(":type, :object, :user, :on, :session")}),
            {{":type", fType}, {":object", fObject}, {":user", fUserName}, {":on", on}, {":session", SessionId()}});
        if (insert.numRowsAffected() == 1) {
            fValid = true;
            fWrittenBy = fUserName;
            fWrittenOn = on;
            return true;
        }
        insert.finish();
        constexpr int kAttempts = 3;
        if (attempt + 1 < kAttempts && !GiveBackLeftovers(db, fType, {fObject}).isEmpty())
            continue;
        const QHash<QString, TMetLock> met = MeetLocks(db, fType, {fObject});
        const auto holder = met.constFind(ObjectKey(fObject));
        if (holder == met.constEnd())
            return false;
        if (attempt + 1 < kAttempts && IsStale(*holder) && RemoveStale(db, *holder, fOwnUser))
            continue;
        fUserName = holder->User;
        fDate = QDateTimeToDateTime(ParseStoredDateTime(holder->On));
        return false;
    }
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
    const QHash<QString, TMetLock> met = MeetLocks(connection, type, {object});
    const auto row = met.constFind(ObjectKey(object));
    if (row == met.constEnd())
        return false;
    return !(IsStale(*row) && RemoveStale(connection, *row, Defaults->CurrentUserName()));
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
    std::vector<TMetLock> met;
    {
        QSqlQuery q = ExecSql(connection,
                              QStringLiteral("SELECT [type], [object], [lockedby], [lockedon], [lockedsession], "
                                             "CASE WHEN %1 THEN 1 ELSE 0 END FROM [dbo].[locks] "
                                             "WHERE ([lockedsession] IS NOT NULL AND [lockedsession] <> :mine) OR %1 "
                                             "ORDER BY [type], [object]")
                                  .arg(TSqlDialect::ForDatabase(connection).LockSessionEnded()),
                              {{":mine", SessionId()}});
        while (q.next())
            met.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3),
                           q.value(4).toString(), q.value(5).toInt() == 1});
    }
    int released = 0;
    for (const TMetLock &row : met)
        if (IsStale(row) && RemoveStale(connection, row, userName))
            ++released;
    return released;
}

void TLock::ReclaimAfterReopen(const QSqlDatabase &connection)
{
    const TSqlDialect &dialect = TSqlDialect::ForDatabase(connection);
    const QStringList columns = dialect.LockSessionColumns();
    thread_local bool reclaiming = false;
    if (columns.isEmpty() || reclaiming)
        return;
    reclaiming = true;
    struct TDone {
        ~TDone() { reclaiming = false; }
    } done;
    for (TLock *lock : LiveLocks()) {
        if (!lock->fValid || lock->fConnectionName != connection.connectionName())
            continue;
        const TSqlParams params{{QStringLiteral(":type"), lock->fType},
                                {QStringLiteral(":object"), lock->fObject},
                                {QStringLiteral(":user"), lock->fWrittenBy},
                                {QStringLiteral(":on"), lock->fWrittenOn},
                                {QStringLiteral(":session"), SessionId()}};
        const QSqlQuery moved = ExecSql(
            connection,
            QStringLiteral("UPDATE [dbo].[locks] SET (%1) = (%2) WHERE [type] = :type AND [object] = :object "
                           "AND [lockedby] = :user AND [lockedon] = :on")
                .arg(columns.join(QStringLiteral(", ")), dialect.LockSessionValues().join(QStringLiteral(", "))),
            params);
        // A row another user removed as stale meanwhile is written again, unless somebody has taken the object.
        if (moved.numRowsAffected() == 0)
            ExecSql(connection, InsertLocksSql(connection, {QStringLiteral(":type, :object, :user, :on, :session")}),
                    params);
    }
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
// Locks to a statement where each lock has its own values: five each, well within what either backend binds to
// one statement.
constexpr size_t kLocksPerStatement = 64;

// The server takes the objects of a whole batch as one list value instead, which its key's index looks each up
// in: a list of values compared with every row of the type would cost it more than the row it writes.
bool ObjectsAsOneValue(const QSqlDatabase &db)
{
    return TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::PostgreSQL;
}

QString ObjectList(const std::vector<TLock *> &locks)
{
    QStringList objects;
    for (const TLock *lock : locks)
        objects << lock->Object();
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(objects)).toJson(QJsonDocument::Compact));
}

// The rows of the list's objects, as a statement's selection: each object with its place in the list.
const QString ListedObjects = QStringLiteral("SELECT CAST(w.value AS citext) AS [object], w.ordinality FROM "
                                             "json_array_elements_text(CAST(? AS json)) WITH ORDINALITY w");

// The locks of one statement, from this one on: a few dozen, or on the server all those that share who takes
// them and when.
std::vector<TLock *> Slice(const QSqlDatabase &db, const std::vector<TLock *> &locks, size_t from,
                           const std::function<bool(const TLock &, const TLock &)> &shareValues)
{
    size_t end = std::min(locks.size(), from + kLocksPerStatement);
    if (ObjectsAsOneValue(db))
        for (end = from + 1; end < locks.size() && shareValues(*locks[from], *locks[end]);)
            ++end;
    return std::vector<TLock *>(locks.begin() + qsizetype(from), locks.begin() + qsizetype(end));
}

// The objects of the rows that a statement ending in RETURNING [object] wrote or removed; its values are bound by
// position, so that a slice of many locks makes no name for each of its values.
QSet<QString> ObjectsReturned(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSet<QString> objects;
    QSqlQuery q = ExecKeptSqlValues(db, sql, values);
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
    for (TLock *lock : wanted) {
        lock->fUserName = lock->fOwnUser;
        lock->fDate = IsNullDate(lock->fOwnDate) ? now : lock->fOwnDate;
    }
    const auto sameWriting = [](const TLock &a, const TLock &b) {
        return a.fUserName == b.fUserName && ToStoredPrecision(a.fDate) == ToStoredPrecision(b.fDate);
    };
    int taken = 0;
    for (size_t from = 0; from < wanted.size();) {
        const std::vector<TLock *> chunk = Slice(fConnection, wanted, from, sameWriting);
        from += chunk.size();
        QVariantList values;
        QString sql;
        if (ObjectsAsOneValue(fConnection)) {
            const TLock &first = *chunk.front();
            values << fType << first.fUserName << ToStoredPrecision(first.fDate) << session << ObjectList(chunk);
            // Of two locks of one object the first is written, as in a list of rows.
            sql = InsertLocksSql(fConnection, {},
                                 QStringLiteral("SELECT CAST(? AS citext), w.[object], CAST(? AS citext), "
                                                "CAST(? AS timestamp(3)), CAST(? AS citext)%1 FROM (") +
                                     ListedObjects + QStringLiteral(") w ORDER BY w.ordinality"));
        } else {
            QStringList rows;
            for (const TLock *lock : chunk) {
                rows << QStringLiteral("?, ?, ?, ?, ?");
                values << fType << lock->fObject << lock->fUserName << ToStoredPrecision(lock->fDate) << session;
            }
            sql = InsertLocksSql(fConnection, rows);
        }
        // As for one lock, the key decides between workstations: what is not inserted is somebody's already.
        QSet<QString> inserted = ObjectsReturned(fConnection, sql + QStringLiteral(" RETURNING [object]"), values);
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
        QStringList objects;
        for (const TLock *lock : refused)
            objects << lock->fObject;
        const QHash<QString, TMetLock> holders = MeetLocks(fConnection, fType, objects);
        for (TLock *lock : refused) {
            const auto found = holders.constFind(ObjectKey(lock->fObject));
            if (found == holders.constEnd())
                continue;
            // A stale holder goes, and the lock is tried once more on its own (it names who took it meanwhile).
            if (IsStale(*found) && RemoveStale(fConnection, *found, fUserName)) {
                if (lock->Obtain())
                    ++taken;
                continue;
            }
            lock->fUserName = found->User;
            lock->fDate = QDateTimeToDateTime(ParseStoredDateTime(found->On));
        }
    }
    return taken;
}

bool TLocks::ReleaseAll()
{
    bool all = true;
    // Each row goes only as its lock wrote it, so that a row somebody took since stays. The locks of a run share
    // who wrote them and when: a statement gives back a slice of those that do, its objects one list the key's
    // index looks each up in, where a condition per lock would be tried against every row it could match.
    std::map<std::pair<QString, QDateTime>, std::vector<TLock *>> byWriting;
    for (const auto &lock : fLocks) {
        if (lock->fValid)
            byWriting[{lock->fWrittenBy, lock->fWrittenOn}].push_back(lock.get());
        else
            all = false;
    }
    const auto anyTwo = [](const TLock &, const TLock &) { return true; };
    for (const auto &[writing, held] : byWriting)
        for (size_t from = 0; from < held.size();) {
            const std::vector<TLock *> chunk = Slice(fConnection, held, from, anyTwo);
            from += chunk.size();
            QVariantList values;
            QString sql;
            if (ObjectsAsOneValue(fConnection)) {
                // The list drives: each object is looked up by the whole key on its own, and the rows found go by
                // their place, where a join the planner is free to order would compare every row of the type with
                // every object (the table's figures are those of a table of a few rows whatever this run wrote).
                values << ObjectList(chunk) << fType << writing.first << writing.second;
                sql = QStringLiteral("DELETE FROM [dbo].[locks] WHERE ctid = ANY(ARRAY(SELECT l.ctid FROM (") +
                      ListedObjects +
                      QStringLiteral(") w, LATERAL (SELECT k.ctid FROM [dbo].[locks] k WHERE k.[type] = CAST(? AS "
                                     "citext) AND k.[object] = w.[object] AND k.[lockedby] = CAST(? AS citext) AND "
                                     "k.[lockedon] = CAST(? AS timestamp(3)) OFFSET 0) l)) RETURNING [object]");
            } else {
                values << fType << writing.first << writing.second;
                for (const TLock *lock : chunk)
                    values << lock->fObject;
                sql = QStringLiteral("DELETE FROM [dbo].[locks] WHERE [type] = ? AND [lockedby] = ? AND [lockedon] = ? "
                                     "AND [object] IN (%1) RETURNING [object]")
                          .arg(QStringList(qsizetype(chunk.size()), QStringLiteral("?")).join(QStringLiteral(", ")));
            }
            QSet<QString> deleted = ObjectsReturned(fConnection, sql, values);
            for (TLock *lock : chunk)
                if (deleted.remove(ObjectKey(lock->fObject)))
                    lock->fValid = false;
        }
    return all;
}
