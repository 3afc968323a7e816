/*
 * Converts RTF text bytes to Unicode and single characters back to bytes. FromCharset turns a
 * font's charset into a page number for Decode and EncodeChar; both handle Windows-1252 and the
 * symbol page themselves and send other pages through IconvName to IconvConvert, with UTF-8 as the
 * Unicode side. Page 0 counts as Windows-1252 here, so a caller that wants the document's page
 * must put it in first. Decode falls back to Windows-1252, whereas EncodeChar reports failure.
 */
#include "richtext/CodePages.h"

#include "util/Ansi.h"

#include <iconv.h>

namespace codepage
{
namespace
{

// 0x80-0x9F of Windows-1252; the five undefined bytes map to the C1 control of the same value, as Windows does.
constexpr char16_t kHigh1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Returns the byte, or -1 when the page lacks the character. ASCII and 0xA0-0xFF equal their code
// points; the rest is found by its place in the table, so U+20AC at index 0 gives 0x80 and U+0178
// at index 31 gives 0x9F.
int UnicodeToCp1252(char32_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return int(ch);
    for (int i = 0; i < 32; ++i)
        if (kHigh1252[i] == ch)
            return 0x80 + i;
    return -1;
}

// A null result means that iconv is not tried: Decode then falls back and EncodeChar fails.
const char *IconvName(int codePage)
{
    switch (codePage) {
    case 437:
        return "CP437";
    case 850:
        return "CP850";
    case 874:
        return "CP874";
    case 932:
        return "CP932";
    case 936:
        return "CP936";
    case 949:
        return "CP949";
    case 950:
        return "CP950";
    case 1250:
        return "CP1250";
    case 1251:
        return "CP1251";
    case 1253:
        return "CP1253";
    case 1254:
        return "CP1254";
    case 1255:
        return "CP1255";
    case 1256:
        return "CP1256";
    case 1257:
        return "CP1257";
    case 1258:
        return "CP1258";
    case 10000:
        return "MACINTOSH";
    default:
        return nullptr;
    }
}

// One conversion through iconv; false when iconv lacks the page or refuses the input.
bool IconvConvert(const char *from, const char *to, const QByteArray &in, QByteArray &out)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // Four bytes for each input byte plus 16 spare ones leave room for the whole result in one
    // call; an output buffer that is too small would make iconv report failure.
    out.resize(in.size() * 4 + 16);
    char *inPtr = const_cast<char *>(in.constData());
    size_t inLeft = size_t(in.size());
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // Pages that combine letters with the marks after them (1255, 1258) hold the last letter back until the
    // conversion is told that the input has ended.
    if (rc != size_t(-1))
        rc = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == size_t(-1))
        return false;
    // outLeft counts the unused bytes, so this keeps just what both calls wrote.
    out.resize(out.size() - qsizetype(outLeft));
    return true;
}

} // namespace

int FromCharset(int charset)
{
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 2:
        return kSymbolCodePage;
    default:
        return 0; // 0 (ANSI) and 1 (default) read through the document's page
    }
}

QString DecodeCp1252(const QByteArray &bytes)
{
    return AnsiToUnicode(bytes);
}

QString Decode(const QByteArray &bytes, int codePage)
{
    if (codePage == 1252 || codePage == 0 || bytes.isEmpty())
        return DecodeCp1252(bytes);
    if (codePage == kSymbolCodePage) {
        QString text;
        text.reserve(bytes.size());
        for (char b : bytes) {
            const auto u = static_cast<unsigned char>(b);
            // Byte 0xB7 becomes U+F0B7; EncodeChar gets the byte back by keeping the low eight
            // bits.
            text += QChar(char16_t(u < 0x80 ? u : 0xF000 + u));
        }
        return text;
    }
    const char *name = IconvName(codePage);
    QByteArray utf8;
    if (name && IconvConvert(name, "UTF-8", bytes, utf8))
        return QString::fromUtf8(utf8);
    // One sequence that iconv refuses sends the whole input here, not just the bad bytes.
    return DecodeCp1252(bytes);
}

// Appends to out, which stays as it was when the result is false.
bool EncodeChar(char32_t ch, int codePage, QByteArray &out)
{
    if (codePage == 1252 || codePage == 0) {
        const int b = UnicodeToCp1252(ch);
        if (b < 0)
            return false;
        out.append(char(b));
        return true;
    }
    if (codePage == kSymbolCodePage) {
        if (ch >= 0x80 && (ch < 0xF080 || ch > 0xF0FF))
            return false;
        out.append(char(ch & 0xFF));
        return true;
    }
    const char *name = IconvName(codePage);
    if (!name)
        return false;
    const QByteArray utf8 = QString::fromUcs4(&ch, 1).toUtf8();
    QByteArray encoded;
    if (!IconvConvert("UTF-8", name, utf8, encoded) || encoded.isEmpty())
        return false;
    out.append(encoded);
    return true;
}

} // namespace codepage
