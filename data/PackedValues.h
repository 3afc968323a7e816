#pragma once
// Rows of values kept for later in a fraction of the space a vector of QVariant takes: each value becomes a type
// tag and its bytes (integers as variable-length numbers, text as UTF-8). Unpacking gives the same values with
// the same types and the same null state, so field conversions read them as they would have read the originals.
#include <QByteArray>
#include <QVariant>
#include <QVector>

QByteArray PackValues(const QVector<QVariant> &values);
// The same a value at a time, for a reader that has the values in other forms: a value appended as text (valid
// UTF-8) or as an int packs as the QString or int that holds it would.
void AppendPacked(QByteArray &out, const QVariant &value);
void AppendPackedText(QByteArray &out, const char *utf8, qsizetype size);
void AppendPackedInt(QByteArray &out, int value);
// Raises EReadError for bytes that PackValues did not write.
QVector<QVariant> UnpackValues(const QByteArray &packed);
