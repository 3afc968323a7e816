#pragma once
// Reading and writing the tool's text files: byte-order-mark detection on input, and the four result
// encodings on output. Lines always leave this unit ended by CR LF, whatever the platform.
#include <QByteArray>
#include <QString>
#include <QStringList>

enum class TTextEncoding { teASCII, teUTF8, teUTF16LE, teUTF16BE };

namespace textfile
{

// The encoding a byte-order mark at the start of the bytes names; teASCII when there is none.
TTextEncoding EncodingFromBom(const QByteArray &AHead);

// Decodes bytes with byte-order-mark detection; without a mark the locale's encoding (UTF-8) is used.
QString DecodeText(const QByteArray &ABytes);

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

} // namespace textfile
