/*
 * Turns text files into lines and lines into text files, in UTF-8, UTF-16 or ASCII. A file is
 * handled whole, by ReadTextFile, SplitLines and WriteLinesFile, or a line at a time, by
 * TLineReader and TLineWriter, which buffer blocks. Lines are handed over without their breaks:
 * CR, LF and CR LF all end a line when read, and CR LF is written. Output is staged in a temporary
 * file beside the target and renamed over it at the end, except for targets such as devices.
 * Failures raise EParseError, but WriteWholeFile returns false.
 */
#include "parse/TextFile.h"

#include "parse/ParseError.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace textfile
{

// teASCII here means that no mark was found, not that the bytes are ASCII: the readers go on to
// try UTF-8. For the writers the same value means real ASCII.
TTextEncoding EncodingFromBom(const QByteArray &AHead)
{
    if (AHead.startsWith("\xEF\xBB\xBF"))
        return TTextEncoding::teUTF8;
    if (AHead.startsWith("\xFF\xFE"))
        return TTextEncoding::teUTF16LE;
    if (AHead.startsWith("\xFE\xFF"))
        return TTextEncoding::teUTF16BE;
    return TTextEncoding::teASCII;
}

QString DecodeText(const QByteArray &ABytes)
{
    switch (EncodingFromBom(ABytes)) {
    case TTextEncoding::teUTF8:
        return QString::fromUtf8(ABytes.constData() + 3, ABytes.size() - 3);
    case TTextEncoding::teUTF16LE: {
        QStringDecoder dec(QStringDecoder::Utf16LE);
        return dec(QByteArrayView(ABytes).sliced(2));
    }
    case TTextEncoding::teUTF16BE: {
        QStringDecoder dec(QStringDecoder::Utf16BE);
        return dec(QByteArrayView(ABytes).sliced(2));
    }
    case TTextEncoding::teASCII:
        break;
    }
    // Without a mark a file is UTF-8, as this system writes text; bytes that cannot be UTF-8 come from a Windows
    // program, which wrote its code page.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(ABytes);
    // The choice holds for the whole text: a single invalid sequence makes every byte be read as
    // the code page, so the two are never mixed.
    return utf8.hasError() ? FromWindows1252(ABytes) : text;
}

QString FromWindows1252(const QByteArray &ABytes)
{
    // 0x80 to 0x9F, where the code page differs from Latin-1; its five unused bytes keep their control codes.
    static constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text(ABytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < ABytes.size(); ++i) {
        const uchar b = uchar(ABytes[i]);
        // 0x93 takes kHigh[0x13], which is 0x201C, while 0xE9 lies outside the table's range and
        // keeps its value. Each byte gives exactly one character, so the uninitialized text is
        // filled completely.
        out[i] = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    }
    return text;
}

// A break ends a line and does not start another, so a, LF, LF, b, LF gives three lines: a, an
// empty one and b. Empty text gives no lines, and a last line without a break still counts.
QStringList SplitLines(const QString &AText)
{
    QStringList lines;
    const qsizetype n = AText.size();
    const QChar *d = AText.constData();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = d[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(AText.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && d[i + 1] == u'\n')
                ++i;
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < n)
        lines.append(AText.mid(start));
    return lines;
}

QString JoinLinesCrLf(const QStringList &ALines)
{
    qsizetype total = 0;
    for (const QString &l : ALines)
        total += l.size() + 2;
    QString out;
    out.reserve(total);
    for (const QString &l : ALines) {
        out += l;
        out += QLatin1String("\r\n");
    }
    return out;
}

namespace
{

void AppendAscii(QByteArray &AOut, const QString &AText)
{
    const qsizetype n = AText.size();
    const QChar *d = AText.constData();
    qsizetype at = AOut.size();
    AOut.resize(at + n);
    char *out = AOut.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (c < 0x80) {
            out[at++] = char(c);
        } else {
            // One replacement per character, so a surrogate pair counts once.
            if (QChar::isHighSurrogate(c) && i + 1 < n && d[i + 1].isLowSurrogate())
                ++i;
            out[at++] = '?';
        }
    }
    // The buffer was grown by one byte per UTF-16 unit, which is the most that can be needed. A
    // surrogate pair between a and b makes 4 units but only the 3 bytes a?b, so the unused rest is
    // cut off.
    AOut.resize(at);
}

// Shifts rather than a memory copy set the byte order, so the machine's own does not matter:
// 0x20AC gives AC 20 in little-endian and 20 AC in big-endian. Surrogates pass through as two
// units.
void AppendUtf16(QByteArray &AOut, const QString &AText, bool ABigEndian)
{
    const qsizetype n = AText.size();
    const QChar *d = AText.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        const char lo = char(c & 0xFF);
        const char hi = char(c >> 8);
        if (ABigEndian) {
            AOut.append(hi);
            AOut.append(lo);
        } else {
            AOut.append(lo);
            AOut.append(hi);
        }
    }
}

} // namespace

