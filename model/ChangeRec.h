#pragma once
// One entry of a question's change history as a record, and its conversions to and from the history line
// (user TAB time TAB date TAB comment) and the separate fields the exchange files carry.
#include "util/DateTime.h"

#include <QString>

struct TChangeRec {
    QString Person;
    TDateTime Time = 0; // time of day
    TDateTime Date = 0;
    QString Comment;
};

// Empty when the person, the time or the date is missing. Time and date use the locale's separators.
QString ChangeToString(const TChangeRec &change);
QString ChangeToString(const TChangeRec &change, const TFormatSettings &local);
// when = the date as "yyyy-mm-dd" (today when there is none), a blank and the time as "hh:nn".
void ChangeToFields(const TChangeRec &change, QString &person, QString &when, QString &comment);
// Never fails: a field that is no time leaves the time at 0, one that is no date gives 0.
TChangeRec StringToChange(const QString &line);
TChangeRec StringToChange(const QString &line, const TFormatSettings &local);
TChangeRec FieldsToChange(const QString &person, const QString &when, const QString &comment);
