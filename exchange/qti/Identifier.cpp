#include "exchange/qti/Identifier.h"

#include "data/DatabaseIniFile.h"
#include "data/Defaults.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace
{
const QString kSection = QStringLiteral("Export");
const QString kKey = QStringLiteral("Installation");

bool IsInstallationId(const QString &value)
{
    static const QRegularExpression kHex(QStringLiteral("^[0-9A-F]{8}$"));
    return kHex.match(value).hasMatch();
}
} // namespace

QString QTIInstallationId()
{
    static QString cached;
    if (!cached.isEmpty())
        return cached;
    QString value;
    if (Defaults->Connected) {
        value = Defaults->GlobalSettings().ReadString(kSection, kKey, QString()).toUpper();
        if (!IsInstallationId(value)) {
            value = QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0')).toUpper();
            Defaults->GlobalSettings().WriteString(kSection, kKey, value);
        }
        cached = value;
        return value;
    }
    // Without settings (a tool run without a database) the value lives for this run only.
    static const QString transient =
        QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0')).toUpper();
    return transient;
}

QString QTIPrefix()
{
    return QStringLiteral("URN:IMS-PLIRID-V1:TLHV:") + QTIInstallationId() + QStringLiteral(":qtiasiv1p2:");
}

QString QTIMetadataPrefix()
{
    return QStringLiteral("URN:IMS-PLIRID-V1:TLHV:") + QTIInstallationId() + QStringLiteral(":imsmd_v1p2:");
}

TQTIOwnIdentifier ParseOwnIdentifier(const QString &identifier, bool withStem)
{
    TQTIOwnIdentifier result;
    if (!identifier.contains(QLatin1String("TLHV")))
        return result;
    result.Own = true;
    QString rest = identifier;
    if (identifier.contains(QLatin1String("URN"))) {
        int colon = -1;
        for (int i = 0; i < 5; ++i) {
            colon = rest.indexOf(QLatin1Char(':'), colon + 1);
            if (colon < 0)
                return result;
        }
        rest = rest.mid(colon + 1);
        if (rest.startsWith(QLatin1Char('I')) || rest.startsWith(QLatin1Char('S'))) {
            const int underscore = rest.indexOf(QLatin1Char('_'));
            if (underscore < 0)
                return result;
            rest = rest.mid(underscore + 1);
        }
    } else {
        int underscore = -1;
        for (int i = 0; i < 4; ++i) {
            underscore = rest.indexOf(QLatin1Char('_'), underscore + 1);
            if (underscore < 0)
                return result;
        }
        rest = rest.mid(underscore + 1);
    }
    QStringList parts = rest.split(QLatin1Char('_'));
    bool ok = false;
    if (withStem && parts.size() >= 3) {
        const int stem = parts.last().toInt(&ok);
        if (ok) {
            result.Stem = stem;
            parts.removeLast();
        }
    }
    if (parts.size() < 2)
        return result;
    const int number = parts.last().toInt(&ok);
    parts.removeLast();
    result.Bank = parts.join(QLatin1Char('_'));
    result.Number = ok ? number : -1;
    return result;
}