namespace
{

// Shared by EncodeLines and TLineWriter, so both produce the same bytes for a line. The mark is
// left to them, as it belongs only at the start.
void AppendLine(QByteArray &AOut, const QString &ALine, TTextEncoding AEncoding)
{
    switch (AEncoding) {
    case TTextEncoding::teASCII:
        AppendAscii(AOut, ALine);
        AOut.append("\r\n");
        break;
    case TTextEncoding::teUTF8:
        AOut.append(ALine.toUtf8());
        AOut.append("\r\n");
        break;
    case TTextEncoding::teUTF16LE:
    case TTextEncoding::teUTF16BE: {
        const bool be = AEncoding == TTextEncoding::teUTF16BE;
        AppendUtf16(AOut, ALine, be);
        AppendUtf16(AOut, QStringLiteral("\r\n"), be);
        break;
    }
    }
}

QByteArray ByteOrderMark(TTextEncoding AEncoding)
{
    switch (AEncoding) {
    case TTextEncoding::teUTF8:
        return QByteArray("\xEF\xBB\xBF");
    case TTextEncoding::teUTF16LE:
        return QByteArray("\xFF\xFE");
    case TTextEncoding::teUTF16BE:
        return QByteArray("\xFE\xFF");
    case TTextEncoding::teASCII:
        break;
    }
    return QByteArray();
}

} // namespace

QByteArray EncodeLines(const QStringList &ALines, TTextEncoding AEncoding)
{
    QByteArray out = ByteOrderMark(AEncoding);
    qsizetype total = 0;
    for (const QString &l : ALines)
        total += l.size() + 2;
    // Only an estimate to save reallocations. Lines ab and c make a total of 4 + 3 = 7, so 14
    // bytes plus the mark for UTF-16, which is exact; UTF-8 may need fewer or more, and the array
    // still grows.
    out.reserve(out.size() + (AEncoding == TTextEncoding::teASCII ? total : 2 * total));
    for (const QString &l : ALines)
        AppendLine(out, l, AEncoding);
    return out;
}

QString ReadTextFile(const QString &AFileName)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EParseError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, f.errorString()));
    // readAll returns what it got even when reading breaks off, so only the error state checked
    // next tells a short read from a short file.
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EParseError(QStringLiteral("Cannot read file \"%1\". %2").arg(AFileName, f.errorString()));
    return DecodeText(bytes);
}

void WriteLinesFile(const QString &AFileName, const QStringList &ALines, TTextEncoding AEncoding)
{
    // Staged like a filled template, so a full disk leaves the old file as it was.
    TLineWriter writer(AFileName, AEncoding);
    for (const QString &line : ALines)
        writer.Write(line);
    // Without this call the staged file vanishes with the writer and the target keeps its old
    // content.
    writer.Commit();
}

