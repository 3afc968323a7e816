#pragma once
// Helpers of the printing tests: what pdfinfo and pdftotext say about a PDF file, small documents, and a print
// driven through its preview.
#include "shell/ScriptedDialogService.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

namespace printtest
{

// Drives a print through its preview: the preview's print command opens the print dialog, in which inDialog acts
// before the dialog is accepted, and the preview is closed once that print is through. The command runs only after
// the preview has paged the text, which a loaded machine can take seconds over, so no fixed wait will do.
inline void DrivePrintThroughPreview(TScriptedDialogService &dialogs, const std::function<void()> &inDialog = {})
{
    auto printed = std::make_shared<bool>(false);
    dialogs.DriveDialog([printed](QDialog &preview) {
        EXPECT_TRUE(QTest::qWaitFor([printed] { return *printed; }, 60000)) << "the print dialog opened";
        preview.done(mrOK);
    });
    dialogs.DriveDialog([printed, inDialog](QDialog &print) {
        EXPECT_EQ(print.objectName(), QStringLiteral("dlgPrint"));
        if (inDialog)
            inDialog();
        print.accept();
        *printed = true;
    });
}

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

struct TPdfWord {
    QString Text;
    double Left = 0, Right = 0, Top = 0; // points from the page's top left corner
};

// The words of the first page with where they stand, in reading order (pdftotext -bbox).
inline QList<TPdfWord> PdfWords(const QString &file)
{
    QList<TPdfWord> words;
    const QString out =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                              QStringLiteral("-l"), QStringLiteral("1"), file, QStringLiteral("-")});
    const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">([^<]*)</word>"));
    for (auto it = re.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.append({m.captured(4), m.captured(1).toDouble(), m.captured(3).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

// The word that follows the first word with this text on its line; an empty word when there is none.
inline TPdfWord WordAfter(const QList<TPdfWord> &words, const QString &text)
{
    for (qsizetype i = 0; i + 1 < words.size(); ++i)
        if (words[i].Text == text && std::abs(words[i + 1].Top - words[i].Top) < 2)
            return words[i + 1];
    return {};
}

inline TPdfWord Word(const QList<TPdfWord> &words, const QString &text)
{
    for (const TPdfWord &w : words)
        if (w.Text == text)
            return w;
    return {};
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

// RTF of a text followed by a small red picture (24 by 16 pixels, PNG).
inline QByteArray PictureRtf(const QByteArray &text)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 " + text +
           " {\\pict\\pngblip\\picw24\\pich16\\picwgoal720\\pichgoal480\r\n" + bytes.toHex() + "}\\par\r\n}";
}

// LibreOffice's PDF of a document, written into the folder with a profile of its own there; an empty name when
// LibreOffice is not installed (the caller skips that check with a message) or the conversion made nothing.
inline QString OfficePdf(const QString &document, const QString &folder)
{
    QProcess office;
    office.start(QStringLiteral("soffice"),
                 {QStringLiteral("-env:UserInstallation=file://") + folder + QStringLiteral("/lo-profile"),
                  QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                  QStringLiteral("--outdir"), folder, document});
    if (!office.waitForStarted(10000))
        return QString();
    if (!office.waitForFinished(50000)) {
        office.kill();
        office.waitForFinished();
        return QString();
    }
    const QString pdf = folder + QLatin1Char('/') + QFileInfo(document).completeBaseName() + QStringLiteral(".pdf");
    return QFileInfo::exists(pdf) ? pdf : QString();
}

inline bool OfficeInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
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
