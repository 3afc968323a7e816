#pragma once
// A print service of the test's own: cupsd started on a socket in a temporary folder, with queues whose device
// is a file, so that each job's PDF lands where the test reads it, and this process's print client pointed at it
// (CUPS_SERVER, read by the print library at its first use, so the server is made before anything prints). Where
// cupsd cannot be started (not installed, not root) Why() says so and the test skips.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

class TCupsTestServer
{
public:
    TCupsTestServer()
    {
        const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/sbin"});
        if (cupsd.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("lpadmin")).isEmpty()) {
            fWhy = QStringLiteral("cupsd or lpadmin is not installed (cups-daemon, cups-client)");
            return;
        }
        if (::geteuid() != 0) {
            fWhy = QStringLiteral("cupsd needs root to run its queues");
            return;
        }
        if (!fDir.isValid()) {
            fWhy = QStringLiteral("no temporary folder");
            return;
        }
        const QString root = fDir.path();
        for (const char *sub : {"spool", "tmp", "cache", "state", "out", "bin/filter", "bin/backend"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        // The queues run as the scheduler's own user: they write the jobs there.
        Mode(root + "/out", 0777);
        Mode(root + "/tmp", 01777);
        fSocket = root + QStringLiteral("/cups.sock");
        Write(root + "/cupsd.conf", "Listen " + fSocket.toUtf8() +
                                        "\nLogLevel info\nBrowsing Off\nWebInterface No\nDefaultAuthType None\n"
                                        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                        "</Policy>\n");
        const QByteArray r = root.toUtf8();
        Write(root + "/cups-files.conf", "ServerRoot " + r + "\nRequestRoot " + r + "/spool\nTempDir " + r +
                                             "/tmp\nCacheDir " + r + "/cache\nStateDir " + r + "/state\nErrorLog " + r +
                                             "/error_log\nAccessLog " + r + "/access_log\nPageLog " + r +
                                             "/page_log\nServerBin " + r + "/bin\nFileDevice Yes\n");
        // The printer takes PDF as it is: the filter hands the job's bytes to the device unchanged.
        Write(root + "/bin/filter/passpdf", "#!/bin/sh\nif [ -n \"$6\" ]; then exec cat \"$6\"; else exec cat; fi\n");
        Mode(root + "/bin/filter/passpdf", 0755);
        // The scheduler starts every filter through its own helper, which it looks for in its program folder.
        QFile::link(QStringLiteral("/usr/lib/cups/daemon"), root + "/bin/daemon");
        for (const char *folder : {"", "/bin", "/bin/filter", "/bin/backend"})
            Mode(root + QString::fromLatin1(folder), 0755);
        fDaemon.setProcessChannelMode(QProcess::MergedChannels);
        // A test that dies takes its scheduler with it.
        fDaemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        fDaemon.start(cupsd, {"-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"});
        if (!fDaemon.waitForStarted(10000)) {
            fWhy = QStringLiteral("cupsd could not be started: ") + fDaemon.errorString();
            return;
        }
        qputenv("CUPS_SERVER", fSocket.toUtf8());
        QElapsedTimer waited;
        waited.start();
        while (!Run("lpstat", {"-r"}) && waited.elapsed() < 15000 && fDaemon.state() == QProcess::Running)
            QThread::msleep(100);
        if (!Run("lpstat", {"-r"}))
            fWhy = QStringLiteral("cupsd did not answer: ") + QString::fromLocal8Bit(fDaemon.readAll());
    }

    ~TCupsTestServer()
    {
        if (fDaemon.state() != QProcess::NotRunning) {
            fDaemon.terminate();
            if (!fDaemon.waitForFinished(10000)) {
                fDaemon.kill();
                fDaemon.waitForFinished(5000);
            }
        }
        qunsetenv("CUPS_SERVER");
    }

    bool Running() const { return fWhy.isEmpty(); }
    const QString &Why() const { return fWhy; }

    // A queue whose paper is Letter or A4 ("Letter", "A4") and whose jobs land in Output(name).
    bool AddQueue(const QString &name, const QByteArray &paper)
    {
        const QString ppd = fDir.filePath(name + QStringLiteral(".ppd"));
        Write(ppd, Ppd(paper));
        // A scheduler busy on a loaded machine now and then turns lpadmin away; adding the same queue again is
        // harmless, so it is tried a few times before the test is failed.
        for (int attempt = 0;; ++attempt) {
            QString said;
            if (Run("lpadmin", {"-p", name, "-E", "-v", "file://" + Output(name), "-P", ppd}, &said))
                return true;
            if (attempt == 4) {
                std::fprintf(stderr, "lpadmin refused queue %s: %s\n", qPrintable(name), qPrintable(said));
                return false;
            }
            QThread::msleep(500);
        }
    }
    QString Output(const QString &name) const { return fDir.filePath(QStringLiteral("out/") + name + ".pdf"); }

    // Runs one of the print service's commands against this server; true when it ended well.
    bool Run(const QString &program, const QStringList &arguments, QString *output = nullptr) const
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, arguments);
        const bool ok = p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (output)
            *output = QString::fromLocal8Bit(p.readAll());
        return ok;
    }

    // The PDF of the queue's last job once it has been written whole, or empty after the time.
    QByteArray WaitForOutput(const QString &name, int milliseconds = 20000) const
    {
        QElapsedTimer waited;
        waited.start();
        do {
            QString out;
            Run("lpstat", {"-o", name}, &out);
            QFile file(Output(name));
            if (out.trimmed().isEmpty() && file.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = file.readAll();
                if (bytes.contains("%%EOF"))
                    return bytes;
            }
            QThread::msleep(100);
        } while (waited.elapsed() < milliseconds);
        return {};
    }

    // What the scheduler logged, for a failure's message.
    QString Log() const
    {
        QFile log(fDir.filePath(QStringLiteral("error_log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
    }

    // The names of the queue's jobs, done or not, as the print service keeps them.
    QStringList JobTitles(const QString &name) const
    {
        cups_job_t *jobs = nullptr;
        const int count = cupsGetJobs(&jobs, name.toLocal8Bit().constData(), 0, CUPS_WHICHJOBS_ALL);
        QStringList titles;
        for (int i = 0; i < count; ++i)
            titles << QString::fromUtf8(jobs[i].title);
        cupsFreeJobs(count, jobs);
        return titles;
    }

    // An attribute of the queue's newest job as the print service keeps it ("copies", "page-ranges", "page-set",
    // "outputorder", ...), as text; empty when the job or the attribute is not there.
    QString JobAttribute(const QString &name, const char *attribute) const
    {
        cups_job_t *jobs = nullptr;
        const int count = cupsGetJobs(&jobs, name.toLocal8Bit().constData(), 0, CUPS_WHICHJOBS_ALL);
        int id = 0;
        for (int i = 0; i < count; ++i)
            id = std::max(id, jobs[i].id);
        cupsFreeJobs(count, jobs);
        if (id == 0)
            return {};
        ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        const QByteArray uri = "ipp://localhost/printers/" + name.toUtf8();
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
        ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
        QString value;
        if (response) {
            if (ipp_attribute_t *found = ippFindAttribute(response, attribute, IPP_TAG_ZERO)) {
                char text[1024];
                ippAttributeString(found, text, sizeof text);
                value = QString::fromUtf8(text);
            }
            ippDelete(response);
        }
        return value;
    }

private:
    static void Mode(const QString &path, mode_t mode) { ::chmod(QFile::encodeName(path).constData(), mode); }
    static void Write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    }

    static QByteArray Ppd(const QByteArray &paper)
    {
        QByteArray ppd = "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                         "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"TESTPDF.PPD\"\n"
                         "*Manufacturer: \"Test\"\n*Product: \"(Test PDF)\"\n*ModelName: \"Test PDF\"\n"
                         "*ShortNickName: \"Test PDF\"\n*NickName: \"Test PDF\"\n*PSVersion: \"(3010.000) 0\"\n"
                         "*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
                         "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
                         "*TTRasterizer: Type42\n*cupsFilter2: \"application/pdf application/pdf 0 passpdf\"\n";
        for (const char *key : {"PageSize", "PageRegion"}) {
            const QByteArray k(key);
            ppd += "*OpenUI *" + k + ": PickOne\n*OrderDependency: 10 AnySetup *" + k + "\n*Default" + k + ": " +
                   paper + "\n*" + k + " Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*" + k +
                   " A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *" + k + "\n";
        }
        ppd += "*DefaultImageableArea: " + paper +
               "\n*ImageableArea Letter/US Letter: \"18 36 594 756\"\n*ImageableArea A4/A4: \"18 36 577 806\"\n"
               "*DefaultPaperDimension: " +
               paper + "\n*PaperDimension Letter/US Letter: \"612 792\"\n*PaperDimension A4/A4: \"595 842\"\n";
        return ppd;
    }

    QTemporaryDir fDir;
    QString fSocket;
    QProcess fDaemon;
    QString fWhy;
};
