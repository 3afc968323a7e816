#pragma once
// String-list chores shared by the importers, the options pages and the settings code.
#include "util/StringList.h"

#include <QString>

// From the last line to the first: trims every line (Delphi's Trim) and, when asked, deletes the lines left empty.
void TrimStringsLines(TStringList &list, bool deleteEmpty);
QString RemoveNulChars(const QString &text);
// The text without NUL characters becomes the list's lines, each trimmed; empty lines stay.
void SetStringsText(TStringList &list, const QString &text);
// Removes every character but 0-9 from every line.
void StripNonDigits(TStringList &list);

// The class library's string-list quicksort over lines first..last, exchanging lines with their objects. Not
// stable: the order of lines that compare equal is the one this algorithm leaves.
void QuickSortStrings(TStringList &list, int first, int last, const TStringListSortCompare &compare);
// Sorts a list of two or more lines with QuickSortStrings.
void SortStrings(TStringList &list, const TStringListSortCompare &compare);

// Adds every line of the named section (first match, case ignored) of an ini file to the list, blanks around each
// line trimmed, empty lines skipped; at most 10 MiB of section text. A missing or unreadable file adds nothing.
void ReadIniSection(const QString &fileName, const QString &section, TStringList &list);
