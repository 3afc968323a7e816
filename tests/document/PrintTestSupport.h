#pragma once
// Helpers of the printing tests: what pdfinfo and pdftotext say about a PDF file, and small documents.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <ostream>

namespace printtest
{

// The output of a program (empty when it cannot run).
inline QString RunTool(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct TPdfInfo {
    int Pages = 0;
    double Width = 0, Height = 0; // points
};

inline TPdfInfo PdfInfo(const QString &file)
{
    TPdfInfo info;
    const QString out = RunTool(QStringLiteral("pdfinfo"), {file});
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    if (pages.hasMatch())
        info.Pages = pages.captured(1).toInt();
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(out);
    if (size.hasMatch()) {
        info.Width = size.captured(1).toDouble();
        info.Height = size.captured(2).toDouble();
    }
    return info;
}

// The text of the pages, one entry per page (pdftotext -layout separates pages by form feeds).
inline QStringList PdfPages(const QString &file)
{
    QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    QStringList pages = text.split(QChar(0x0C));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Numbers of the lines "Line NNN" in reading order, over all pages.
inline QList<int> LineNumbers(const QString &text)
{
    QList<int> numbers;
    QRegularExpression re(QStringLiteral("Line (\\d{3}) end"));
    for (auto it = re.globalMatch(text); it.hasNext();)
        numbers.append(it.next().captured(1).toInt());
    return numbers;
}

// With TH_KEEP_TEST_OUTPUT naming a folder, a copy of the file goes there to be looked at.
inline void KeepOutput(const QString &file)
{
    const QString folder = qEnvironmentVariable("TH_KEEP_TEST_OUTPUT");
    if (folder.isEmpty())
        return;
    const QString target = folder + QLatin1Char('/') + QFileInfo(file).fileName();
    QFile::remove(target);
    QFile::copy(file, target);
}

inline void KeepImage(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("TH_KEEP_TEST_OUTPUT");
    if (!folder.isEmpty())
        image.save(folder + QLatin1Char('/') + name);
}

} // namespace printtest
