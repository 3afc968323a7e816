#include "data/Lock.h"
#include "data/Audit.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/Field.h"
#include "data/SqlUtils.h"
#include "util/SysUtils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlRecord>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <tuple>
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

// The first line of a small system file, or empty when it cannot be read.
QString FirstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readLine(256)).trimmed();
}

QString MachineId()
{
    const QString id = FirstLine(QStringLiteral("/etc/machine-id"));
    return id.isEmpty() ? FirstLine(QStringLiteral("/var/lib/dbus/machine-id")) : id;
}

// The namespace a process's number belongs to, as "pid:[inode]"; empty when it cannot be read.
QString PidNamespaceOf(const QString &process)
{
    char target[128];
    const QByteArray link = QStringLiteral("/proc/%1/ns/pid").arg(process).toLocal8Bit();
    const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
    return length > 0 ? QString::fromLatin1(target, int(length)) : QString();
}

QString NewSessionId()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

QString ObjectKey(const QString &object)
{
    // The column compares without case.
    return object.toLower();
}

bool SameId(const QString &a, const QString &b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// How long this program's lease runs, and how often it is renewed: often enough that a few renewals may fail
// (a server restarting, a network away for a while) before the lease runs out.
int LeaseSeconds()
{
    return std::max(2, Defaults->LockLeaseSeconds);
}

int RenewalMilliseconds()
{
    return std::clamp(LeaseSeconds() * 1000 / 5, 400, 30000);
}

// When this session's row was last written, per connection, by this machine's monotonic clock: only so that a
// lock taken soon after needs no statement of its own to renew it.
std::map<QString, QElapsedTimer> &Renewed()
{
    static std::map<QString, QElapsedTimer> renewed;
    return renewed;
}

// The lease is renewed off a timer of the program's own thread, while any lock is held.
void StartRenewing()
{
    static QPointer<QTimer> timer;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    if (!timer) {
        timer = new QTimer(app);
        QObject::connect(timer, &QTimer::timeout, timer, [] {
            if (std::none_of(LiveLocks().begin(), LiveLocks().end(), [](const TLock *lock) { return lock->Valid(); }))
                timer->stop();
            else
                TLock::RenewLeases();
        });
    }
    timer->setInterval(RenewalMilliseconds());
    if (!timer->isActive())
        timer->start();
}

// Renews this session's row on the connection's database, writing it anew where it is missing. Returns true when
// the lease had run out or the row was gone: somebody may have removed this session's locks meanwhile.
bool RenewSession(const QSqlDatabase &db)
{
    const TSqlDialect &dialect = TSqlDialect::ForDatabase(db);
    const TLock::TSession &own = TLock::OwnSession();
    const TSqlParams key{{QStringLiteral(":session"), own.Id}, {QStringLiteral(":lease"), LeaseSeconds()}};
    const QSqlQuery renew = ExecSql(
        db,
        QStringLiteral("UPDATE [dbo].[locksessions] SET [renewed] = %1, [lease] = :lease WHERE [session] = "
                       ":session AND NOT %2")
            .arg(dialect.LeaseNow(), dialect.LeaseRunOut(QStringLiteral("[renewed]"), QStringLiteral("[lease]"))),
        key);
    const bool ranOut = renew.numRowsAffected() != 1;
    if (ranOut)
        ExecSql(
            db,
            QStringLiteral("INSERT INTO [dbo].[locksessions] ([session], [host], [machine], [boot], [pidns], [pid], "
                           "[pidstart], [lease], [renewed]) VALUES (:session, :host, :machine, :boot, :pidns, "
                           ":pid, :start, :lease, %1) ON CONFLICT ([session]) DO UPDATE SET [renewed] = "
                           "excluded.[renewed], [lease] = excluded.[lease]")
                .arg(dialect.LeaseNow()),
            TSqlParams(key) << TSqlParams{{QStringLiteral(":host"), own.Host},
                                          {QStringLiteral(":machine"), own.Machine},
                                          {QStringLiteral(":boot"), own.Boot},
                                          {QStringLiteral(":pidns"), own.PidNamespace},
                                          {QStringLiteral(":pid"), own.Pid},
                                          {QStringLiteral(":start"), own.PidStart}});
    // Written inside a transaction of the caller's, the row may still be undone with it.
    if (InTransaction(db))
        Renewed().erase(db.connectionName());
    else
        Renewed()[db.connectionName()].start();
    return ranOut;
}

// Rows this session wrote that none of its locks holds any more were left when their release could not reach
// the database (a server away): they are this session's own and go, so that its user is not kept out of what
// nobody edits. Gives the objects whose rows went.
QSet<QString> GiveBackLeftovers(const QSqlDatabase &db, const QString &type, const QStringList &objects)
{
    QSet<QString> gone;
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

// The statement that writes lock rows, one "(...)" of values per row, or the rows of a selection; each row names
// the program session that takes it.
QString InsertLocksSql(const QStringList &rows, const QString &selection = {})
{
    QStringList values;
    for (const QString &row : rows)
        values << QStringLiteral("(%1)").arg(row);
    return QStringLiteral("INSERT INTO [dbo].[locks] ([type], [object], [lockedby], [lockedon], [lockedsession]) %1 "
                          "ON CONFLICT ([type], [object]) DO NOTHING")
        .arg(selection.isEmpty() ? QStringLiteral("VALUES ") + values.join(QStringLiteral(", ")) : selection);
}
} // namespace

// A row of locks as it was met: who holds it since when, the program session that took it, what its session
// row says of that session, and whether the session's lease has run out (or it has no row to renew).
struct TMetLock {
    QString Type, Object, User;
    QVariant On;
    TLock::TSession Holder;
    bool HasSessionRow = false;
    bool LeaseRunOut = false;
};

// Why a met lock keeps nobody out.
enum class TStale { No, SessionGone, LeaseRunOut };

struct TLockRows {
    // The columns MeetLocks reads, after which a condition on [locks] l and [locksessions] s may follow.
    static QString Select(const QSqlDatabase &db)
    {
        return QStringLiteral("SELECT l.[type], l.[object], l.[lockedby], l.[lockedon], l.[lockedsession], "
                              "s.[session], s.[host], s.[machine], s.[boot], s.[pidns], s.[pid], s.[pidstart], "
                              "CASE WHEN s.[session] IS NULL OR %1 THEN 1 ELSE 0 END FROM [dbo].[locks] l "
                              "LEFT JOIN [dbo].[locksessions] s ON s.[session] = l.[lockedsession] ")
            .arg(TSqlDialect::ForDatabase(db).LeaseRunOut(QStringLiteral("s.[renewed]"), QStringLiteral("s.[lease]")));
    }
    static TMetLock Read(const QSqlQuery &q)
    {
        TMetLock row{q.value(0).toString(),   q.value(1).toString(), q.value(2).toString(), q.value(3), {}, false,
                     q.value(12).toInt() == 1};
        row.Holder.Id = q.value(4).toString();
        row.HasSessionRow = !q.value(5).isNull();
        row.Holder.Host = q.value(6).toString();
        row.Holder.Machine = q.value(7).toString();
        row.Holder.Boot = q.value(8).toString();
        row.Holder.PidNamespace = q.value(9).toString();
        row.Holder.Pid = q.value(10).toLongLong();
        row.Holder.PidStart = q.value(11).isNull() ? -1 : q.value(11).toLongLong();
        return row;
    }

    // The rows of the type's objects, by object key, a few hundred to a statement.
    static QHash<QString, TMetLock> Meet(const QSqlDatabase &db, const QString &type, const QStringList &objects)
    {
        QHash<QString, TMetLock> met;
        if (TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::PostgreSQL) {
            // The server takes the objects as one list value: one statement text for every count, kept prepared,
            // where a name for each object had it prepare, plan and drop a statement of its own each time, three
            // round trips and hundreds of values to bind.
            QSqlQuery q = ExecKeptSql(
                db,
                Select(db) + QStringLiteral("WHERE l.[type] = :type AND l.[object] IN (SELECT CAST(w.value AS citext) "
                                            "FROM json_array_elements_text(CAST(:objects AS json)) w)"),
                {{QStringLiteral(":type"), type},
                 {QStringLiteral(":objects"),
                  QString::fromUtf8(
                      QJsonDocument(QJsonArray::fromStringList(objects)).toJson(QJsonDocument::Compact))}});
            while (q.next()) {
                const TMetLock row = Read(q);
                met.insert(ObjectKey(row.Object), row);
            }
            q.finish();
            return met;
        }
        constexpr qsizetype kPerStatement = 500;
        for (qsizetype from = 0; from < objects.size(); from += kPerStatement) {
            TSqlParams params{{QStringLiteral(":type"), type}};
            QStringList names;
            for (const QString &object : objects.mid(from, kPerStatement)) {
                names << QStringLiteral(":o%1").arg(names.size());
                params.append({names.last(), object});
            }
            QSqlQuery q = ExecSql(db,
                                  Select(db) + QStringLiteral("WHERE l.[type] = :type AND l.[object] IN (%1)")
                                                   .arg(names.join(QStringLiteral(", "))),
                                  params);
            while (q.next()) {
                const TMetLock row = Read(q);
                met.insert(ObjectKey(row.Object), row);
            }
        }
        return met;
    }

    // A lock keeps nobody out once the session that took it is provably gone, or once its lease has run out by
    // the database's clock (a row of no session renews nothing). This program's own rows are never stale here,
    // and neither is a row from before locks named their session: it waits for an administrator.
    static TStale Stale(const TMetLock &row)
    {
        if (row.Holder.Id.isEmpty() || SameId(row.Holder.Id, TLock::SessionId()))
            return TStale::No;
        if (row.HasSessionRow && TLock::SessionGone(row.Holder))
            return TStale::SessionGone;
        return row.LeaseRunOut ? TStale::LeaseRunOut : TStale::No;
    }

    // Deletes a stale row as it was met (a lock somebody took since stays, and so does one whose session renewed
    // its lease meanwhile) and records the removal in the audit trail, as an administrator's removal is recorded;
    // true when the row went.
    static bool RemoveStale(const QSqlDatabase &connection, const TMetLock &row, TStale why, const QString &user)
    {
        if (why == TStale::No)
            return false;
        QSqlDatabase db(connection);
        const TSqlDialect &dialect = TSqlDialect::ForDatabase(db);
        TTransaction transaction(db);
        QString sql = QStringLiteral("DELETE FROM [dbo].[locks] WHERE [type] = :type AND [object] = :object "
                                     "AND [lockedby] = :user AND [lockedon] = :on AND [lockedsession] = :session");
        if (why == TStale::LeaseRunOut)
            sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM [dbo].[locksessions] s WHERE s.[session] = "
                                  ":session AND NOT %1)")
                       .arg(dialect.LeaseRunOut(QStringLiteral("s.[renewed]"), QStringLiteral("s.[lease]")));
        const QSqlQuery del = ExecSql(db, sql,
                                      {{":type", row.Type},
                                       {":object", row.Object},
                                       {":user", row.User},
                                       {":on", row.On},
                                       {":session", row.Holder.Id}});
        const bool removed = del.numRowsAffected() == 1;
        if (removed) {
            TAudit audit(db);
            audit.SetUser(user);
            audit.Write(QStringLiteral("Removing stale lock %1 %2 of %3: %4")
                            .arg(row.Type, row.Object, row.User,
                                 why == TStale::SessionGone
                                     ? QStringLiteral("the session that took it has ended.")
                                     : QStringLiteral("the lease of the session that took it has run out.")));
        }
        transaction.Commit();
        return removed;
    }

    // Looks at the rows of the connection's held locks (all of them, or the one given): a row that is still this
    // session's stays; an object nobody holds is written again; otherwise the lock is lost to the row's holder.
    // The lost locks are told once all are looked at.
    static void Verify(const QSqlDatabase &db, TLock *only = nullptr)
    {
        std::map<QString, std::vector<TLock *>> held;
        for (TLock *lock : LiveLocks())
            if (lock->fValid && lock->fConnectionName == db.connectionName() && (!only || lock == only))
                held[lock->fType].push_back(lock);
        std::vector<std::tuple<QString, QString, QString, TDateTime>> lost;
        for (const auto &[type, locks] : held) {
            QStringList objects;
            for (const TLock *lock : locks)
                objects << lock->fObject;
            QHash<QString, TMetLock> met = Meet(db, type, objects);
            for (TLock *lock : locks) {
                auto row = met.constFind(ObjectKey(lock->fObject));
                if (row != met.constEnd() && SameId(row->Holder.Id, TLock::SessionId()))
                    continue;
                if (row == met.constEnd()) {
                    // Nobody holds the object: taken again, as this lock wrote it. Somebody may have saved it
                    // meanwhile; the save of what this lock guards is what checks for that.
                    const QSqlQuery insert =
                        ExecSql(db, InsertLocksSql({QStringLiteral(":type, :object, :user, :on, :session")}),
                                {{":type", lock->fType},
                                 {":object", lock->fObject},
                                 {":user", lock->fWrittenBy},
                                 {":on", lock->fWrittenOn},
                                 {":session", TLock::SessionId()}});
                    if (insert.numRowsAffected() == 1)
                        continue;
                    row = met.insert(ObjectKey(lock->fObject),
                                     Meet(db, type, {lock->fObject}).value(ObjectKey(lock->fObject)));
                }
                lock->fValid = false;
                lock->fUserName = row->User;
                lock->fDate = row->On.isNull() ? TDateTime(0) : QDateTimeToDateTime(ParseStoredDateTime(row->On));
                lost.emplace_back(lock->fType, lock->fObject, lock->fUserName, lock->fDate);
            }
        }
        for (const auto &[type, object, holder, since] : lost)
            emit TLockEvents::Instance().Lost(type, object, holder, since);
    }
};

