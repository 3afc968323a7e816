#pragma once
// Rows of values kept for later in a fraction of the space a vector of QVariant takes: each value becomes a type
// tag and its bytes (integers as variable-length numbers, text as UTF-8). Unpacking gives the same values with
// the same types and the same null state, so field conversions read them as they would have read the originals.
#include <QByteArray>
#include <QVariant>
#include <QVector>

QByteArray PackValues(const QVector<QVariant> &values);
// Raises EReadError for bytes that PackValues did not write.
QVector<QVariant> UnpackValues(const QByteArray &packed);
