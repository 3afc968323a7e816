#pragma once
// What the .xls reader program writes to its standard output: the first sheet's cells, or why it could not read
// them. Every length is checked on reading, so a reader that stopped half-way or wrote anything else is told apart
// from a sheet.
#include "exchange/office/SheetReader.h"

#include <QByteArray>
#include <QString>

namespace xlscellstream
{

QByteArray EncodeCells(const TSheetCells &cells);
QByteArray EncodeError(const QString &why);

enum class TDecoded { Cells, Error, Malformed };
// Cells fills `cells`; Error fills `why`.
TDecoded Decode(const QByteArray &bytes, TSheetCells &cells, QString &why);

} // namespace xlscellstream
