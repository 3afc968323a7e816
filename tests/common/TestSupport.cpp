#include "tests/common/TestSupport.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcessEnvironment>
#include <cstdio>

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

QString FixturePath(const QString &relative)
{
    return QStringLiteral(TH_TEST_SOURCE_DIR "/fixtures/") + relative;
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

std::unique_ptr<QProcess> StartTestChild(const char *name, const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kChildVariable), QLatin1String(name));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QCoreApplication::applicationFilePath(), arguments);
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

} // namespace testsupport
