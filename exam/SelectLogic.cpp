/*
 * Turns the rows of a full search into typed conditions, tests questions against them, and parses
 * the entries of a number search. BuildFullSearch checks typed values with the same readers the
 * match routines use later, so a value it has checked is one they can read. DropUnmatched passes
 * each question to MatchSelections, which gathers one result per condition from MatchSelection and
 * lets ChainMatches join them. Comparisons and operators are cast from box positions, so the
 * caption lists and the enums must keep the same order. Number entries take a separate path
 * through CleanNumberLines and TypedNumbers.
 */
#include "exam/SelectLogic.h"

#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "model/DisplayQuestion.h"
#include "util/DateTime.h"
#include "util/StringList.h"
#include "util/SysUtils.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

namespace
{

// Needs only ==, != and < of T. ctBetween includes both ends: 5 lies between 5 and 9, but bounds
// given as 9 and 5 match nothing, as they are not swapped. v2 counts for ctBetween alone, and
// ctContains ends in the default, false.
template <typename T> bool Compare(const T &value, TComparison comparison, const T &v1, const T &v2)
{
    switch (comparison) {
    case TComparison::ctEqual:
        return value == v1;
    case TComparison::ctNotEqual:
        return value != v1;
    case TComparison::ctLess:
        return value < v1;
    case TComparison::ctNotLess:
        return !(value < v1);
    case TComparison::ctGreater:
        return v1 < value;
    case TComparison::ctNotGreater:
        return !(v1 < value);
    case TComparison::ctBetween:
        return !(value < v1) && !(v2 < value);
    default:
        return false;
    }
}

bool ReadInteger(const QString &text, int &value)
{
    return TryStrToInt(text.trimmed(), value);
}
// The question's text and the condition's values both pass through here, so both sides of a
// comparison are rounded to float alike. On failure value keeps what it held.
bool ReadFloat(const QString &text, float &value)
{
    double d = 0;
    if (!TryStrToFloat(text.trimmed(), d))
        return false;
    value = float(d);
    return true;
}
// The user's short date form is the one the settings show dates in.
bool ReadDate(const QString &text, TDateTime &value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // The default form goes first, so a text that both forms can read takes its meaning from that
    // one; the local form gets only what the first has refused.
    if (TryStrToDate(t, value))
        return true;
    TFormatSettings local = LocalFormatSettings();
    return TryStrToDate(t, value, local);
}
// Only the first character after leading blanks counts, so "T", "true" and "Test" are all true.
// Anything else, an empty text included, is false.
bool IsTrue(const QString &text)
{
    const QString t = text.trimmed();
    return !t.isEmpty() && (t.at(0) == QLatin1Char('T') || t.at(0) == QLatin1Char('t'));
}

} // namespace

bool MatchString(const QString &text, TComparison comparison, const QString &value1, const QString &value2)
{
    // Only a to z are folded, so the comparison is by character codes as the stored texts give them.
    const QString t = UpperCase(text), v1 = UpperCase(value1), v2 = UpperCase(value2);
    // Every text contains an empty value1. BuildFullSearch drops rows with a blank start value, so
    // it makes no such condition.
    if (comparison == TComparison::ctContains)
        return t.contains(v1);
    auto cmp = [](const QString &a, const QString &b) { return CompareStr(a, b); };
    switch (comparison) {
    case TComparison::ctEqual:
        return cmp(t, v1) == 0;
    case TComparison::ctNotEqual:
        return cmp(t, v1) != 0;
    case TComparison::ctLess:
        return cmp(t, v1) < 0;
    case TComparison::ctNotLess:
        return cmp(t, v1) >= 0;
    case TComparison::ctGreater:
        return cmp(t, v1) > 0;
    case TComparison::ctNotGreater:
        return cmp(t, v1) <= 0;
    case TComparison::ctBetween:
        // Both ends are included, but a longer text sorts after its own beginning: between "b" and
        // "d", "Cat" matches and "Dog" does not, since DOG comes after D.
        return cmp(v1, t) <= 0 && cmp(t, v2) <= 0;
    default:
        return false;
    }
}

// One fitting entry is enough, for the negative comparisons too: "red,blue" matches "does not
// equal red" through its second entry. A text that yields no entries matches nothing, whatever the
// comparison.
bool MatchList(const QString &text, TComparison comparison, const QString &value1, const QString &value2)
{
    TStringList entries;
    entries.SetCommaText(UpperCase(text));
    for (int i = 0; i < entries.Count(); ++i)
        if (MatchString(entries[i], comparison, value1, value2))
            return true;
    return false;
}

