#include "exchange/office/SheetReader.h"
#include "exchange/office/XlsCellStream.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>

namespace
{

const QString kReaderName = QStringLiteral("tollhaven-xls-read");
// More than the cells of the largest .xls sheet take in the reader's output.
constexpr qsizetype kMaxOutput = qsizetype(1) << 30;

} // namespace

QString TXlsReader::ReaderProgram()
{
    // Never looked up on the search path, where another program of that name may stand.
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    const QString beside = QDir(folder).absoluteFilePath(kReaderName);
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString named = qEnvironmentVariable("TOLLHAVEN_XLS_READER");
    return named.isEmpty() ? beside : named;
}

TSheetCells TXlsReader::ReadFirstSheet(const QString &fileName) const
{
    const auto fail = [&](const QString &why) {
        return ESheetError(QStringLiteral("The file \"%1\" cannot be read:\n%2.").arg(fileName, why));
    };
    const QString program = fProgram.isEmpty() ? ReaderProgram() : fProgram;
    QProcess reader;
    reader.setProgram(program);
    reader.setArguments({QStringLiteral("--memory-mb"), QString::number(fLimits.MemoryMb), fileName});
    reader.setStandardInputFile(QProcess::nullDevice());
    // What the reader says on a fault (a sanitizer's report, say) belongs in this program's own log.
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QDeadlineTimer deadline(fLimits.TimeoutMs);
    reader.start();
    if (!reader.waitForStarted(int(std::max<qint64>(deadline.remainingTime(), 1))))
        throw fail(QStringLiteral("the reader of .xls workbooks \"%1\" cannot be started").arg(program));
    // Read as it comes, so a reader that writes without end is stopped instead of filling this program's memory.
    QByteArray out;
    while (reader.state() != QProcess::NotRunning) {
        if (deadline.hasExpired() || out.size() > kMaxOutput) {
            reader.kill();
            reader.waitForFinished(-1);
            if (deadline.hasExpired())
                throw fail(QStringLiteral("reading it took longer than %1 seconds").arg(fLimits.TimeoutMs / 1000.0));
            throw fail(QStringLiteral("the workbook is damaged"));
        }
        reader.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 100)));
        out += reader.readAllStandardOutput();
    }
    out += reader.readAllStandardOutput();
    TSheetCells cells;
    QString why;
    const auto decoded = xlscellstream::Decode(out, cells, why);
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0 ||
        decoded == xlscellstream::TDecoded::Malformed)
        throw fail(QStringLiteral("the workbook is damaged"));
    if (decoded == xlscellstream::TDecoded::Error)
        throw fail(why);
    return cells;
}
