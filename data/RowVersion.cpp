#include "data/RowVersion.h"

#include "data/Defaults.h"
#include "data/Field.h"
#include "data/SqlDialect.h"
#include "util/DateTime.h"
#include "util/SysUtils.h"

#include <QSqlQuery>

EChangedByOther::EChangedByOther(const QString &who, const QDateTime &when)
    : EDatabaseError(QString()), fWho(who.trimmed().isEmpty() ? QStringLiteral("another user") : who.trimmed()),
      fWhen(when)
{
    SetMessage(
        QStringLiteral("It was changed by %1 after it was opened here, so nothing was saved.").arg(WhoAndWhen()));
}

QString EChangedByOther::WhoAndWhen() const
{
    if (!fWhen.isValid())
        return fWho;
    const TDateTime at = QDateTimeToDateTime(fWhen);
    const TFormatSettings local = LocalFormatSettings();
    return QStringLiteral("%1 on %2 at %3")
        .arg(fWho, FormatDateTime(QStringLiteral("ddddd"), at, local), FormatDateTime(QStringLiteral("tt"), at, local));
}

QString RowVersionUser()
{
    return Defaults->CurrentUserName();
}

QString RowVersionBump(TSqlParams &params)
{
    params << qMakePair(QStringLiteral(":rv_by"), QVariant(RowVersionUser()))
           << qMakePair(QStringLiteral(":rv_at"), QVariant(QDateTime::currentDateTime()));
    return QStringLiteral("[rowversion] = [rowversion] + 1, [rowchangedby] = :rv_by, [rowchanged] = :rv_at");
}

QString RowVersionBumpValues(QVariantList &values)
{
    values << RowVersionUser() << QDateTime::currentDateTime();
    return QStringLiteral("[rowversion] = [rowversion] + 1, [rowchangedby] = ?, [rowchanged] = ?");
}

EChangedByOther ChangedByOtherFor(const QSqlDatabase &db, const QString &table, const QString &condition,
                                  const TSqlParams &params)
{
    QSqlQuery q = ExecSql(
        db, QStringLiteral("SELECT [rowchangedby], [rowchanged] FROM [dbo].[%1] WHERE %2").arg(table, condition),
        params);
    if (q.next())
        return EChangedByOther(q.value(0).toString(), ParseStoredDateTime(q.value(1)));
    return EChangedByOther(QString(), QDateTime());
}

void CheckRowVersion(const QSqlDatabase &db, const QString &table, const QString &condition, const TSqlParams &params,
                     qint64 expected)
{
    QSqlQuery q =
        ExecSql(db, QStringLiteral("SELECT [rowversion] FROM [dbo].[%1] WHERE %2").arg(table, condition), params);
    if (q.next() && q.value(0).toLongLong() != expected)
        throw ChangedByOtherFor(db, table, condition, params);
}
