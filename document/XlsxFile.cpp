#include "document/XlsxFile.h"

#include "util/OvPathFunctions.h"
#include "util/ScopeGuard.h"

#include <QFile>
#include <QFileInfo>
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
    // A workbook is shared like the other exports: it gets what the user's umask leaves, not owner-only.
    QString why;
    const QString temp = CreateFileBeside(fileName, QStringLiteral(".xlsx"), false, &why);
    if (temp.isEmpty())
        Fail(fail, why);
    // Whatever happens from here, no half-made workbook stays beside the target.
    const TScopeExit cleanup([&temp] { QFile::remove(temp); });
    lxw_workbook *wb = workbook_new(QFile::encodeName(temp).constData());
    if (!wb)
        Fail(fail, QStringLiteral("The workbook could not be started."));
    {
        const TScopeFail closeOnFailure([wb] { workbook_close(wb); });
        fill(wb);
    }
    const lxw_error error = workbook_close(wb);
    if (error != LXW_NO_ERROR)
        Fail(fail, QString::fromUtf8(lxw_strerror(error)));
    if (!MoveFileIntoPlace(temp, fileName, &why))
        Fail(fail, why.isEmpty() ? QStringLiteral("The finished file could not be moved into place.") : why);
}