// An empty value counts as 0, and value2 is read for ctBetween only, as Compare ignores it
// otherwise. Text "12" between "10" and an empty value2 is therefore tested against 10 and 0 and
// fails.
bool MatchInteger(const QString &text, TComparison comparison, const QString &value1, const QString &value2)
{
    int value = 0;
    if (comparison == TComparison::ctContains || !ReadInteger(text, value))
        return false;
    int v1 = 0, v2 = 0;
    if (!value1.trimmed().isEmpty())
        ReadInteger(value1, v1);
    if (comparison == TComparison::ctBetween && !value2.trimmed().isEmpty())
        ReadInteger(value2, v2);
    return Compare(value, comparison, v1, v2);
}

// Follows the steps of MatchInteger, with the same zero for an empty value, but compares in float.
bool MatchFloat(const QString &text, TComparison comparison, const QString &value1, const QString &value2)
{
    float value = 0;
    if (comparison == TComparison::ctContains || !ReadFloat(text, value))
        return false;
    float v1 = 0, v2 = 0;
    if (!value1.trimmed().isEmpty())
        ReadFloat(value1, v1);
    if (comparison == TComparison::ctBetween && !value2.trimmed().isEmpty())
        ReadFloat(value2, v2);
    return Compare(value, comparison, v1, v2);
}

bool MatchDate(const QString &text, TComparison comparison, const QString &value1, const QString &value2)
{
    TDateTime value = 0;
    if (comparison == TComparison::ctContains || !ReadDate(text, value))
        return false;
    TDateTime v1 = Date(), v2 = Date();
    // A value that is present but unreadable also becomes today; the assignment replaces whatever
    // the failed read left in v1.
    if (!value1.trimmed().isEmpty() && !ReadDate(value1, v1))
        v1 = Date();
    if (!value2.trimmed().isEmpty() && !ReadDate(value2, v2))
        v2 = Date();
    // Whole days: a stored moment of the day counts as that day.
    return Compare(double(DateOf(value)), comparison, double(DateOf(v1)), double(DateOf(v2)));
}

// Both sides are reduced to true or false before they are compared, so a question with an empty
// text matches "is" with a value of "False". Comparisons other than equal and not equal have no
// meaning here and give false.
bool MatchBoolean(const QString &text, TComparison comparison, const QString &value1)
{
    const bool field = IsTrue(text), wanted = IsTrue(value1);
    if (comparison == TComparison::ctEqual)
        return field == wanted;
    if (comparison == TComparison::ctNotEqual)
        return field != wanted;
    return false;
}

bool MatchSelection(const TSelection &condition, TDisplayQuestion *question)
{
    const TFieldSelection &field = condition.Field();
    // Without a reader function or a question the condition counts as not met. That is not final:
    // ChainMatches can still turn it to true through nand or nor.
    if (!field.SelFunc() || !question)
        return false;
    const QString text = field.SelFunc()(question, field.Index());
    const TComparison c = condition.Comparison();
    const QString &v1 = condition.Value1(), &v2 = condition.Value2();
    switch (field.SelType()) {
    case stString:
        return MatchString(text, c, v1, v2);
    case stInteger:
        return MatchInteger(text, c, v1, v2);
    case stFloat:
        return MatchFloat(text, c, v1, v2);
    case stDate:
        return MatchDate(text, c, v1, v2);
    case stList:
        return MatchList(text, c, v1, v2);
    case stBoolean:
        return MatchBoolean(text, c, v1);
    default:
        return false;
    }
}

// Take the matches true, true, false with the operators or, and: (true or true) and false gives
// false, where the usual precedence of "and" would give true. There is no early exit, because a
// later nand or nor can reverse any result so far.
bool ChainMatches(const std::vector<bool> &matches, const std::vector<TSelectionType> &operators)
{
    bool result = true;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const bool m = matches[i];
        if (i == 0) {
            result = m;
            continue;
        }
        // Match i is joined by operator i - 1, so an operator stored with the last condition is
        // never used. A list of operators that is too short counts as stNull from there on.
        switch (i - 1 < operators.size() ? operators[i - 1] : stNull) {
        case stAnd:
            result = result && m;
            break;
        case stOr:
            result = result || m;
            break;
        case stNand:
            result = !(result && m);
            break;
        case stNor:
            result = !(result || m);
            break;
        case stXor:
            result = result != m;
            break;
        default:
            result = false;
            break;
        }
    }
    return result;
}

