/*
 * Converts string lists to one comma-text string and back through TStringList, so both directions
 * share its quoting and splitting rules.
 */
#include "osce/SheetRecord.h"

#include "util/StringList.h"

QString SheetListText(const QStringList &list)
{
    TStringList s;
    for (const QString &item : list)
        s.Add(item);
    return s.CommaText();
}

QStringList SheetListFromText(const QString &text)
{
    TStringList s;
    s.SetCommaText(text);
    QStringList list;
    for (int i = 0; i < s.Count(); ++i)
        list << s[i];
    return list;
}
