#include "tests/common/TestSupport.h"
#include "tests/common/EndedRuns.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcessEnvironment>
#include <cstdio>
#include <vector>
#include <zlib.h>

namespace testsupport
{

TFileSizeLimit::TFileSizeLimit(rlim_t bytes)
{
    if (getrlimit(RLIMIT_FSIZE, &fPrevious) != 0)
        return;
    fHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = fPrevious;
    tiny.rlim_cur = bytes;
    fActive = setrlimit(RLIMIT_FSIZE, &tiny) == 0;
}

TFileSizeLimit::~TFileSizeLimit()
{
    if (fActive)
        setrlimit(RLIMIT_FSIZE, &fPrevious);
    std::signal(SIGXFSZ, fHandler);
}

TMemoryCap::TMemoryCap(quint64 megabytes)
{
    if (getrlimit(RLIMIT_AS, &fPrevious) != 0)
        return;
    unsigned long pages = 0;
    if (std::FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    if (pages == 0)
        return;
    rlimit cap = fPrevious;
    cap.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(megabytes) * 1024 * 1024;
    if (fPrevious.rlim_max != RLIM_INFINITY && cap.rlim_cur > fPrevious.rlim_max)
        cap.rlim_cur = fPrevious.rlim_max;
    fActive = setrlimit(RLIMIT_AS, &cap) == 0;
}

TMemoryCap::~TMemoryCap()
{
    if (fActive)
        setrlimit(RLIMIT_AS, &fPrevious);
}

QString FixturePath(const QString &relative)
{
    return QStringLiteral(TH_TEST_SOURCE_DIR "/fixtures/") + relative;
}

bool MatchesRecordedOutput(const QString &relative, const QByteArray &actual)
{
    const QString path = FixturePath(relative);
    if (qEnvironmentVariable("TH_RECORD_OUTPUTS") == QLatin1String("1"))
        return WriteFileBytes(path, actual);
    return ReadFileBytes(path) == actual;
}

QByteArray ReadFileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

namespace
{
void Put16(QByteArray &out, quint32 v)
{
    out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}
void Put32(QByteArray &out, quint32 v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
} // namespace

bool WriteZipBomb(const QString &path, const QList<QPair<QByteArray, QByteArray>> &plain, int entries,
                  quint32 entryBytes, qint64 declaredBytes)
{
    struct TEntry {
        QByteArray Name;
        quint16 Method;
        quint32 Crc, Packed, Size, Offset;
    };
    const QByteArray zeros(qsizetype(entryBytes), '\0');
    QByteArray deflated(qsizetype(compressBound(uLong(entryBytes))) + 64, '\0');
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
    z.avail_in = uInt(zeros.size());
    z.next_out = reinterpret_cast<Bytef *>(deflated.data());
    z.avail_out = uInt(deflated.size());
    const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
    deflated.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    if (!done)
        return false;
    const quint32 zeroCrc = quint32(crc32(0, reinterpret_cast<const Bytef *>(zeros.constData()), uInt(zeros.size())));
    QByteArray out;
    std::vector<TEntry> written;
    const auto add = [&](const QByteArray &name, quint16 method, quint32 crc, const QByteArray &data, quint32 size) {
        written.push_back({name, method, crc, quint32(data.size()), size, quint32(out.size())});
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, method);
        Put16(out, 0);
        Put16(out, 0x21);
        Put32(out, crc);
        Put32(out, quint32(data.size()));
        Put32(out, size);
        Put16(out, quint16(name.size()));
        Put16(out, 0);
        out += name;
        out += data;
    };
    for (const auto &[name, data] : plain)
        add(name, 0, quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()))), data,
            quint32(data.size()));
    const quint32 claimed = declaredBytes >= 0 ? quint32(declaredBytes) : entryBytes;
    for (int i = 0; i < entries; ++i)
        add(QStringLiteral("bomb/%1.bin").arg(i, 4, 10, QLatin1Char('0')).toLatin1(), 8, zeroCrc, deflated, claimed);
    const quint32 directory = quint32(out.size());
    for (const TEntry &e : written) {
        Put32(out, 0x02014b50);
        Put16(out, 20);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, e.Method);
        Put16(out, 0);
        Put16(out, 0x21);
        Put32(out, e.Crc);
        Put32(out, e.Packed);
        Put32(out, e.Size);
        Put16(out, quint16(e.Name.size()));
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put32(out, 0);
        Put32(out, e.Offset);
        out += e.Name;
    }
    const quint32 directorySize = quint32(out.size()) - directory;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, quint16(written.size()));
    Put16(out, quint16(written.size()));
    Put32(out, directorySize);
    Put32(out, directory);
    Put16(out, 0);
    return WriteFileBytes(path, out);
}

