#include "util/Ansi.h"

namespace
{

// 0x80-0x9F of Windows-1252; the undefined bytes keep their own value (C1 controls), as Windows maps them.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int ByteOf(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u)
            return 0x80 + i;
    return -1;
}

} // namespace

QString AnsiToUnicode(const QByteArray &bytes)
{
    QString result;
    result.resize(bytes.size());
    QChar *out = result.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(char16_t(b));
    }
    return result;
}

QByteArray UnicodeToAnsi(const QString &text)
{
    QByteArray result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A character outside the basic plane is one character to the reader: one '?', not two.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            result.append('?');
            ++i;
            continue;
        }
        result.append(AnsiByteOf(c));
    }
    return result;
}

bool IsAnsiChar(QChar c)
{
    return ByteOf(c.unicode()) >= 0;
}

char AnsiByteOf(QChar c)
{
    const int b = ByteOf(c.unicode());
    return b < 0 ? '?' : static_cast<char>(b);
}