namespace
{
// Before a lock is written: this session's row is there with a lease that runs, and when it had run out the
// locks it still holds are looked at first.
void EnsureSession(const QSqlDatabase &db)
{
    const auto renewed = Renewed().find(db.connectionName());
    if (renewed == Renewed().end() || !renewed->second.isValid() ||
        renewed->second.elapsed() >= RenewalMilliseconds()) {
        if (RenewSession(db))
            TLockRows::Verify(db);
    }
    StartRenewing();
}
} // namespace

TLockEvents &TLockEvents::Instance()
{
    static TLockEvents events;
    return events;
}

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
    EnsureSession(db);
    // A row that goes (this session's leftover, or a stale one) leaves the object free for another attempt; a few
    // are enough, since each attempt that meets such a row removes it.
    for (int attempt = 0;; ++attempt) {
        fUserName = fOwnUser;
        fDate = IsNullDate(fOwnDate) ? Now() : fOwnDate;
        const QDateTime on = ToStoredPrecision(fDate);
        // The key decides between two workstations taking the same object at once: the loser inserts nothing and
        // reads the winner's row instead of failing.
        QSqlQuery insert = ExecSql(
            db, InsertLocksSql({QStringLiteral(":type, :object, :user, :on, :session")}),
            {{":type", fType}, {":object", fObject}, {":user", fUserName}, {":on", on}, {":session", SessionId()}});
        if (insert.numRowsAffected() == 1) {
            fValid = true;
            fWrittenBy = fUserName;
            fWrittenOn = on;
            fWrittenAt.clear();
            return true;
        }
        insert.finish();
        constexpr int kAttempts = 3;
        if (attempt + 1 < kAttempts && !GiveBackLeftovers(db, fType, {fObject}).isEmpty())
            continue;
        const QHash<QString, TMetLock> met = TLockRows::Meet(db, fType, {fObject});
        const auto holder = met.constFind(ObjectKey(fObject));
        if (holder == met.constEnd())
            return false;
        if (attempt + 1 < kAttempts && TLockRows::RemoveStale(db, *holder, TLockRows::Stale(*holder), fOwnUser))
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
                            "AND [lockedby] = :user AND [lockedon] = :on AND [lockedsession] = :session",
                            {{":type", fType},
                             {":object", fObject},
                             {":user", fWrittenBy},
                             {":on", fWrittenOn},
                             {":session", SessionId()}});
    if (del.numRowsAffected() == 1)
        fValid = false;
    return true;
}

