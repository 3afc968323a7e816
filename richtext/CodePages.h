#pragma once
// Legacy 8-bit and double-byte code pages of RTF text. Windows-1252 has its own table because the Windows mapping
// of its five undefined bytes (to the C1 controls) is what stored values rely on; other pages go through iconv.
#include <QByteArray>
#include <QString>

namespace codepage
{

// Fonts of \fcharset2 (Symbol, Wingdings) have no code page of their own: their bytes 0x80-0xFF stand for the
// characters U+F080-U+F0FF that symbol fonts are mapped at, as every other reader takes them.
inline constexpr int kSymbolCodePage = 42;

// The code page an RTF \fcharset stands for; 0 when the charset takes the document's \ansicpg.
int FromCharset(int charset);

// Decodes bytes of the code page; unknown pages and undecodable bytes fall back to Windows-1252 per byte.
QString Decode(const QByteArray &bytes, int codePage);

// Encodes one character into the code page; false when the page has no byte sequence for it.
bool EncodeChar(char32_t ch, int codePage, QByteArray &out);

QString DecodeCp1252(const QByteArray &bytes);

} // namespace codepage
