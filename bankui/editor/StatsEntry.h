#pragma once
// The rules of the statistics window that need no widgets: how its numbers are shown, the summary over all uses
// of a question, reading typed numbers and dates, the duplicate (number, date) check and the numbers given to
// uses typed in without one.
#include "util/DateTime.h"

#include <QString>
#include <QStringList>

#include <vector>

class TQnStats;

namespace StatsEntry
{

// A count as a plain decimal, "n/a" when negative.
QString CountText(int value);
// A value in a Format pattern ("%6.2f"), "n/a" while unset.
QString FloatText(float value, const QString &format = QStringLiteral("%6.2f"));

struct TSummary {
    QString TimesUsed;
    QString LastUsed;
    QString TotalCands;
    QString Label; // "Overall Mean" weighted by candidates, "Mean Facility" when some use has no candidates
    QString Value;
};
// Rows in the history's order (row 0 the latest use). The weighted mean divides by the candidates of the uses
// that have a mean, so a use without one does not pull it down.
TSummary Summarise(const std::vector<const TQnStats *> &rows, const QString &dateFormat);

// Where a discrimination value R stands on a scale column: -2 at its left edge, 0 in the middle, +2 at its right.
int DiscriminationScaleX(int left, int width, double r);

// The first of -1, -2, -3, ... that no record uses.
int NextFreeTestNo(const std::vector<const TQnStats *> &rows);
// Whether a record other than exclude has this number and date.
bool IsDuplicateUse(const std::vector<const TQnStats *> &rows, int testNo, TDateTime date, const TQnStats *exclude);

// A typed decimal: empty or "n/a" is unset (NaN, accepted); otherwise a number in the user's format.
bool ReadFloat(const QString &text, float &value);
// A typed whole number: empty gives 0 (accepted).
bool ReadInteger(const QString &text, int &value);
// A typed date in the user's short date format (day/month/year where that format names the month): empty gives 0
// (accepted).
bool ReadDate(const QString &text, TDateTime &value);
// The short date form of a date that the date box takes, for messages.
QString ShortDate(TDateTime value);

// The characters a box keeps while typing: whole numbers, decimals and dates.
enum class TKeyFilter { Number, Decimal, Date };
bool KeyAllowed(TKeyFilter filter, QChar key);

} // namespace StatsEntry