bool TLock::Confirm()
{
    if (!fValid)
        return false;
    const QSqlDatabase db = ConnectionByName(fConnectionName);
    // Kept until the caller's transaction ends, so that nobody removes the row between this look and the save.
    QSqlQuery kept = ExecSql(db,
                             QStringLiteral("SELECT [lockedsession] FROM [dbo].[locks] WHERE [type] = :type AND "
                                            "[object] = :object") +
                                 TSqlDialect::ForDatabase(db).KeepRowsClause(),
                             {{":type", fType}, {":object", fObject}});
    if (kept.next() && SameId(kept.value(0).toString(), SessionId()))
        return true;
    kept.finish();
    TLockRows::Verify(db, this);
    return fValid;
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
    // This session's rows go with it where it holds nothing any more; elsewhere its lease runs out.
    for (const auto &[name, renewed] : Renewed()) {
        const QSqlDatabase db = ConnectionByName(name);
        if (!db.isValid() || !db.isOpen())
            continue;
        try {
            ExecSql(db,
                    "DELETE FROM [dbo].[locksessions] WHERE [session] = :session AND NOT EXISTS (SELECT 1 FROM "
                    "[dbo].[locks] l WHERE l.[lockedsession] = :session)",
                    {{":session", SessionId()}});
        } catch (const std::exception &) {
        }
    }
    return released;
}

