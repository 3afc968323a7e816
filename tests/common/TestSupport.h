#pragma once
// Small helpers shared by the test binaries.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport
{

// Folder of checked-in fixtures (tests/fixtures/...).
QString FixturePath(const QString &relative);

// Whole file as bytes; empty when it cannot be read.
QByteArray ReadFileBytes(const QString &path);
bool WriteFileBytes(const QString &path, const QByteArray &bytes);

} // namespace testsupport
