#include "document/XlsxFile.h"

#include "util/OvPathFunctions.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <stdexcept>

namespace
{

[[noreturn]] void Fail(const std::function<void(const QString &)> &fail, const QString &why)
{
    fail(why);
    // A fail that returns would let the caller take a half-written file for a finished one.
    throw std::logic_error("workbook failure handler returned");
}

} // namespace

void WriteXlsxFile(const QString &fileName, const std::function<void(lxw_workbook *)> &fill,
                   const std::function<void(const QString &why)> &fail)
{
    const QFileInfo target(fileName);
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.completeBaseName() +
                        QStringLiteral("-XXXXXX.xlsx"));
    if (!temp.open())
        Fail(fail, temp.errorString());
    temp.close();
    lxw_workbook *wb = workbook_new(QFile::encodeName(temp.fileName()).constData());
    if (!wb)
        Fail(fail, QStringLiteral("The workbook could not be started."));
    try {
        fill(wb);
    } catch (...) {
        workbook_close(wb);
        throw;
    }
    const lxw_error error = workbook_close(wb);
    if (error != LXW_NO_ERROR)
        Fail(fail, QString::fromUtf8(lxw_strerror(error)));
    QString why;
    if (!MoveFileIntoPlace(temp.fileName(), fileName, &why))
        Fail(fail, why.isEmpty() ? QStringLiteral("The finished file could not be moved into place.") : why);
    temp.setAutoRemove(false);
}
