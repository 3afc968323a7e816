#pragma once
// A number of a workbook cell as the spreadsheet shows it under the cell's number format (the format codes of
// .xlsx and .xls alike): percentages, currencies, decimals, thousands, scientific notation, quoted and escaped
// text, sections for negative numbers and zero. Dates are shown as ISO text ("2024-03-01", "09:30:00"), the same
// whichever reader read the workbook. The codes' own characters are kept ("." before the decimals, "," between
// thousands), as the workbook names them.
#include <QString>

namespace sheetformat
{

// What a number format shows of a number as a date: the date, the time of day, both, or neither.
enum TDateParts { dpNone = 0, dpDate = 1, dpTime = 2 };

// The date parts of a built-in format number or a format code (only the code's own letters count, not quoted or
// escaped text, colours or locales in brackets).
int DateParts(int id, const QString &code);

// The date or time a serial day number stands for, days counted from 1899-12-30 or from 1904.
QString DateText(double serial, int parts, bool from1904);

// The code of a built-in format number that shows numbers otherwise than General does; empty for General, for
// the built-in dates (DateParts knows them by number) and for numbers no workbook defines.
QString BuiltInCode(int id);

// The number as the code shows it; General (or an empty code) gives it to 15 significant digits, as a number
// without a format reads.
QString NumberText(double value, const QString &code);

// A text cell as the code's text section shows it ("\"Ref \"@" gives "Ref " and the text); the text itself where
// the code has no text section.
QString TextWithFormat(const QString &text, const QString &code);

} // namespace sheetformat
