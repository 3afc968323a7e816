#include "tests/common/TestSupport.h"

#include <QFile>

namespace testsupport
{

QString FixturePath(const QString &relative)
{
    return QStringLiteral(TH_TEST_SOURCE_DIR "/fixtures/") + relative;
}

QByteArray ReadFileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

} // namespace testsupport
