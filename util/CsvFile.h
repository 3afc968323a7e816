#pragma once
// CSV files as this system writes them for spreadsheets and the schools' other tools: one line per entry, each
// followed by CR LF; Windows-1252 without a byte-order mark while every character fits, so older readers keep
// working, otherwise UTF-8 with a byte-order mark so that no text is lost. Cells are written as they are.
#include <QByteArray>
#include <QString>

class TStringList;

// The bytes of the file for these lines.
QByteArray CsvFileBytes(const TStringList &lines);
// Writes the file in one go (a failed write leaves an existing file as it was); raises EFCreateError
// "Cannot create file \"%s\". %s" when it cannot be written.
void SaveCsvFile(const QString &fileName, const TStringList &lines);
// A caption made fit to be part of a file name: "/" becomes "-" ("Multiple True/False" gives
// "Multiple True-False").
QString CsvFileNamePart(const QString &caption);
