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

EChangedByOther EChangedByOther::Deleted()
{
    EChangedByOther deleted{QString(), QDateTime()};
    deleted.fDeleted = true;
    deleted.SetMessage(
        QStringLiteral("It was deleted by %1 after it was opened here, so nothing was saved.").arg(deleted.fWho));
    return deleted;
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

QString RowMakerValues(TSqlParams &params)
{
    params << qMakePair(QStringLiteral(":rv_by"), QVariant(RowVersionUser()))
           << qMakePair(QStringLiteral(":rv_at"), QVariant(QDateTime::currentDateTime()));
    return QStringLiteral(":rv_by, :rv_at");
}

QString RowVersionBump(TSqlParams &params)
{
    RowMakerValues(params);
    return QStringLiteral("[rowversion] = [rowversion] + 1, [rowchangedby] = :rv_by, [rowchanged] = :rv_at");
}

QString RowIdCondition(qint64 rowId, TSqlParams &params)
{
    if (rowId < 0)
        return {};
    params << qMakePair(QStringLiteral(":rowid"), QVariant(rowId));
    return QStringLiteral(" AND [") + kRowIdColumn + QStringLiteral("] = :rowid");
}

QString ReadRowCondition(qint64 loaded, qint64 rowId, TSqlParams &params)
{
    params << qMakePair(QStringLiteral(":loaded"), QVariant(loaded));
    return QStringLiteral(" AND [") + kRowVersionColumn + QStringLiteral("] = :loaded") + RowIdCondition(rowId, params);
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

namespace
{

const QString kAnchorCondition =
    QStringLiteral("[configroot] = :root AND [configsection] = :section AND [configkey] = :anchor");

TSqlParams AnchorParams(const QString &root, const QString &section, const QString &anchorKey)
{
    return {
        {QStringLiteral(":root"), root}, {QStringLiteral(":section"), section}, {QStringLiteral(":anchor"), anchorKey}};
}

// A version holds the anchor row's identity above its count. Both are 32-bit columns on the server, and the count is
// below 2^31 on either backend, so the two never run into each other.
constexpr qint64 kCountsPerRow = qint64(1) << 31;

qint64 SectionVersion(qint64 rowId, qint64 count)
{
    return rowId * kCountsPerRow + count;
}

// The condition and values that select the anchor row only while it is the version given.
QString VersionCondition(qint64 version, TSqlParams &params)
{
    params << qMakePair(QStringLiteral(":loaded"), QVariant(version % kCountsPerRow))
           << qMakePair(QStringLiteral(":rowid"), QVariant(version / kCountsPerRow));
    return QStringLiteral(" AND [rowversion] = :loaded AND [rid] = :rowid");
}

EChangedByOther AnchorChangedByOther(const QSqlDatabase &db, const TSqlParams &anchor)
{
    return ChangedByOtherFor(db, QStringLiteral("userconfig"), kAnchorCondition, anchor);
}

} // namespace

qint64 SettingsSectionVersion(const QSqlDatabase &db, const QString &root, const QString &section,
                              const QString &anchorKey)
{
    QSqlQuery q =
        ExecSql(db, QStringLiteral("SELECT [rid], [rowversion] FROM [dbo].[userconfig] WHERE ") + kAnchorCondition,
                AnchorParams(root, section, anchorKey));
    return q.next() ? SectionVersion(q.value(0).toLongLong(), q.value(1).toLongLong()) : -1;
}

qint64 SaveSettingsSection(const QSqlDatabase &db, const QString &root, const QString &section,
                           const QString &anchorKey, std::optional<qint64> loaded, const std::function<void()> &write)
{
    const TSqlParams anchor = AnchorParams(root, section, anchorKey);
    const auto bump = [&](const QString &extra, const TSqlParams &extraParams) {
        TSqlParams params = anchor + extraParams;
        const QString sets = RowVersionBump(params);
        return ExecSql(db,
                       QStringLiteral("UPDATE [dbo].[userconfig] SET %1 WHERE %2%3").arg(sets, kAnchorCondition, extra),
                       params)
            .numRowsAffected();
    };
    if (loaded && *loaded >= 0) {
        // The anchor moves on first, and only from the version loaded: a save that came between makes this one
        // change nothing, on either backend, however the two meet. An anchor deleted and made again is another row.
        TSqlParams versionParams;
        const QString version = VersionCondition(*loaded, versionParams);
        if (bump(version, versionParams) == 0)
            throw AnchorChangedByOther(db, anchor);
    } else if (loaded) {
        // Read while it was not there: the anchor is made now, and only where no one made it since. A save that
        // made it first, even one not yet committed, leaves this one nothing to make, on either backend.
        const QSqlQuery claim = ExecSql(
            db,
            QStringLiteral("INSERT INTO [dbo].[userconfig] ([configroot], [configsection], [configkey], [configvalue]) "
                           "VALUES (:root, :section, :anchor, '') ON CONFLICT ([configroot], [configsection], "
                           "[configkey]) DO NOTHING"),
            anchor);
        if (claim.numRowsAffected() == 0)
            throw AnchorChangedByOther(db, anchor);
    }
    write();
    // A section written new, or over what was not checked, names its writer all the same.
    if (!loaded || *loaded < 0)
        bump(QString(), {});
    return SettingsSectionVersion(db, root, section, anchorKey);
}

void DeleteSettingsSection(const QSqlDatabase &db, const QString &root, const QString &section,
                           const QString &anchorKey, std::optional<qint64> loaded, const std::function<void()> &erase)
{
    const TSqlParams anchor = AnchorParams(root, section, anchorKey);
    if (loaded) {
        // The anchor goes first and only as it was read, so a save that came between leaves the section whole; one
        // that comes after finds it gone. A section read while it was not there was made since by someone else.
        bool deleted = false;
        if (*loaded >= 0) {
            TSqlParams params = anchor;
            const QString version = VersionCondition(*loaded, params);
            deleted = ExecSql(db, QStringLiteral("DELETE FROM [dbo].[userconfig] WHERE ") + kAnchorCondition + version,
                              params)
                          .numRowsAffected() > 0;
        }
        if (!deleted && SettingsSectionVersion(db, root, section, anchorKey) >= 0)
            throw AnchorChangedByOther(db, anchor);
    }
    erase();
}
