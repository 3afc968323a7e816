#pragma once
// Rows that an editor loads and saves carry a change counter ("rowversion"), bumped by every update, and the
// user and moment of that update ("rowchangedby", "rowchanged"). A save names the count it loaded; when the
// stored row has moved on since, nothing is written and EChangedByOther says who saved it and when. Every other
// writer of such a row bumps the counter too, so an editor open on it sees that change as well.
#include "data/SqlUtils.h"
#include "util/Exceptions.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

inline const QString kRowVersionColumn = QStringLiteral("rowversion");
inline const QString kRowChangedByColumn = QStringLiteral("rowchangedby");
inline const QString kRowChangedColumn = QStringLiteral("rowchanged");
// The identity column of a versioned row. Its values are never given twice (the embedded database's AUTOINCREMENT,
// the server's identity), so a row deleted and made again under the same natural key, whose count starts again,
// is told from the row that was read by it.
inline const QString kRowIdColumn = QStringLiteral("id");

// Raised by a store when the row it was asked to save is no longer the version that was loaded. Nothing of the
// save is stored: the caller keeps the user's work and offers the choices its window has.
class EChangedByOther : public EDatabaseError
{
public:
    EChangedByOther(const QString &who, const QDateTime &when);
    // The row the save would have written over is gone: someone deleted it after it was loaded, and a save that
    // wrote it again would undo their delete. Who deleted it and when are not known.
    static EChangedByOther Deleted();
    // The user who saved the row last ("another user" when the row does not say) and when (invalid if unknown).
    const QString &Who() const { return fWho; }
    const QDateTime &When() const { return fWhen; }
    bool WasDeleted() const { return fDeleted; }
    // "alice on 20/12/2026 at 10:31:05", or the name alone when the moment is not known.
    QString WhoAndWhen() const;

private:
    QString fWho;
    QDateTime fWhen;
    bool fDeleted = false;
};

// The name a versioned row records as its last writer: the program's logged-on user.
QString RowVersionUser();

// The assignments that bump a versioned row's counter and name the program's user and this moment, for an
// UPDATE's SET list written in SQL: "[rowversion] = [rowversion] + 1, [rowchangedby] = :rv_by, ...". Adds its
// values to params.
QString RowVersionBump(TSqlParams &params);
// The values an INSERT gives a new versioned row's [rowchangedby] and [rowchanged], in that order, for a VALUES
// list written in SQL: ":rv_by, :rv_at". Adds them to params.
QString RowMakerValues(TSqlParams &params);
// The condition that keeps a statement to the row in the life it was read in, for a WHERE written in SQL:
// " AND [id] = :rowid", its value added to params; empty when the row's identity was not read (-1).
QString RowIdCondition(qint64 rowId, TSqlParams &params);
// The condition that keeps a statement to the row as it was read, its change count and its life:
// " AND [rowversion] = :loaded" and RowIdCondition's, their values added to params.
QString ReadRowCondition(qint64 loaded, qint64 rowId, TSqlParams &params);
// The same for statements with positional values ("?"): the values are appended to values, in order.
QString RowVersionBumpValues(QVariantList &values);
// The stored counter, user and moment of the row of the table the condition selects, as a conflict would name
// them; raises EChangedByOther when the row is there with a counter other than expected, and returns when it
// still has that count or is not there at all. Run inside the save's transaction, the check holds till it ends
// only where the row is also written in it; it is for saves whose UPDATE is not the row's own.
void CheckRowVersion(const QSqlDatabase &db, const QString &table, const QString &condition, const TSqlParams &params,
                     qint64 expected);
// The conflict for a row the condition selects, read as it is stored now: who changed it and when.
EChangedByOther ChangedByOtherFor(const QSqlDatabase &db, const QString &table, const QString &condition,
                                  const TSqlParams &params);

// A section of one root of the settings rows (userconfig) that the program edits as one object, such as an
// examination template: the section's rows are versioned together through one of them, the anchor key that every
// save of the section writes.
// The section's version: its anchor row's change count joined with the row's identity, so that a section deleted
// and made again, whose count starts again, never gives a version it gave before; -1 when the section has no anchor
// row (never saved, or deleted). Only the functions below read it.
qint64 SettingsSectionVersion(const QSqlDatabase &db, const QString &root, const QString &section,
                              const QString &anchorKey);
// Saves the section by running write inside the caller's transaction, over the version loaded (-1: it had no anchor
// then), or unchecked when none is given. When the section has moved on since, nothing is written and
// EChangedByOther says who saved it and when. write must write the anchor key with a value: a section whose anchor
// goes is a new section when it is made again. Gives the section's version after the save.
qint64 SaveSettingsSection(const QSqlDatabase &db, const QString &root, const QString &section,
                           const QString &anchorKey, std::optional<qint64> loaded, const std::function<void()> &write);
// Deletes the section by running erase inside the caller's transaction, after taking its anchor away while it is
// still the version loaded (-1: it had no anchor then), or unchecked when none is given. When someone saved or made
// the section since, nothing is deleted and EChangedByOther says who and when; one already deleted is gone as both
// wanted.
void DeleteSettingsSection(const QSqlDatabase &db, const QString &root, const QString &section,
                           const QString &anchorKey, std::optional<qint64> loaded, const std::function<void()> &erase);