// Both vectors are filled in the order of the conditions, which ChainMatches relies on to pair
// them by index. Every condition is evaluated for the question, even when an earlier one has
// already failed.
bool MatchSelections(const std::vector<std::unique_ptr<TSelection>> &conditions, TDisplayQuestion *question)
{
    std::vector<bool> matches;
    std::vector<TSelectionType> operators;
    matches.reserve(conditions.size());
    operators.reserve(conditions.size());
    for (const auto &c : conditions) {
        matches.push_back(MatchSelection(*c, question));
        operators.push_back(c->SelectionType());
    }
    return ChainMatches(matches, operators);
}

int DropUnmatched(TDisplayQuestionList &list, const std::vector<std::unique_ptr<TSelection>> &conditions)
{
    // Going backwards keeps the indexes still to be visited valid, since a deletion moves only the
    // entries behind it. With no conditions every question matches and the list stays whole.
    for (int i = list.Count() - 1; i >= 0; --i)
        if (!MatchSelections(conditions, list.Items(i)))
            list.Delete(i);
    return list.Count();
}

// BuildFullSearch turns a position in these lists into a TComparison by adding 1, so every list
// must follow the enum's order from ctEqual on and may be cut short only at its end. "is between"
// stands at position 6 and becomes 7; "contains" follows at 7 and becomes 8.
QStringList ComparisonCaptions(TSelType type)
{
    static const QStringList order = {"equals",          "does not equal",      "is less than", "is not less than",
                                      "is greater than", "is not greater than", "is between"};
    switch (type) {
    case stString:
    case stList:
        return order + QStringList{QStringLiteral("contains")};
    case stInteger:
    case stFloat:
        return order;
    case stDate:
        return {"is", "is not", "is before", "is not before", "is after", "is not after", "is between"};
    case stBoolean:
        return {"is", "is not"};
    default:
        return {};
    }
}

// The position is cast straight to TSelectionType, so the empty entry must stay first to stand for
// stNull.
QStringList OperatorCaptions()
{
    return {QString(), "and", "or", "nand", "nor", "xor"};
}

TFullSearch BuildFullSearch(const std::vector<TFullSearchRow> &rows, TFieldSelectionList &fields)
{
    TFullSearch out;
    out.Options = {dqoItemStats, dqoLinked, dqoRelated};
    for (int n = 0; n < int(rows.size()); ++n) {
        const TFullSearchRow &row = rows[std::size_t(n)];
        // An unfinished row is passed over without an error. Its operator goes with it: if the
        // second of three rows is unfinished, the first row's operator joins the first and the
        // third.
        if (!row.FieldShown || row.Field.isEmpty() || !row.CompareShown || row.Compare < 0 || !row.StartShown ||
            row.Start.trimmed().isEmpty())
            continue;
        // Recorded before the field is looked up and the values are checked, so a row that fails
        // either is still kept for the settings.
        out.Recorded.push_back({row.Field, row.CompareText, row.Start, row.End, row.OperatorText});
        const int at = fields.IndexOf(row.Field);
        if (at < 0)
            continue;
        TFieldSelection *field = fields.Items(at);
        // Keeps the first failure only. Later rows are still gone through, so that they are
        // recorded as well, but they cannot replace the message or the box.
        auto fail = [&](const char *what, TSearchBox box) {
            if (out.Failed())
                return;
            out.Error = QStringLiteral("Invalid %1.").arg(QLatin1String(what));
            out.ErrorRow = n;
            out.ErrorBox = box;
        };
        bool valid = true;
        // The start value is tested before the end value, so a row reports one box at most. The
        // end counts only while its box is shown, and text left in a hidden one cannot fail the
        // row.
        auto check = [&](bool (*read)(const QString &), const char *what) {
            if (!read(row.Start)) {
                fail(what, TSearchBox::Start);
                valid = false;
            } else if (row.EndShown && !read(row.End)) {
                fail(what, TSearchBox::End);
                valid = false;
            }
        };
        switch (field->SelType()) {
        case stInteger:
            check(
                [](const QString &s) {
                    int v;
                    return ReadInteger(s, v);
                },
                "numeric value");
            break;
        case stFloat:
            check(
                [](const QString &s) {
                    float v;
                    return ReadFloat(s, v);
                },
                "numeric value");
            break;
        case stDate:
            check(
                [](const QString &s) {
                    TDateTime v;
                    return ReadDate(s, v);
                },
                "date");
            break;
        default:
            break;
        }
        if (!valid)
            continue;
        auto condition = std::make_unique<TSelection>(field);
        // The box counts from 0 and the comparisons from 1, so "equals" at index 0 becomes 1. Rows
        // with index -1 were passed over above.
        condition->SetComparison(TComparison(row.Compare + 1));
        condition->SetSelectionType(row.Operator > 0 ? TSelectionType(row.Operator) : stNull);
        condition->SetValue1(row.Start);
        condition->SetValue2(row.End);
        // The field's own list data is added only for rows that became conditions; a rejected row
        // asks for nothing.
        out.Options = out.Options | field->Options();
        out.Conditions.push_back(std::move(condition));
    }
    return out;
}

