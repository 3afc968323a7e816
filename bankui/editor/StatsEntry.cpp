/*
 * Turns statistics records into display text and typed text back into values, without touching a
 * widget. The readers trim their input, set the output to its unset value first and return false
 * only for text that does not parse, so an empty box is accepted. Reading a date, showing it and
 * filtering its keys share one set of format settings, so a date shown by ShortDate can be typed
 * again. Nothing is kept between calls, and the record lists are only read.
 */
#include "bankui/editor/StatsEntry.h"

#include "model/QnStats.h"
#include "util/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{

// The user's short date form, when it is all numbers; a form with month names cannot be typed through the date
// box's keys, so such a locale types dates as day/month/year.
TFormatSettings EntryDateSettings()
{
    TFormatSettings local = LocalFormatSettings();
    // Looking for "mmm" also finds "mmmm". Pattern and separator are replaced together, because a
    // fixed pattern with the locale's separator might not match what the key filter lets through.
    if (local.ShortDateFormat.contains(QLatin1String("mmm"), Qt::CaseInsensitive) || local.DateSeparator.isSpace() ||
        local.DateSeparator.isNull()) {
        local.ShortDateFormat = FixedFormatSettings().ShortDateFormat;
        local.DateSeparator = FixedFormatSettings().DateSeparator;
    }
    return local;
}

} // namespace

namespace StatsEntry
{

QString CountText(int value)
{
    return value < 0 ? QStringLiteral("n/a") : QString::number(value);
}

QString FloatText(float value, const QString &format)
{
    return std::isnan(value) ? QStringLiteral("n/a") : Format(format, {double(value)});
}

TSummary Summarise(const std::vector<const TQnStats *> &rows, const QString &dateFormat)
{
    TSummary s;
    s.TimesUsed = QString::number(rows.size());
    // Row 0 has to be the latest use. Without a date above 0 LastUsed stays empty.
    if (!rows.empty() && rows.front()->TestDate() > 0)
        s.LastUsed = FormatDateTime(dateFormat, rows.front()->TestDate());
    bool unweighted = false;
    long long total = 0, meanCands = 0;
    int k = 0;
    double sum = 0, weighted = 0;
    for (const TQnStats *r : rows) {
        // One use without candidates switches the whole summary to the plain mean, even when that
        // use has no mean itself. Means 60 (10 candidates) and 80 (30) give (600 + 2400) / 40 =
        // 75.00; a third use with mean 40 and no candidates gives (60 + 80 + 40) / 3 = 60.00.
        if (r->NoOfCands() <= 0)
            unweighted = true;
        total += r->NoOfCands();
        if (std::isnan(r->Mean()))
            continue;
        ++k;
        sum += r->Mean();
        weighted += double(r->NoOfCands()) * r->Mean();
        meanCands += r->NoOfCands();
    }
    s.TotalCands = total <= 0 ? QStringLiteral("n/a") : QString::number(total);
    s.Label = unweighted ? QStringLiteral("Mean Facility") : QStringLiteral("Overall Mean");
    if (k == 0)
        s.Value = QStringLiteral("n/a");
    else if (unweighted)
        s.Value = Format(QStringLiteral("%6.2f"), {sum / k});
    else
        s.Value =
            meanCands > 0 ? Format(QStringLiteral("%6.2f"), {weighted / double(meanCands)}) : QStringLiteral("n/a");
    return s;
}

int DiscriminationScaleX(int left, int width, double r)
{
    const int half = width / 2;
    // The scale runs from -2 to 2; a value beyond it (or none) is drawn at its end rather than converted into an
    // int it does not fit.
    r = std::isnan(r) ? 0.0 : std::clamp(r, -2.0, 2.0);
    // NaN has become 0 and lands in the middle. With left 10 and width 101, half is 50, so R = 1
    // gives 10 + 50 + 25 = 85.
    return left + half + int(std::lround(r * half / 2));
}

int NextFreeTestNo(const std::vector<const TQnStats *> &rows)
{
    std::set<int> used;
    for (const TQnStats *r : rows)
        used.insert(r->TestNo());
    // Gaps are filled: with -1, -3 and 5 in use the result is -2.
    int n = -1;
    while (used.count(n))
        --n;
    return n;
}

bool IsDuplicateUse(const std::vector<const TQnStats *> &rows, int testNo, TDateTime date, const TQnStats *exclude)
{
    for (const TQnStats *r : rows)
        if (r != exclude && r->TestNo() == testNo && r->TestDate() == date)
            return true;
    return false;
}

bool ReadFloat(const QString &text, float &value)
{
    const QString t = text.trimmed();
    // Set before parsing, so a refused text leaves NaN and not the caller's former value.
    value = NAN;
    if (t.isEmpty() || t.compare(QLatin1String("n/a"), Qt::CaseInsensitive) == 0)
        return true;
    double v = 0;
    if (!TryStrToFloat(t, v, LocalFormatSettings()))
        return false;
    value = float(v);
    return true;
}

bool ReadInteger(const QString &text, int &value)
{
    const QString t = text.trimmed();
    value = 0;
    if (t.isEmpty())
        return true;
    bool ok = false;
    // toInt refuses fractions and numbers too large for an int, so "12.5" fails and value stays 0.
    const int v = t.toInt(&ok);
    if (ok)
        value = v;
    return ok;
}

bool ReadDate(const QString &text, TDateTime &value)
{
    const QString t = text.trimmed();
    value = 0;
    if (t.isEmpty())
        return true;
    TDateTime v = 0;
    if (!TryStrToDate(t, v, EntryDateSettings()))
        return false;
    value = v;
    return true;
}

QString ShortDate(TDateTime value)
{
    const TFormatSettings local = EntryDateSettings();
    return FormatDateTime(local.ShortDateFormat, value, local);
}

bool KeyAllowed(TKeyFilter filter, QChar key)
{
    // isDigit also accepts the digits of other scripts; the inner range test turns those away.
    if (key == QChar(8) || key.isDigit())
        return key == QChar(8) || (key >= u'0' && key <= u'9');
    const TFormatSettings local = LocalFormatSettings();
    switch (filter) {
    case TKeyFilter::Number:
        return false;
    case TKeyFilter::Decimal:
        return key == u'-' || key == local.DecimalSeparator;
    case TKeyFilter::Date:
        return key == EntryDateSettings().DateSeparator;
    }
    return false;
}

} // namespace StatsEntry
