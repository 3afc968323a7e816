/*
 * Turns the contents of sheet cells into the values an import needs, and words the complaint when
 * a cell cannot be used. The functions keep no state between calls. Some parsers fall back to a
 * neutral result, such as 0 for a question number, while others return an empty optional; Answer
 * and Score then also fill in why. Column positions are one-based throughout, with 0 for no
 * column.
 */
#include "exchange/office/ExcelValueRules.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

// Gives an empty string outside 1 to kMaxImportColumns. For column 28, 27 / 26 - 1 is 0, which
// gives A, and 27 % 26 is 1, which gives B: "AB".
QString ColumnLetters(int column)
{
    if (column < 1 || column > kMaxImportColumns)
        return QString();
    QString letters;
    if (column > 26)
        letters += QChar('A' + (column - 1) / 26 - 1);
    letters += QChar('A' + (column - 1) % 26);
    return letters;
}

QString TCellFinding::Message() const
{
    // The letters and the reason are filled in by one call, so a "%1" inside Why is not taken for
    // a placeholder.
    return QStringLiteral("Row %1, column %2: %3").arg(Row).arg(ColumnLetters(Column), Why);
}

const QString &TExcelValueRules::NotImported()
{
    static const QString text = QStringLiteral("(not imported)");
    return text;
}

QStringList TExcelValueRules::ColumnNames(const TSheetCells &cells, bool namesInFirstRow)
{
    QStringList names{NotImported()};
    // The first empty cell in the first row ends the list, even if that row holds no names, so
    // columns beyond a gap cannot be chosen.
    for (int c = 0; c < kMaxImportColumns; ++c) {
        const QString text = cells.Text(0, c);
        if (text.isEmpty())
            break;
        names << (namesInFirstRow ? text : QStringLiteral("Column ") + ColumnLetters(c + 1));
    }
    return names;
}

int TExcelValueRules::DefaultColumn(const QStringList &names, const QString &caption)
{
    if (caption.isEmpty())
        return 0;
    // Starts at 1 to pass over the "(not imported)" entry; a caption "Status" finds a column
    // "Question status".
    for (qsizetype i = 1; i < names.size(); ++i)
        if (names[i].contains(caption, Qt::CaseInsensitive))
            return int(i);
    return 0;
}

// Takes plain digits only: "007" gives 7, while "-3", "1.5", a blank cell and a number too large
// for an int give 0.
int TExcelValueRules::QuestionNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || !std::all_of(t.begin(), t.end(), [](QChar c) { return c >= '0' && c <= '9'; }))
        return 0;
    bool ok = false;
    const int value = t.toInt(&ok);
    return ok ? value : 0;
}

// Only the first character counts, so "true" and "1" omit the question while "0" or a blank cell
// does not.
bool TExcelValueRules::Omitted(const QString &text)
{
    const QString t = text.trimmed().toUpper();
    return t.startsWith(QLatin1Char('1')) || t.startsWith(QLatin1Char('T'));
}

QStringList TExcelValueRules::Lines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QString t = line.trimmed();
        if (!t.isEmpty())
            lines << t;
    }
    return lines;
}

// Goes by the first character in either case. Blank or other text gives no value, which a caller
// must keep apart from 0 for false.
std::optional<int> TExcelValueRules::TrueFalseAnswer(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QChar c = t.at(0).toUpper();
    if (c == '1' || c == 'T' || c == 'Y')
        return 1;
    if (c == '0' || c == 'F' || c == 'N')
        return 0;
    return std::nullopt;
}

// Reads the choices of the fixed-answer list, so the match is exact and case counts.
std::optional<int> TExcelValueRules::FixedTrueFalseAnswer(const QString &text)
{
    if (text == QLatin1String("Void"))
        return -1;
    if (text == QLatin1String("False"))
        return 0;
    if (text == QLatin1String("True"))
        return 1;
    return std::nullopt;
}

namespace
{
// An item as the bank numbers it; a bank without numbering takes numbers.
QString ItemName(TNumberStyle numbering, int n)
{
    const QString name = NumberToText(n, numbering);
    return name.isEmpty() ? QString::number(n) : name;
}
} // namespace

std::optional<int> TExcelValueRules::Answer(const QString &text, TNumberStyle numbering, int itemCount, QString &why)
{
    const QString t = text.trimmed();
    // TextToNumber works on a copy, so the message below still names the items in the bank's own
    // numbering.
    TNumberStyle style = numbering;
    const int value = t.isEmpty() ? 0 : TextToNumber(t, style);
    if (value >= 1 && value <= itemCount)
        return value;
    why = t.isEmpty() ? QStringLiteral("the correct answer is missing")
                      : QStringLiteral("the correct answer \"%1\" is not one of the %2 items (%3 to %4)")
                            .arg(t)
                            .arg(itemCount)
                            .arg(ItemName(numbering, 1), ItemName(numbering, itemCount));
    return std::nullopt;
}

// An empty cell is a score of 0, not an error; only text that cannot be read as a finite number
// sets why.
std::optional<double> TExcelValueRules::Score(const QVariant &cell, QString &why)
{
    if (!cell.isValid())
        return 0.0;
    if (cell.typeId() == QMetaType::Double)
        return cell.toDouble();
    const QString t = cell.toString().trimmed();
    if (t.isEmpty())
        return 0.0;
    bool ok = false;
    // The notation with a decimal point is tried first, so "1.5" reads the same whatever the
    // user's locale, which is only the second attempt.
    double value = QLocale::c().toDouble(t, &ok);
    if (!ok)
        value = QLocale().toDouble(t, &ok);
    if (ok && std::isfinite(value))
        return value;
    why = QStringLiteral("\"%1\" is not a score").arg(t);
    return std::nullopt;
}