TStderrCapture::TStderrCapture() : fFile(std::tmpfile()), fSaved(::dup(2))
{
    std::fflush(stderr);
    ::dup2(::fileno(fFile), 2);
}

TStderrCapture::~TStderrCapture()
{
    Release();
    std::fclose(fFile);
}

std::string TStderrCapture::Text()
{
    Release();
    std::string text;
    std::rewind(fFile);
    for (int c = std::fgetc(fFile); c != EOF; c = std::fgetc(fFile))
        text += char(c);
    return text;
}

void TStderrCapture::Release()
{
    if (fSaved < 0)
        return;
    std::fflush(stderr);
    ::dup2(fSaved, 2);
    ::close(fSaved);
    fSaved = -1;
}

QString ConnectionSetting(const QString &settings, const QString &key)
{
    for (const QString &pair : settings.split(' ', Qt::SkipEmptyParts))
        if (pair.startsWith(key + "="))
            return pair.mid(key.size() + 1);
    return {};
}

namespace
{

QHash<QByteArray, TChildMain> &Children()
{
    static QHash<QByteArray, TChildMain> children;
    return children;
}

const char kChildVariable[] = "TH_TEST_CHILD";

} // namespace

bool RegisterTestChild(const char *name, TChildMain main)
{
    Children().insert(QByteArray(name), main);
    return true;
}

bool RunTestChild(int argc, char **argv, int &exitCode)
{
    const QByteArray name = qgetenv(kChildVariable);
    if (name.isEmpty())
        return false;
    const TChildMain main = Children().value(name);
    if (!main) {
        fprintf(stderr, "no test helper %s\n", name.constData());
        exitCode = 2;
        return true;
    }
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    exitCode = main(arguments);
    return true;
}

std::unique_ptr<QProcess> StartTestChild(const char *name, const QStringList &arguments, const QStringList &wrapper)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kChildVariable), QLatin1String(name));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A helper the test kills cannot remove its temporary folders itself: they go once it has ended, rather than
    // at the next run.
    QObject::connect(process.get(), &QProcess::finished,
                     [] { endedruns::RemoveLeftovers(QStringLiteral("Tollhaven-tests")); });
    if (wrapper.isEmpty())
        process->start(QCoreApplication::applicationFilePath(), arguments);
    else
        process->start(wrapper.first(), wrapper.mid(1) << QCoreApplication::applicationFilePath() << arguments);
    if (!process->waitForStarted(10000))
        return nullptr;
    return process;
}

QString WaitForLine(QProcess &process, const QStringList &wanted)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            if (wanted.contains(line))
                return line;
        }
        if (process.state() == QProcess::NotRunning)
            return {};
        process.waitForReadyRead(1000);
    }
    return {};
}

namespace
{
QString gXdgRoot;
}

void TXdgFolders::SetUp()
{
    // Neither in the temporary folder nor in the program's: both are tags that path encoding tries before the
    // XDG folders (a temporary folder of one component, the usual /tmp, is never one, but TMPDIR=/var/tmp/x is),
    // so paths in these folders would be encoded by them instead.
    fRoot = std::make_unique<QTemporaryDir>(QCoreApplication::applicationDirPath() + "/../xdg-XXXXXX");
    gXdgRoot = fRoot->path();
    qputenv("XDG_DATA_HOME", QFile::encodeName(gXdgRoot + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(gXdgRoot + "/config"));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(gXdgRoot + (fWritableShared ? "/shared" : "/missing-shared")));
    QDir().mkpath(gXdgRoot + "/config");
    if (fWritableShared)
        QDir().mkpath(gXdgRoot + "/shared");
}

void TXdgFolders::TearDown()
{
    fRoot.reset();
    gXdgRoot.clear();
}

QString TXdgFolders::Root()
{
    return gXdgRoot;
}

} // namespace testsupport
