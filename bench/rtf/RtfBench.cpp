// bench_rtf make DIR: writes table.rtf (20,000 rows of 3 bordered cells), fonts.rtf (100,000 runs over 4,000 fonts and
// 500 colours) and hostile.rtf (200 undecodable pictures that ask to be shown 4000 px wide, under 10 KB).
// bench_rtf load FILE: reads the file. bench_rtf save FILE: reads it, then writes it. Each phase prints its time;
// run it under farm-bench for the whole process and its peak memory.
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdio>

namespace
{

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray Table(int rows)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n";
    // Every cell has its four borders, as word processors write them.
    const QByteArray borders =
        "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
    for (int r = 0; r < rows; ++r)
        rtf += "\\trowd\\trgaph108" + borders + "\\cellx1440" + borders + "\\cellx4320" + borders +
               "\\cellx5760\\pard\\intbl\\f0\\fs20 Row " + QByteArray::number(r) + "\\cell\\b " +
               QByteArray::number(r * 7 % 100) + "\\b0\\cell Note\\cell\\row\r\n";
    return rtf + "\\pard After\\par\r\n}\r\n";
}

QByteArray Fonts(int fonts, int colours, int runs)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (int f = 0; f < fonts; ++f)
        rtf += "{\\f" + QByteArray::number(f) + "\\fnil\\fcharset0 Font" + QByteArray::number(f) + ";}";
    rtf += "}\r\n{\\colortbl ;";
    for (int c = 1; c <= colours; ++c)
        rtf += "\\red" + QByteArray::number(c % 256) + "\\green" + QByteArray::number(c / 256) + "\\blue7;";
    rtf += "}\r\n\\pard ";
    for (int r = 0; r < runs; ++r) {
        rtf += "\\f" + QByteArray::number(r % fonts) + "\\cf" + QByteArray::number(1 + r % colours) + " w" +
               QByteArray::number(r) + " ";
        if (r % 50 == 49)
            rtf += "\\par\r\n";
    }
    return rtf + "\\par\r\n}\r\n";
}

QByteArray Hostile(int pictures)
{
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard ";
    for (int i = 0; i < pictures; ++i)
        rtf +=
            "{\\pict\\emfblip\\picwgoal60000\\pichgoal60000 " + QByteArray::number(i, 16).rightJustified(4, '0') + "}";
    return rtf + "\\par}";
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_rtf make DIR | load FILE | save FILE\n");
        return 2;
    }
    const QByteArray mode = argv[1];
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (mode == "make") {
        const QDir dir(path);
        const bool ok = WriteFile(dir.filePath("table.rtf"), Table(20000)) &&
                        WriteFile(dir.filePath("fonts.rtf"), Fonts(4000, 500, 100000)) &&
                        WriteFile(dir.filePath("hostile.rtf"), Hostile(200));
        return ok ? 0 : 1;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    QTextDocument doc;
    QElapsedTimer timer;
    timer.start();
    rtf::ReadRtf(bytes, doc);
    std::printf("read %lld bytes: %lld ms, %d blocks\n", qint64(bytes.size()), qint64(timer.elapsed()),
                doc.blockCount());
    if (mode == "save") {
        timer.restart();
        const QByteArray written = rtf::WriteRtf(doc);
        std::printf("wrote %lld bytes: %lld ms\n", qint64(written.size()), qint64(timer.elapsed()));
    }
    return 0;
}