namespace
{
// The finished temporary file takes the target's place in one rename, so there is no moment without either of them,
// with the permissions a newly created file gets. False, with the reason, when the flush, the close or the rename
// failed; the temporary file then goes with its object.
bool PutInPlace(QTemporaryFile &AFile, const QString &ATarget, QString &AReason)
{
    if (!AFile.flush()) {
        AReason = AFile.errorString();
        return false;
    }
    // QTemporaryFile creates its file for the owner alone, and the rename would carry those
    // permissions over to the target.
    AFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    AFile.close();
    if (AFile.error() != QFileDevice::NoError) {
        AReason = AFile.errorString();
        return false;
    }
    // std::rename is used because QFile::rename refuses an existing target. A rename works only
    // within one file system, which is why the callers build the temporary name from the target's
    // own path.
    if (std::rename(QFile::encodeName(AFile.fileName()).constData(), QFile::encodeName(ATarget).constData()) != 0) {
        AReason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The temporary name no longer exists, so the destructor must not try to delete by it.
    AFile.setAutoRemove(false);
    return true;
}
} // namespace

bool WriteWholeFile(const QString &AFileName, const QByteArray &ABytes)
{
    QTemporaryFile file(AFileName + ".XXXXXX");
    QString reason;
    // The steps stop at the first failure, a short write included, and the target then stays
    // untouched. The reason is dropped, since the caller gets only true or false.
    return file.open() && file.write(ABytes) == ABytes.size() && PutInPlace(file, AFileName, reason);
}

// --- TLineReader ---

namespace
{
// 64 KiB: the size of one read, and the fill level at which TLineWriter empties its buffer.
constexpr qsizetype kReadSize = 1 << 16;
}

TLineReader::TLineReader(const QString &AFileName) : FFileName(AFileName), FFile(AFileName)
{
    if (!FFile.open(QIODevice::ReadOnly))
        throw EParseError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, FFile.errorString()));
}

namespace
{
// Where the bytes stop being whole UTF-8 characters: the start of a character the end of the bytes cuts short,
// or the size when none is.
qsizetype WholeUtf8(const QByteArray &ABytes)
{
    // Steps back over at most three continuation bytes to the lead byte, whose value tells the
    // character's length. For 61 E2 82, start ends at 2 and the lead is E2, which needs 3 bytes
    // where only 2 are there, so the result is 1 and E2 82 waits. If no lead byte is found there,
    // nothing is held back.
    qsizetype start = ABytes.size();
    for (int back = 0; back < 3 && start > 0 && (uchar(ABytes[start - 1]) & 0xC0) == 0x80; ++back)
        --start;
    if (start == 0 || uchar(ABytes[start - 1]) < 0xC0)
        return ABytes.size();
    const uchar lead = uchar(ABytes[start - 1]);
    const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return ABytes.size() - (start - 1) < length ? start - 1 : ABytes.size();
}
} // namespace

void TLineReader::Fill()
{
    QByteArray bytes = FFile.read(kReadSize);
    if (FFile.error() != QFileDevice::NoError)
        throw EParseError(QStringLiteral("Cannot read file \"%1\". %2").arg(FFileName, FFile.errorString()));
    // The mark can stand only at the start of the file, so the first block alone decides the
    // encoding and the decoder for all later ones.
    if (!FStarted) {
        FStarted = true;
        FEncoding = EncodingFromBom(bytes);
        switch (FEncoding) {
        case TTextEncoding::teUTF8:
            bytes.remove(0, 3);
            FDecoder = QStringDecoder(QStringDecoder::Utf8);
            break;
        case TTextEncoding::teUTF16LE:
            bytes.remove(0, 2);
            FDecoder = QStringDecoder(QStringDecoder::Utf16LE);
            break;
        case TTextEncoding::teUTF16BE:
            bytes.remove(0, 2);
            FDecoder = QStringDecoder(QStringDecoder::Utf16BE);
            break;
        case TTextEncoding::teASCII:
            FDecoder = QStringDecoder(QStringDecoder::Utf8);
            break;
        }
    }
    FAtEnd = FFile.atEnd();
    // Drops the lines already handed out, so the buffer does not grow with the file. Both
    // positions move along: FPos 10 and FScan 25 become 0 and 15.
    FText.remove(0, FPos);
    FScan -= FPos;
    FPos = 0;
    if (FEncoding == TTextEncoding::teUTF16LE || FEncoding == TTextEncoding::teUTF16BE) {
        // This decoder keeps its state between calls, so a unit or surrogate pair split by two
        // reads is joined by the decoder itself.
        FText += FDecoder(bytes);
        return;
    }
    // UTF-8 goes to the decoder in whole characters. A character a read cuts in two waits for the next read; one
    // the file itself cuts short is decoded on its own, as it would be at the end of the whole text.
    bytes.prepend(FPending);
    const qsizetype whole = WholeUtf8(bytes);
    FPending = bytes.mid(whole);
    bytes.truncate(whole);
    FText += FDecoder(bytes);
    if (FAtEnd && !FPending.isEmpty()) {
        FText += QString::fromUtf8(FPending);
        FPending.clear();
    }
}

