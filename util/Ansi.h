#pragma once
// "ANSI" text is Windows-1252 everywhere in this system. The table is our own so that the result never depends
// on which codecs the Qt or ICU build happens to carry.
#include <QByteArray>
#include <QChar>
#include <QString>

// Bytes in Windows-1252 to text. The five bytes that code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to the C1 control characters of the same value, as Windows itself does, so every byte survives a round trip.
QString AnsiToUnicode(const QByteArray &bytes);

// Text to Windows-1252 bytes; a character the code page cannot hold becomes '?'.
QByteArray UnicodeToAnsi(const QString &text);

// Whether the character has a Windows-1252 byte.
bool IsAnsiChar(QChar c);

// The Windows-1252 byte of c, or '?' when there is none.
char AnsiByteOf(QChar c);