QStringList CleanNumberLines(const QStringList &lines, const QString &currentBank)
{
    QStringList out;
    for (QString line : lines) {
        // Only lines with a backslash are treated as keys. With the current bank BIO, "bio\007"
        // becomes "7", "CHEM\7" is dropped and a plain "007" stays as it is.
        if (const int slash = line.indexOf(QLatin1Char('\\')); slash >= 0) {
            if (line.left(slash).trimmed().compare(currentBank, Qt::CaseInsensitive) != 0)
                continue;
            line = line.mid(slash + 1);
            int number = 0;
            // When the part after the backslash is not one whole number, such as "12-15", it is
            // kept without the bank name and left to TypedNumbers.
            if (TryStrToInt(line.trimmed(), number))
                line = QString::number(number);
        }
        // The rest is kept as typed: a blank or comma at the end of a line is the start of the next entry.
        if (!line.trimmed().isEmpty())
            out << line;
    }
    return out;
}

TTypedNumbers TypedNumbers(const QString &text)
{
    // A whole range is never more numbers than a bank can hold, so a slip such as "1-99999999" is refused
    // instead of filling the list.
    constexpr int kMostNumbers = 100000;
    TTypedNumbers result;
    QString joined = text;
    // Blanks around a hyphen must go before the split, or "1 - 8" would fall into three entries
    // and the lone hyphen would be refused. Line breaks count as blanks here too.
    joined.replace(QRegularExpression(QStringLiteral("\\s*-\\s*")), QStringLiteral("-"));
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    static const QRegularExpression entry(QStringLiteral("^([0-9]+)(?:-([0-9]+))?$"));
    // Clears the numbers gathered so far, so a refused list never hands out a part of itself. The
    // entry is named as it stands after the hyphen step: "9 - 3" is reported as "9-3".
    const auto refuse = [&result](const QString &bad) {
        result.Numbers.clear();
        result.Bad = bad;
        return result;
    };
    for (const QString &token : joined.split(separators, Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = entry.match(token);
        int first = 0, last = 0;
        if (!m.hasMatch() || !TryStrToInt(m.captured(1), first) || first < 1)
            return refuse(token);
        last = first;
        if (m.hasCaptured(2) && (!TryStrToInt(m.captured(2), last) || last < first))
            return refuse(token);
        // The limit holds for the whole list, not for each range: after "1-60000" a second
        // "1-60000" is refused, as together they make 120000. The sum is taken in 64 bits so that
        // a range near the int maximum cannot overflow it.
        if (qint64(result.Numbers.size()) + (qint64(last) - first + 1) > kMostNumbers)
            return refuse(token);
        // The counter is 64 bits wide because last may be the largest int, and an int counter
        // could not step past it. Repeats are kept: "3, 2-4" gives 3, 2, 3, 4.
        for (qint64 n = first; n <= last; ++n)
            result.Numbers << int(n);
    }
    return result;
}

QString TypedNumbersRule(const QString &questionLabel, const QString &bad)
{
    // Both texts go in through one arg call, so a "%2" typed into the refused entry is shown as
    // typed and not replaced by the label.
    return QStringLiteral("\"%1\" is not a %2 number.\n\nType %2 numbers separated by line breaks, commas or "
                          "blanks, and ranges such as 1-8 for the numbers 1 to 8.")
        .arg(bad, questionLabel);
}

QStringList BankKeywords(const QString &bankName)
{
    QStringList out;
    QSqlQuery q =
        ExecSql(MainConnection(), QStringLiteral("SELECT DISTINCT [keyword] FROM [dbo].[kwd] WHERE [bank] = :b"),
                {{QStringLiteral(":b"), bankName}});
    // Null keywords are skipped, and the check against out keeps the list free of exact duplicates
    // on its own, whatever the query returns.
    while (q.next())
        if (!q.value(0).isNull() && !out.contains(q.value(0).toString()))
            out << q.value(0).toString();
    return out;
}