bool TLineReader::Next(QString &ALine)
{
    while (true) {
        const QChar *d = FText.constData();
        const qsizetype n = FText.size();
        // FScan marks how far earlier passes searched in vain, so a line longer than a block is
        // not searched from its start after each Fill. Once a line was returned, FPos can lie
        // ahead of it, hence the larger of the two.
        qsizetype i = std::max(FPos, FScan);
        for (; i < n; ++i) {
            const QChar c = d[i];
            if (c != u'\r' && c != u'\n')
                continue;
            // A CR at the end of what is decoded may be the first half of CR LF.
            if (c == u'\r' && i + 1 == n && !FAtEnd)
                break;
            ALine = FText.mid(FPos, i - FPos);
            FPos = (c == u'\r' && i + 1 < n && d[i + 1] == u'\n') ? i + 2 : i + 1;
            return true;
        }
        // If the loop stopped at a final CR, i still points to it, and the scan meets it again
        // after Fill with the next character in sight.
        FScan = i;
        // Text left without a break is the last line. If nothing is left, a final break has
        // already ended its line and no empty one follows, as in SplitLines.
        if (FAtEnd) {
            if (FPos >= FText.size())
                return false;
            ALine = FText.mid(FPos);
            FPos = FText.size();
            return true;
        }
        Fill();
    }
}

// --- TLineWriter ---

TLineWriter::TLineWriter(const QString &AFileName, TTextEncoding AEncoding) : FFileName(AFileName), FEncoding(AEncoding)
{
    const QFileInfo target(AFileName);
    // True for an existing target such as a device or a pipe, which a rename would replace with a
    // plain file. A folder is not written directly; there the rename in Commit fails.
    FDirect = target.exists() && !target.isFile() && !target.isDir();
    if (FDirect)
        FFile = std::make_unique<QFile>(AFileName);
    else
        FFile = std::make_unique<QTemporaryFile>(AFileName + ".XXXXXX");
    // FDirect tells which type FFile holds, so the cast here and the one in Commit are valid only
    // while it is false.
    if (!(FDirect ? FFile->open(QIODevice::WriteOnly) : static_cast<QTemporaryFile &>(*FFile).open()))
        throw EParseError(QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, FFile->errorString()));
    // The mark waits in the buffer, so a result without any lines still gets it.
    FBuffer = ByteOrderMark(AEncoding);
}

// A staged file that was not committed is deleted here by QTemporaryFile, for instance when an
// exception ends the filling early.
TLineWriter::~TLineWriter() = default;

void TLineWriter::Write(const QString &ALine)
{
    AppendLine(FBuffer, ALine, FEncoding);
    if (FBuffer.size() >= kReadSize)
        Flush();
}

void TLineWriter::Flush()
{
    if (FFile->write(FBuffer) != FBuffer.size())
        throw EParseError(QStringLiteral("Cannot create file \"%1\". %2").arg(FFileName, FFile->errorString()));
    FBuffer.clear();
}

// Has to be the last call: it writes what is still buffered, and only then may the file take the
// target's place. On the direct path, close is the last chance to learn of a write error.
void TLineWriter::Commit()
{
    Flush();
    if (FDirect) {
        FFile->close();
        if (FFile->error() != QFileDevice::NoError)
            throw EParseError(QStringLiteral("Cannot create file \"%1\". %2").arg(FFileName, FFile->errorString()));
        return;
    }
    if (QString reason; !PutInPlace(static_cast<QTemporaryFile &>(*FFile), FFileName, reason))
        throw EParseError(QStringLiteral("Cannot create file \"%1\". %2").arg(FFileName, reason));
}

} // namespace textfile
