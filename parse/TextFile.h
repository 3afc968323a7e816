#pragma once
// Reading and writing the tool's text files: byte-order-mark detection on input, and the four result
// encodings on output. Lines always leave this unit ended by CR LF, whatever the platform.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <memory>

class QTemporaryFile;

enum class TTextEncoding { teASCII, teUTF8, teUTF16LE, teUTF16BE };

namespace textfile
{

// The encoding a byte-order mark at the start of the bytes names; teASCII when there is none.
TTextEncoding EncodingFromBom(const QByteArray &AHead);

// Decodes bytes with byte-order-mark detection; without a mark UTF-8, or Windows-1252 when they are no UTF-8.
QString DecodeText(const QByteArray &ABytes);

QString FromWindows1252(const QByteArray &ABytes);

// Lines of a text as a string list holds them: breaks at CR LF, CR or LF, and a trailing break
// opens no empty last line.
QStringList SplitLines(const QString &AText);

// Every line followed by CR LF, the last one too.
QString JoinLinesCrLf(const QStringList &ALines);

// The lines in the given encoding, each ended by CR LF, with the byte-order mark of UTF-8 and UTF-16.
// 7-bit ASCII has no mark and writes "?" for every character outside it.
QByteArray EncodeLines(const QStringList &ALines, TTextEncoding AEncoding);

// Whole file decoded; throws EParseError naming the file when it cannot be opened.
QString ReadTextFile(const QString &AFileName);

// Replaces the file with the encoded lines; throws EParseError when it cannot be written.
void WriteLinesFile(const QString &AFileName, const QStringList &ALines, TTextEncoding AEncoding);
// Gives the file these bytes as its whole content: written beside it and renamed over it only once the write, the
// flush and the close all succeeded, so a full disk leaves the old file as it was. False when anything failed.
bool WriteWholeFile(const QString &AFileName, const QByteArray &ABytes);

// The lines of a file one at a time, decoded and split as ReadTextFile and SplitLines do, so that a file of any
// size is read in a buffer of fixed size.
class TLineReader
{
public:
    // Throws EParseError naming the file when it cannot be opened.
    explicit TLineReader(const QString &AFileName);
    // The next line; false at the end of the file.
    bool Next(QString &ALine);

private:
    void Fill();

    QString FFileName;
    QFile FFile;
    TTextEncoding FEncoding = TTextEncoding::teASCII;
    QStringDecoder FDecoder;
    // Bytes of a UTF-8 character that the last read cut in two.
    QByteArray FPending;
    QString FText;
    qsizetype FPos = 0;
    // Where the search for the end of the line at FPos goes on, so that a long line is searched once.
    qsizetype FScan = 0;
    bool FAtEnd = false;
    bool FStarted = false;
};

// A result file written line by line as WriteLinesFile writes it: into a new file beside the target, which
// replaces the target only when Commit is reached, so a failed run leaves the old result as it was.
class TLineWriter
{
public:
    // Throws EParseError ("Cannot create file") when the new file cannot be made.
    TLineWriter(const QString &AFileName, TTextEncoding AEncoding);
    ~TLineWriter();
    TLineWriter(const TLineWriter &) = delete;
    TLineWriter &operator=(const TLineWriter &) = delete;

    void Write(const QString &ALine);
    void Commit();

private:
    void Flush();

    QString FFileName;
    TTextEncoding FEncoding;
    // The new file beside the target; or the target itself when it is a device or a pipe, which is written into
    // rather than replaced.
    std::unique_ptr<QFile> FFile;
    bool FDirect = false;
    QByteArray FBuffer;
};

} // namespace textfile
