#include "parse/TextFile.h"

#include "parse/ParseError.h"

#include <QFile>
#include <QStringDecoder>

namespace textfile
{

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
    return QString::fromUtf8(ABytes);
}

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
    AOut.resize(at);
}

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

QByteArray EncodeLines(const QStringList &ALines, TTextEncoding AEncoding)
{
    QByteArray out;
    switch (AEncoding) {
    case TTextEncoding::teASCII: {
        qsizetype total = 0;
        for (const QString &l : ALines)
            total += l.size() + 2;
        out.reserve(total);
        for (const QString &l : ALines) {
            AppendAscii(out, l);
            out.append("\r\n");
        }
        break;
    }
    case TTextEncoding::teUTF8:
        out.append("\xEF\xBB\xBF");
        for (const QString &l : ALines) {
            out.append(l.toUtf8());
            out.append("\r\n");
        }
        break;
    case TTextEncoding::teUTF16LE:
    case TTextEncoding::teUTF16BE: {
        const bool be = AEncoding == TTextEncoding::teUTF16BE;
        out.append(be ? "\xFE\xFF" : "\xFF\xFE");
        for (const QString &l : ALines) {
            AppendUtf16(out, l, be);
            AppendUtf16(out, QStringLiteral("\r\n"), be);
        }
        break;
    }
    }
    return out;
}

QString ReadTextFile(const QString &AFileName)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EParseError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, f.errorString()));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EParseError(QStringLiteral("Cannot read file \"%1\". %2").arg(AFileName, f.errorString()));
    return DecodeText(bytes);
}

void WriteLinesFile(const QString &AFileName, const QStringList &ALines, TTextEncoding AEncoding)
{
    const QByteArray bytes = EncodeLines(ALines, AEncoding);
    QFile f(AFileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        throw EParseError(QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, f.errorString()));
    f.close();
}

} // namespace textfile
