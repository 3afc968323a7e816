#include "exchange/QTIExportLogic.h"

#include "util/OvPathFunctions.h"
#include "util/StringUtils.h"

#include <QFileInfo>

TQTIExportChoices InitialExportChoices(const TQTIExportSetup &s)
{
    TQTIExportChoices c;
    auto &st = c.States;
    st[ecRichText] = {true, s.FromExam || s.QuestionCount == 1};
    st[ecQTI] = {true, s.AllowQTI};
    st[ecCSV] = {true, s.ExamType != exsOSCE && !s.MultipleQuestions};
    st[ecVarel] = {s.FromExam && s.AllowQTI, s.FromExam && s.AllowQTI};
    // The clinical export writes nothing, so its button is never enabled.
    st[ecFerncast] = {s.FromExam, s.FromExam && (s.ExamType == exsFerncast || s.ExamType == exsEMI)};
    c.Checked = ecRichText;
    if (!st[ecRichText].Enabled)
        c.Checked = ecQTI;
    if (c.Checked == ecQTI && !st[ecQTI].Enabled)
        c.Checked = ecFerncast;
    const TExportChoiceState &checked = st[c.Checked];
    if (!checked.Visible || !checked.Enabled)
        c.Checked = st[ecCSV].Enabled ? ecCSV : ecChoiceCount;
    return c;
}

QString ExportChoiceExtension(TExportChoice choice, TExamType type)
{
    switch (choice) {
    case ecRichText:
        return QStringLiteral(".rtf");
    case ecCSV:
        return QStringLiteral(".csv");
    case ecQTI:
    case ecVarel:
        return QStringLiteral(".zip");
    case ecFerncast:
        return type == exsOSCE ? QStringLiteral(".zip") : QStringLiteral(".exm");
    case ecChoiceCount:
        break;
    }
    return QString();
}

QString ExportChoiceFilter(TExportChoice choice, TExamType type)
{
    switch (choice) {
    case ecRichText:
        return QStringLiteral("Rich Text Files (*.rtf)|*.rtf");
    case ecQTI:
        return QStringLiteral("QTI Files (*.xml)|*.xml");
    case ecCSV:
        return QStringLiteral("Comma Separated Variable Files (*.csv)|*.csv");
    case ecVarel:
        return QStringLiteral("Pearson VUE Files (*.zip)|*.zip");
    case ecFerncast:
        switch (type) {
        case exsOSCE:
            return QStringLiteral("Ridgecast Files (*.zip)|*.zip");
        case exsEMI:
            return QStringLiteral("KTR Files (*.exm)|*.exm");
        default:
            return QStringLiteral("Ferncast Files (*.exm)|*.exm");
        }
    case ecChoiceCount:
        break;
    }
    return QString();
}

QString ExamTypeCaption(TExamType type)
{
    switch (type) {
    case exsOSCE:
        return QStringLiteral("Ridgecast Export File (*.zip)");
    case exsEMI:
        return QStringLiteral("KTR Export File (*.exm)");
    default:
        return QStringLiteral("Ferncast Export File (*.exm)");
    }
}

QString DefaultExportFileName(bool fromExam, const QString &examName, const QString &bankFileName, int firstNumber,
                              const QString &folder)
{
    QString name = fromExam ? examName : bankFileName + QString::number(firstNumber);
    name = RemoveFileNameChars(name + QStringLiteral(".rtf"));
    return CombinePath(folder, name);
}

QString WithExportExtension(const QString &fileName, const QString &extension)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    QString base = fileName;
    if (!suffix.isEmpty() && !info.fileName().startsWith(QLatin1Char('.')))
        base.chop(suffix.size() + 1);
    return base + extension;
}
