#pragma once
// Helpers of the rich-text tests: a readable summary of a document's formatting to compare round trips.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << b.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << l.join(QStringLiteral("\n")).toStdString();
}

class QTextDocument;

namespace rtftest
{

// One line per block and one per run: text with the formats the writer keeps.
QStringList FormatSignature(const QTextDocument &doc);
QByteArray Fixture(const QString &name);
int ImageCount(const QTextDocument &doc);

} // namespace rtftest
