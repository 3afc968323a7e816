#pragma once
// Small Office packages built in the tests: a zip of named parts, written with libzip so that entries no
// writer of ours would make (names leaving the folder, bombs) can be made too.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace packagetest
{

using TParts = std::vector<std::pair<QString, QByteArray>>;

// Writes the parts in order as a zip; false when the file cannot be written.
bool WriteZip(const QString &fileName, const TParts &parts);

// The content types and package relationships every package starts with, for a main part of this type.
TParts PackageStart(const QString &mainPart, const QString &contentType);

// The message of the import error that reading raises; "no error" when it raises none.
QString ImportErrorOf(const std::function<void()> &read);

// The cells' texts, row by row, of the first table in rich text (RTF as it is stored); none without a table. The
// paragraphs of a cell are joined by "\n".
std::vector<QStringList> FirstTableCells(const QByteArray &rich);

} // namespace packagetest
