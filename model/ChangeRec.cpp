/*
 * Converts a change record to and from two text forms: one tab-separated line in the locale's
 * formats, and three separate fields whose date and time have a fixed layout. The overloads
 * without settings pass the locale's to those that do the work. Parsing reports no error, so a
 * caller sees an unreadable date or time only as 0.
 */
#include "model/ChangeRec.h"

#include "util/StringUtils.h"
#include "util/SysUtils.h"

QString ChangeToString(const TChangeRec &change)
{
    return ChangeToString(change, LocalFormatSettings());
}

QString ChangeToString(const TChangeRec &change, const TFormatSettings &local)
{
    if (change.Person.isEmpty() || change.Time == 0 || change.Date == 0)
        return QString();
    return change.Person + QLatin1Char('\t') + FormatDateTime(QStringLiteral("hh:nn"), change.Time, local) +
           QLatin1Char('\t') + FormatDateTime(QStringLiteral("dd/mm/yyyy"), change.Date, local) + QLatin1Char('\t') +
           change.Comment;
}

void ChangeToFields(const TChangeRec &change, QString &person, QString &when, QString &comment)
{
    const TFormatSettings &fixed = FixedFormatSettings();
    person = change.Person;
    const TDateTime date = change.Date == 0 ? Date() : change.Date;
    // The quoted separators are literals, so the text keeps its layout whatever separators the
    // settings hold.
    when = FormatDateTime(QStringLiteral("yyyy'-'mm'-'dd"), date, fixed) + QLatin1Char(' ') +
           FormatDateTime(QStringLiteral("hh':'nn"), change.Time, fixed);
    comment = change.Comment;
}

TChangeRec StringToChange(const QString &line)
{
    return StringToChange(line, LocalFormatSettings());
}

TChangeRec StringToChange(const QString &line, const TFormatSettings &local)
{
    TChangeRec change;
    const int first = line.indexOf(QLatin1Char('\t'));
    // Without a tab the whole line is the comment, and person, time and date keep their defaults.
    if (first < 0) {
        change.Comment = line;
        return change;
    }
    change.Person = line.left(first);
    QString rest = line.mid(first + 1);
    // Cuts the next field off the front of rest. When no tab is left it takes everything and
    // empties rest, so a short line gives empty later fields.
    const auto takeField = [&rest]() {
        const int tab = rest.indexOf(QLatin1Char('\t'));
        QString field = tab < 0 ? rest : rest.left(tab);
        rest = tab < 0 ? QString() : rest.mid(tab + 1);
        return field;
    };
    const QString timeText = takeField().trimmed();
    if (!timeText.isEmpty()) {
        TDateTime time = 0;
        if (TryStrToTime(timeText, time, local))
            change.Time = time;
    }
    const QString dateText = RemoveSpaces(takeField().trimmed());
    TDateTime date = 0;
    change.Date = TryParseDate(dateText, date, local) ? date : 0;
    // Whatever follows the third tab, further tabs included, is the comment.
    change.Comment = rest;
    return change;
}

TChangeRec FieldsToChange(const QString &person, const QString &when, const QString &comment)
{
    TChangeRec change;
    change.Person = person;
    change.Comment = comment;
    // "2024-03-05 14:20" splits at the first blank into date and time; without a blank the time
    // stays 0.
    const int blank = when.indexOf(QLatin1Char(' '));
    const QString datePart = blank < 0 ? when : when.left(blank);
    const QString timePart = blank < 0 ? QString() : when.mid(blank + 1).trimmed();
    // A private copy of the settings, so the locale's own are never touched.
    TFormatSettings settings = FixedFormatSettings();
    // Format and separator must match the date ChangeToFields writes.
    settings.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    settings.DateSeparator = QLatin1Char('-');
    TDateTime date = 0;
    if (TryStrToDate(datePart, date, settings))
        change.Date = date;
    TDateTime time = 0;
    if (!timePart.isEmpty() && TryStrToTime(timePart, time, FixedFormatSettings()))
        change.Time = time;
    return change;
}
