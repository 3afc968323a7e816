#pragma once
// One column of the current record of a recordset. Reads and writes go to the record buffer of its recordset,
// so a field stays valid while the recordset moves. A missing number is NULL in the database and NaN here.
#include "util/DateTime.h"
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

class TRecordset;

class TField
{
public:
    TField(TRecordset *owner, int index, QString name);

    const QString &FieldName() const { return fName; }
    int Index() const { return fIndex; }

    QVariant Value() const;
    void SetValue(const QVariant &value);
    bool IsNull() const;
    void Clear();

    QString AsString() const;
    void SetAsString(const QString &value);
    // NULL reads as 0; a text that is not a whole number, or a number no int holds, raises EConvertError.
    int AsInteger() const;
    // Whether AsInteger reads the value without an error: NULL, or a whole number (or a number rounding to one)
    // that an int holds.
    bool FitsInteger() const;
    void SetAsInteger(int value);
    // NULL reads as NaN; NaN is written as NULL.
    double AsFloat() const;
    void SetAsFloat(double value);
    // 0/1, "T"/"F" (and "Y"/"N"), true/false; NULL reads as false. Written as 1 or 0.
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    // Local time as the Delphi day number; NULL reads as 0, NaN is written as NULL.
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime value);
    // The same as a QDateTime; NULL reads as an invalid one, an invalid one is written as NULL.
    QDateTime AsQDateTime() const;
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray &value);

private:
    TRecordset *fOwner;
    int fIndex;
    QString fName;
};

// Text stored in a datetime column of the embedded database, read back to local time; also accepts the
// ISO forms with "T". Invalid when the text is no date.
QDateTime ParseStoredDateTime(const QVariant &value);
// The same as a day number in local time, 0 for none or no date.
TDateTime StoredDateTimeValue(const QVariant &value);
QString FormatStoredDateTime(const QDateTime &value);
