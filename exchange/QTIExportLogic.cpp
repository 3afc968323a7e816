/*
 * Decides the first state of the export choices and builds the file names, without touching a
 * widget.
 */
#include "exchange/QTIExportLogic.h"

#include "util/OvPathFunctions.h"
#include "util/StringUtils.h"

#include <QFileInfo>

TQTIExportChoices InitialExportChoices(const TQTIExportSetup &s)
{
    TQTIExportChoices c;
    c.Checked = ecChoiceCount;
    int checkedRank = 0;
    for (int i = 0; i < ecChoiceCount; ++i) {
        const TExportFormat &format = ExportFormat(TExportChoice(i));
        const TExportChoiceState state = format.Offered(s);
        c.States[size_t(i)] = state;
        // The lowest positive rank among usable formats wins, and a rank of 0 is never
        // preselected. With ranks 3, 1 and 2 all usable, the first is taken, then replaced by the
        // second, which the third cannot beat.
        if (state.Visible && state.Enabled && format.PreselectRank > 0 &&
            (checkedRank == 0 || format.PreselectRank < checkedRank)) {
            c.Checked = TExportChoice(i);
            checkedRank = format.PreselectRank;
        }
    }
    return c;
}

QString DefaultExportFileName(bool fromExam, const QString &examName, const QString &bankFileName, int firstNumber,
                              const QString &folder)
{
    QString name = fromExam ? examName : bankFileName + QString::number(firstNumber);
    // Ending in ".rtf" protects dots in the name: "Exam 1.2" becomes "Exam 1.2.rtf", from which
    // WithExportExtension later removes just the ending.
    name = RemoveFileNameChars(name + QStringLiteral(".rtf"));
    return CombinePath(folder, name);
}

QString WithExportExtension(const QString &fileName, const QString &extension)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    QString base = fileName;
    // A name like ".rtf" is all suffix, so it is left whole instead of being cut to nothing.
    if (!suffix.isEmpty() && !info.fileName().startsWith(QLatin1Char('.')))
        base.chop(suffix.size() + 1);
    return base + extension;
}