bool TLock::IsLocked(const QSqlDatabase &connection, const QString &type, const QString &object)
{
    const QHash<QString, TMetLock> met = TLockRows::Meet(connection, type, {object});
    const auto row = met.constFind(ObjectKey(object));
    if (row == met.constEnd())
        return false;
    return !TLockRows::RemoveStale(connection, *row, TLockRows::Stale(*row), Defaults->CurrentUserName());
}

const TLock::TSession &TLock::OwnSession()
{
    static const TSession own = [] {
        TSession session = SessionOf(::getpid());
        session.PidNamespace = PidNamespaceOf(QStringLiteral("self"));
        return session;
    }();
    return own;
}

TLock::TSession TLock::SessionOf(qint64 pid)
{
    TSession session;
    session.Id = NewSessionId();
    session.Host = QSysInfo::machineHostName();
    session.Machine = MachineId();
    session.Boot = FirstLine(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    session.PidStart = ProcessStart(pid);
    if (session.PidStart >= 0) {
        session.Pid = pid;
        session.PidNamespace = PidNamespaceOf(QString::number(pid));
    }
    return session;
}

bool TLock::SessionGone(const TSession &session)
{
    // A machine whose boot differs may be this one started again, or a copy of it that kept its identity: only
    // the lease can tell those apart.
    const TSession &own = OwnSession();
    if (!SameId(session.Machine, own.Machine) || !SameId(session.Boot, own.Boot) ||
        !SameId(session.PidNamespace, own.PidNamespace) || session.Pid <= 0 || session.PidStart < 0)
        return false;
    return ProcessStart(session.Pid) != session.PidStart;
}

int TLock::ReleaseStale(const QSqlDatabase &connection, const QString &userName)
{
    std::vector<TMetLock> met;
    {
        QSqlQuery q = ExecSql(connection,
                              TLockRows::Select(connection) +
                                  QStringLiteral("WHERE l.[lockedsession] IS NOT NULL AND l.[lockedsession] <> :mine "
                                                 "ORDER BY l.[type], l.[object]"),
                              {{":mine", SessionId()}});
        while (q.next())
            met.push_back(TLockRows::Read(q));
    }
    int released = 0;
    for (const TMetLock &row : met)
        if (TLockRows::RemoveStale(connection, row, TLockRows::Stale(row), userName))
            ++released;
    // The rows of sessions that hold nothing and renew nothing any more.
    ExecSql(connection,
            QStringLiteral("DELETE FROM [dbo].[locksessions] WHERE [session] <> :mine AND %1 AND NOT EXISTS (SELECT 1 "
                           "FROM [dbo].[locks] l WHERE l.[lockedsession] = [locksessions].[session])")
                .arg(TSqlDialect::ForDatabase(connection)
                         .LeaseRunOut(QStringLiteral("[renewed]"), QStringLiteral("[lease]"))),
            {{":mine", SessionId()}});
    return released;
}

void TLock::RenewLeases()
{
    std::set<QString> connections;
    for (const TLock *lock : LiveLocks())
        if (lock->fValid)
            connections.insert(lock->fConnectionName);
    for (const QString &name : connections) {
        const QSqlDatabase db = ConnectionByName(name);
        // A write transaction of the user's is left alone: the renewal would be undone with it. A connection
        // whose opening again failed is left to the user's next statement, so that a server that does not
        // answer does not hold the windows up at every turn; its reopen catches up.
        if (!db.isValid() || !db.isOpen() || InTransaction(db))
            continue;
        try {
            if (RenewSession(db))
                TLockRows::Verify(db);
        } catch (const std::exception &) {
            // The database is away: the next turn, or the reopen of the connection, catches up.
        }
    }
}

void TLock::ReclaimAfterReopen(const QSqlDatabase &connection)
{
    thread_local bool reclaiming = false;
    const bool holds = std::any_of(LiveLocks().begin(), LiveLocks().end(), [&](const TLock *lock) {
        return lock->fValid && lock->fConnectionName == connection.connectionName();
    });
    if (!holds || reclaiming)
        return;
    reclaiming = true;
    struct TDone {
        ~TDone() { reclaiming = false; }
    } done;
    RenewSession(connection);
    TLockRows::Verify(connection);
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
// A lock row k that is the one written for the listed object w, of the type, by the holder, at the moment bound in
// that order.
const QString OwnRowOfListed =
    QStringLiteral("k.[type] = CAST(? AS citext) AND k.[object] = w.[object] AND k.[lockedby] = CAST(? AS citext) "
                   "AND k.[lockedon] = CAST(? AS timestamp(3))");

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

// The objects of the rows that a statement ending in RETURNING [object] wrote or removed, by key, each with the
// row's place where the statement returns it as well; its values are bound by position, so that a slice of many
// locks makes no name for each of its values.
QHash<QString, QString> ObjectsReturned(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QHash<QString, QString> objects;
    QSqlQuery q = ExecKeptSqlValues(db, sql, values);
    const bool places = q.record().count() > 1;
    while (q.next())
        objects.insert(ObjectKey(q.value(0).toString()), places ? q.value(1).toString() : QString());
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
    if (wanted.empty())
        return 0;
    EnsureSession(fConnection);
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
            sql = InsertLocksSql({}, QStringLiteral("SELECT CAST(? AS citext), w.[object], CAST(? AS citext), "
                                                    "CAST(? AS timestamp(3)), CAST(? AS citext) FROM (") +
                                         ListedObjects + QStringLiteral(") w ORDER BY w.ordinality"));
        } else {
            QStringList rows;
            for (const TLock *lock : chunk) {
                rows << QStringLiteral("?, ?, ?, ?, ?");
                values << fType << lock->fObject << lock->fUserName << ToStoredPrecision(lock->fDate) << session;
            }
            sql = InsertLocksSql(rows);
        }
        // As for one lock, the key decides between workstations: what is not inserted is somebody's already.
        QHash<QString, QString> inserted = ObjectsReturned(
            fConnection,
            sql + (ObjectsAsOneValue(fConnection) ? QStringLiteral(" RETURNING [object], CAST(ctid AS text)")
                                                  : QStringLiteral(" RETURNING [object]")),
            values);
        std::vector<TLock *> refused;
        for (TLock *lock : chunk) {
            if (const auto row = inserted.constFind(ObjectKey(lock->fObject)); row != inserted.constEnd()) {
                lock->fWrittenAt = *row;
                inserted.erase(row);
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
        const QHash<QString, TMetLock> holders = TLockRows::Meet(fConnection, fType, objects);
        for (TLock *lock : refused) {
            const auto found = holders.constFind(ObjectKey(lock->fObject));
            if (found == holders.constEnd())
                continue;
            // A stale holder goes, and the lock is tried once more on its own (it names who took it meanwhile).
            if (TLockRows::RemoveStale(fConnection, *found, TLockRows::Stale(*found), fUserName)) {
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

bool TLocks::AnyTaken() const
{
    QStringList objects;
    for (const auto &lock : fLocks)
        if (!lock->fValid)
            objects << lock->fObject;
    return !objects.isEmpty() && !TLockRows::Meet(fConnection, fType, objects).isEmpty();
}

void TLocks::Forget()
{
    for (const auto &lock : fLocks)
        lock->fValid = false;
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
            std::vector<TLock *> chunk = Slice(fConnection, held, from, anyTwo);
            from += chunk.size();
            QVariantList values;
            QString sql;
            if (ObjectsAsOneValue(fConnection)) {
                // The rows a batch wrote go first by their places, each only while it is still the row its lock
                // wrote: no object compared with any other row. What is not found there is looked up below.
                std::vector<TLock *> placed, unplaced;
                for (TLock *lock : chunk)
                    (lock->fWrittenAt.isEmpty() ? unplaced : placed).push_back(lock);
                if (!placed.empty()) {
                    QStringList places;
                    for (const TLock *lock : placed)
                        places << QLatin1Char('"') + lock->fWrittenAt + QLatin1Char('"');
                    const QHash<QString, QString> deleted = ObjectsReturned(
                        fConnection,
                        QStringLiteral("DELETE FROM [dbo].[locks] WHERE ctid = ANY(ARRAY(SELECT k.ctid FROM "
                                       "unnest(CAST(? AS _tid)) WITH ORDINALITY p(at, place) JOIN (") +
                            ListedObjects +
                            QStringLiteral(") w ON w.ordinality = p.place, LATERAL (SELECT k.ctid FROM [dbo].[locks] k "
                                           "WHERE k.ctid = p.at AND ") +
                            OwnRowOfListed + QStringLiteral(" OFFSET 0) k)) RETURNING [object]"),
                        {QLatin1Char('{') + places.join(QLatin1Char(',')) + QLatin1Char('}'), ObjectList(placed), fType,
                         writing.first, writing.second});
                    for (TLock *lock : placed)
                        if (deleted.contains(ObjectKey(lock->fObject)))
                            lock->fValid = false;
                        else
                            unplaced.push_back(lock);
                }
                if (unplaced.empty())
                    continue;
                chunk = std::move(unplaced);
                // The list drives: each object is looked up by the whole key on its own, and the rows found go by
                // their place, where a join the planner is free to order would compare every row of the type with
                // every object (the table's figures are those of a table of a few rows whatever this run wrote).
                values << ObjectList(chunk) << fType << writing.first << writing.second;
                sql = QStringLiteral("DELETE FROM [dbo].[locks] WHERE ctid = ANY(ARRAY(SELECT l.ctid FROM (") +
                      ListedObjects + QStringLiteral(") w, LATERAL (SELECT k.ctid FROM [dbo].[locks] k WHERE ") +
                      OwnRowOfListed + QStringLiteral(" OFFSET 0) l)) RETURNING [object]");
            } else {
                values << fType << writing.first << writing.second;
                for (const TLock *lock : chunk)
                    values << lock->fObject;
                sql = QStringLiteral("DELETE FROM [dbo].[locks] WHERE [type] = ? AND [lockedby] = ? AND [lockedon] = ? "
                                     "AND [object] IN (%1) RETURNING [object]")
                          .arg(QStringList(qsizetype(chunk.size()), QStringLiteral("?")).join(QStringLiteral(", ")));
            }
            QHash<QString, QString> deleted = ObjectsReturned(fConnection, sql, values);
            for (TLock *lock : chunk)
                if (deleted.remove(ObjectKey(lock->fObject)))
                    lock->fValid = false;
        }
    return all;
}
