/*
 * Starts a private PostgreSQL server through a script and then controls it with psql and pg_ctl.
 * The constructor finds the binaries, runs the script, reads the port from its env file and stores
 * the settings; the first step that fails ends it with the reason in fWhy. Query and Restart both
 * go through RunAsOwner, which picks the system user and records failures, and the role and
 * session calls build on Query. The destructor stops the server before the temporary folder is
 * removed with its member.
 */
#include "tests/dbsupport/OwnServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <unistd.h>

namespace
{

QString ServerBinaries()
{
    QStringList found = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Sorted as numbers, because as text "9" would come after "16"; the last entry is then the
    // highest version.
    std::sort(found.begin(), found.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    return found.isEmpty() ? QString() : QStringLiteral("/usr/lib/postgresql/%1/bin").arg(found.last());
}

} // namespace

TOwnPgServer::TOwnPgServer(const QStringList &settings)
    : fBin(ServerBinaries()), fScript(QStringLiteral(TH_SOURCE_DIR "/scripts/pg-test-server.sh"))
{
    if (!fParent.isValid() || fBin.isEmpty()) {
        fWhy = QStringLiteral("no temporary folder or no PostgreSQL server binaries");
        return;
    }
    // The server's owner must reach the folder.
    QFile::setPermissions(fParent.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ExeGroup | QFileDevice::ExeOther);
    fDir = fParent.filePath(QStringLiteral("server"));
    QProcess start;
    start.setProcessChannelMode(QProcess::MergedChannels);
    start.start(QStringLiteral("bash"), {fScript, QStringLiteral("start"), fDir});
    if (!start.waitForFinished(120000) || start.exitCode() != 0) {
        fWhy = QStringLiteral("the server did not start: ") + QString::fromLocal8Bit(start.readAll());
        return;
    }
    // Set before the port and settings are dealt with, so the destructor stops the server even
    // when one of those steps fails.
    fStarted = true;
    QFile env(fDir + QStringLiteral("/env"));
    if (env.open(QIODevice::ReadOnly)) {
        const auto m = QRegularExpression(QStringLiteral("port=(\\d+)")).match(QString::fromUtf8(env.readAll()));
        fPort = m.hasMatch() ? m.captured(1).toInt() : 0;
    }
    if (fPort == 0) {
        fWhy = QStringLiteral("the server's port is not known");
        return;
    }
    // Written into the server's own configuration, so that a start after a stop takes the same settings as the
    // script's first start gave on its command line.
    QStringList all = {
        QStringLiteral("port=%1").arg(fPort),           QStringLiteral("unix_socket_directories='%1'").arg(fDir),
        QStringLiteral("listen_addresses='127.0.0.1'"), QStringLiteral("fsync=off"),
        QStringLiteral("synchronous_commit=off"),       QStringLiteral("full_page_writes=off"),
        QStringLiteral("max_connections=300")};
    // The caller's settings come last and so win: "max_connections=20" replaces the 300 above.
    all << settings;
    for (const QString &setting : all) {
        // Only the first '=' splits, so a value may contain more of them. The value goes into the
        // SQL as written, which is why text values carry their own quotes.
        const qsizetype eq = setting.indexOf('=');
        bool ok = false;
        Query(QStringLiteral("ALTER SYSTEM SET %1 = %2").arg(setting.left(eq), setting.mid(eq + 1)), &ok);
        if (!ok) {
            fWhy = QStringLiteral("the server does not take ") + setting;
            return;
        }
    }
    // ALTER SYSTEM only writes the configuration file, and a setting such as max_connections takes
    // effect at a server start. Without extra settings the running server needs no restart.
    if (!settings.isEmpty())
        Restart(0);
}

TOwnPgServer::~TOwnPgServer()
{
    if (!fStarted)
        return;
    QProcess stop;
    stop.start(QStringLiteral("bash"), {fScript, QStringLiteral("stop"), fDir});
    stop.waitForFinished(120000);
}

QString TOwnPgServer::Settings(const QString &user) const
{
    const QString role = user.isEmpty() ? QStringLiteral("th_test") : user;
    return QStringLiteral("host=127.0.0.1 port=%1 dbname=th_test user=%2 password=%2").arg(fPort).arg(role);
}

bool TOwnPgServer::RunAsOwner(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess p;
    // PostgreSQL's server refuses to run as root, so a root test run switches to the postgres
    // user; otherwise the current user owns the server.
    if (::geteuid() == 0)
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program}
                    << arguments);
    else
        p.start(program, arguments);
    const bool ended = p.waitForFinished(120000);
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    const QString errors = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    // A timeout, a crash and a nonzero exit code all count as failure; fWhy then gets the
    // program's error output, or "failed" when it wrote none.
    const bool ok = ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        fWhy = program + QStringLiteral(": ") + (errors.isEmpty() ? QStringLiteral("failed") : errors);
    return ok;
}

QString TOwnPgServer::Query(const QString &sql, bool *ok)
{
    QString out;
    // Port 0 means that the server's port was never learned, so psql is not run and ok becomes
    // false. The folder given to -h selects the Unix socket there. -qAtX leaves bare values
    // without headings, which the counting methods below turn straight into numbers.
    const bool done =
        fPort != 0 &&
        RunAsOwner(fBin + QStringLiteral("/psql"),
                   {QStringLiteral("-h"), fDir, QStringLiteral("-p"), QString::number(fPort), QStringLiteral("-U"),
                    QStringLiteral("postgres"), QStringLiteral("-d"), QStringLiteral("th_test"), QStringLiteral("-v"),
                    QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-qAtX"), QStringLiteral("-c"), sql},
                   &out);
    if (ok)
        *ok = done;
    return out;
}

bool TOwnPgServer::AddUser(const QString &name)
{
    bool ok = false;
    // The double quotes keep the name's case. An existing role makes the statement fail, and the
    // result is false.
    Query(QStringLiteral("CREATE ROLE \"%1\" LOGIN SUPERUSER").arg(name), &ok);
    return ok;
}

bool TOwnPgServer::Restart(int downMilliseconds)
{
    const QString data = fDir + QStringLiteral("/data");
    // The fast mode disconnects sessions instead of waiting for them, and -w returns only once the
    // server is down, so the pause below is real downtime.
    if (!RunAsOwner(fBin + QStringLiteral("/pg_ctl"),
                    {QStringLiteral("-D"), data, QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                     QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("stop")}))
        return false;
    if (downMilliseconds > 0)
        QThread::msleep(ulong(downMilliseconds));
    // No port or socket folder is passed, since the constructor stored them in the configuration.
    // -l sends the server's output to a file rather than into the pipes of pg_ctl, which ends
    // while the server runs on.
    return RunAsOwner(fBin + QStringLiteral("/pg_ctl"),
                      {QStringLiteral("-D"), data, QStringLiteral("-l"), fDir + QStringLiteral("/server.log"),
                       QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")});
}

int TOwnPgServer::EndSessionsOf(const QString &user)
{
    bool ok = false;
    // Each matching session gets a termination signal and is counted; it may still be closing when
    // the number comes back.
    const QString out = Query(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE "
                                             "usename = '%1'")
                                  .arg(QString(user).remove('\'')),
                              &ok);
    return ok ? out.toInt() : -1;
}

int TOwnPgServer::Sessions()
{
    bool ok = false;
    // The type filter leaves out background processes such as the checkpointer, and the pid test
    // leaves out the psql session that asks. Two open test connections therefore give 2.
    const QString out = Query(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client "
                                             "backend' AND pid <> pg_backend_pid()"),
                              &ok);
    return ok ? out.toInt() : -1;
}
