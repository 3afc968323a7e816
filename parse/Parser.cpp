/*
 * Expands ${key:options} tags in template lines and delivers the lines to a file, an environment
 * variable or the caller. ParseText finds the tags and TagValue resolves each: FindValue looks the
 * key up, ApplyValueOptions expands the value through ParseText again and then runs its value
 * options in written order. FDepth counts this nesting and stops values that refer to themselves,
 * while FExpanded remembers plain values within one top-level line. Sources are searched from last
 * to first, with the command-line source kept last, and have to be registered before Parse or
 * ParseFile runs.
 */
#include "parse/Parser.h"

#include "parse/EnvironmentUtils.h"
#include "parse/ParseError.h"
#include "parse/SqlClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <unistd.h>

namespace
{

bool Same(const QString &A, const char *B)
{
    return A.compare(QLatin1String(B), Qt::CaseInsensitive) == 0;
}

// Items of a comma list the way the old runtime's comma text reads them: commas or blanks separate
// items, and a double-quoted item may hold both (a doubled quote inside is one quote).
QStringList SplitCommaText(const QString &AText)
{
    // The text db, "a ""b""", gives three items: db, then a "b" with its inner quotes halved, then
    // an empty one for the comma at the end.
    QStringList items;
    const qsizetype n = AText.size();
    qsizetype p = 0;
    auto blank = [&](qsizetype at) { return at < n && AText[at].unicode() >= 1 && AText[at].unicode() <= 32; };
    while (blank(p))
        ++p;
    while (p < n) {
        QString s;
        if (AText[p] == u'"') {
            ++p;
            while (p < n) {
                if (AText[p] == u'"') {
                    if (p + 1 < n && AText[p + 1] == u'"') {
                        s += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += AText[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < n && AText[p].unicode() > 32 && AText[p] != u',')
                ++p;
            s = AText.mid(start, p - start);
        }
        items.append(s);
        while (blank(p))
            ++p;
        if (p < n && AText[p] == u',') {
            // A comma that ends the text announces one more item, which must be added here because
            // the outer loop will not run again.
            if (p + 1 == n)
                items.append(QString());
            do
                ++p;
            while (blank(p));
        }
    }
    return items;
}

QStringList SplitBatches(const QString &ASql)
{
    // A separator is a line break followed by GO. "A\r\nGO\r\nB" gives "A" and "\r\nB": the break
    // after GO opens the next batch. The list has at least one item, even for empty text.
    QStringList batches;
    const QLatin1String separator("\r\nGO");
    qsizetype pos = 0;
    for (qsizetype k = ASql.indexOf(separator); k >= 0; k = ASql.indexOf(separator, pos)) {
        batches.append(ASql.mid(pos, k - pos));
        pos = k + separator.size();
    }
    batches.append(ASql.mid(pos));
    return batches;
}

bool IsBlank(const QString &AText)
{
    for (const QChar c : AText)
        if (c.unicode() > 32)
            return false;
    return true;
}

// Where the next "${" starts at or after AFrom, -1 when there is none. Every line and every value is searched for
// one and most hold none: a search for its first character is much cheaper than one for the pair.
qsizetype FindOpen(QStringView AText, qsizetype AFrom)
{
    const qsizetype n = AText.size();
    // A "$" in the last position cannot open a tag, so both the loop and the check after indexOf
    // stop at n - 1. After a "$" without "{" the search goes on one character further.
    for (qsizetype i = AFrom; i < n - 1; ++i) {
        i = AText.indexOf(u'$', i);
        if (i < 0 || i >= n - 1)
            return -1;
        if (AText[i + 1] == u'{')
            return i;
    }
    return -1;
}

// Restores the value-nesting depth when a value's options have run, also when they throw.
class TDepthScope
{
public:
    TDepthScope(int &ADepth, int AValue) : FDepth(ADepth), FSaved(ADepth) { FDepth = AValue; }
    ~TDepthScope() { FDepth = FSaved; }

private:
    int &FDepth;
    int FSaved;
};

// Thrown inside a value's expansion that grew too long; the value's tag turns it into the error of the run.
struct TValueTooLong {
};

} // namespace

// The clock is held as a function, which lets the date option ask for the time at each use. The
// command-line source is created first and stays the last entry of FConfigs; FMainConfig points to
// the object owned there, which does not move when the vector grows.
TParser::TParser() : FClock([] { return QDateTime::currentDateTime(); })
{
    auto main = std::make_unique<TConfigFile>();
    FMainConfig = main.get();
    FConfigs.push_back(TSource{QString(), std::move(main)});
}

TParser::~TParser() = default;

bool TParser::AddConfig(const QString &AKey, const QString &AValue)
{
    FMainConfig->AddLine(AKey + u'=' + AValue);
    return true;
}

bool TParser::AddConfigFile(const QString &AFileName)
{
    if (!QFileInfo(AFileName).isFile())
        return false;
    auto config = std::make_unique<TConfigFile>(AFileName);
    // Inserted just before the last entry: later files outrank earlier ones in the reversed
    // search, and the command-line source outranks them all.
    FConfigs.insert(FConfigs.end() - 1, TSource{AFileName, std::move(config)});
    return true;
}

// Splits at commas outside parentheses and calls back with name and argument until the callback
// returns true. "file,r(a,b),clear" gives file, then r with "a,b", then clear. An argument ends at
// the first ")", so it cannot contain one, and empty items between commas are skipped.
void TParser::ForEachOption(const QString &AOptions, const TOptionCallback &ACallback)
{
    const qsizetype n = AOptions.size();
    qsizetype p = 0;
    while (true) {
        while (p < n && AOptions[p] == u',')
            ++p;
        if (p >= n)
            return;
        const qsizetype lp = AOptions.indexOf(u'(', p);
        const qsizetype cm = AOptions.indexOf(u',', p);
        if (lp >= 0 && (cm < 0 || lp < cm)) {
            const qsizetype rp = AOptions.indexOf(u')', lp + 1);
            // Without a closing parenthesis the argument runs to the end of the text.
            const qsizetype argEnd = rp < 0 ? n : rp;
            if (ACallback(AOptions.mid(p, lp - p), AOptions.mid(lp + 1, argEnd - lp - 1)))
                return;
            p = argEnd + 1;
        } else if (cm < 0) {
            ACallback(AOptions.mid(p), QString());
            return;
        } else {
            if (ACallback(AOptions.mid(p, cm - p), QString()))
                return;
            p = cm + 1;
        }
    }
}

bool TParser::HasOption(const QString &AName, const QString &AOptions)
{
    // The walk of ForEachOption, comparing names in place: this runs for every tag that has options.
    const QStringView options(AOptions);
    const qsizetype n = options.size();
    qsizetype p = 0;
    while (true) {
        while (p < n && options[p] == u',')
            ++p;
        if (p >= n)
            return false;
        const qsizetype lp = options.indexOf(u'(', p);
        const qsizetype cm = options.indexOf(u',', p);
        qsizetype nameEnd;
        qsizetype next;
        if (lp >= 0 && (cm < 0 || lp < cm)) {
            const qsizetype rp = options.indexOf(u')', lp + 1);
            nameEnd = lp;
            // May become n + 1 when the parenthesis is not closed; the p >= n test above ends the
            // walk in that case as well.
            next = (rp < 0 ? n : rp) + 1;
        } else {
            nameEnd = cm < 0 ? n : cm;
            next = cm < 0 ? n : cm + 1;
        }
        if (options.sliced(p, nameEnd - p).compare(AName, Qt::CaseInsensitive) == 0)
            return true;
        p = next;
    }
}

bool TParser::FindEnvironment(const QString &AName, QString &AValue)
{
    // The environment is copied into a table at the first request and answered from there
    // afterwards. A change made to the process environment later is not seen until FEnvironment is
    // reset, as Parse does after setting a variable.
    if (!FEnvironment) {
        FEnvironment.emplace();
        for (char **entry = environ; entry && *entry; ++entry) {
            const char *eq = std::strchr(*entry, '=');
            if (!eq)
                continue;
            const QString name = QString::fromLocal8Bit(*entry, eq - *entry);
            // The first of two entries of one name is the one getenv answers with.
            if (!FEnvironment->contains(name))
                FEnvironment->insert(name, QString::fromLocal8Bit(eq + 1));
        }
    }
    const auto it = FEnvironment->constFind(AName);
    if (it == FEnvironment->constEnd())
        return false;
    AValue = *it;
    return true;
}

std::shared_ptr<const TParser::TTagOptions> TParser::OptionsOf(QStringView AOptions)
{
    // Repeated tags often carry the same options, so the latest set is compared first, without
    // building a QString for the lookup.
    if (FLastOptions && AOptions == FLastOptions->Text)
        return FLastOptions;
    const QString text = AOptions.toString();
    auto kept = FOptions.constFind(text);
    if (kept != FOptions.constEnd())
        return FLastOptions = *kept;
    auto options = std::make_shared<TTagOptions>();
    options->Text = text;
    options->All = HasOption(QStringLiteral("a"), text);
    options->Blank = HasOption(QStringLiteral("b"), text);
    options->Environment = HasOption(QStringLiteral("e"), text);
    options->Section = HasOption(QStringLiteral("s"), text);
    options->Date = HasOption(QStringLiteral("d"), text);
    ForEachOption(text, [&](const QString &AName, const QString &AArgument) {
        // Only names that act on the value are listed, in written order. Lookup options such as
        // "a" or "n0" have no kind and are dropped here; they live on as the flags above or in
        // Text.
        if (const auto kind = ValueOptionKind(AName))
            options->ValueOptions.push_back({*kind, AName, AArgument});
        return false;
    });
    // Clearing the table keeps it bounded. Sets still in use by an outer tag survive, because the
    // callers hold them through shared pointers.
    if (FOptions.size() >= MaxKeptOptions)
        FOptions.clear();
    FOptions.insert(text, options);
    return FLastOptions = options;
}

bool TParser::FindValue(const QString &AName, const QString &AOptions, QString &AValue)
{
    if (AOptions.isEmpty()) {
        AValue.clear();
        // Reverse order gives precedence: the command-line source first, then the files from the
        // last one added to the first.
        for (auto it = FConfigs.rbegin(); it != FConfigs.rend(); ++it)
            if (it->Config->FindKey(AName, AValue))
                return true;
        return false;
    }
    return FindValue(AName, *OptionsOf(AOptions), AValue);
}

// One kind of source answers, chosen in this order: the environment with "e", otherwise a section
// with "s", otherwise the date with "d", otherwise the keys of the configurations. A true result
// means that the tag will be replaced, not that something was found: "b" turns a miss into an
// empty value, and so does "a" outside the environment.
bool TParser::FindValue(const QString &AName, const TTagOptions &AOptions, QString &AValue)
{
    AValue.clear();
    const bool all = AOptions.All;
    const bool blank = AOptions.Blank;

    if (AOptions.Environment)
        return FindEnvironment(AName, AValue) || blank;

    const bool section = AOptions.Section;
    if (!section && AOptions.Date) {
        const bool found = GetDatePart(AName, AOptions.Text, AValue);
        if (!found)
            AValue.clear();
        return found || all || blank;
    }

    auto lookup = [&](const TConfigFile &AConfig, QString &AFound) {
        if (!section)
            return AConfig.FindKey(AName, AFound);
        const QStringList *lines = AConfig.FindSection(AName);
        if (!lines)
            return false;
        AFound = textfile::JoinLinesCrLf(*lines);
        return true;
    };

    bool lastHad = false;
    // With "a" the sources are read in stored order and joined without a separator, so
    // command-line text comes last. Without it the reversed loop ends at the first hit.
    if (all) {
        for (const TSource &source : FConfigs) {
            QString v;
            lastHad = lookup(*source.Config, v);
            if (lastHad)
                AValue += v;
        }
    } else {
        for (auto it = FConfigs.rbegin(); it != FConfigs.rend() && !lastHad; ++it)
            lastHad = lookup(*it->Config, AValue);
    }
    return lastHad || all || blank;
}

bool TParser::GetDatePart(const QString &AName, const QString &AOptions, QString &AValue) const
{
    return GetDatePart(AName, AOptions, FClock(), AValue);
}

// At 15:07 "hour" gives "15", with 12 it gives "03", and with 12 and n0 it gives "3". Noon and
// midnight both become "00" on the 12-hour clock. An unknown part name returns false and leaves
// AValue alone.
bool TParser::GetDatePart(const QString &AName, const QString &AOptions, const QDateTime &AWhen, QString &AValue)
{
    const QDate date = AWhen.date();
    const QTime time = AWhen.time();
    if (Same(AName, "ampm")) {
        AValue = time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
        return true;
    }
    int number;
    if (Same(AName, "year"))
        number = date.year();
    else if (Same(AName, "month"))
        number = date.month();
    else if (Same(AName, "day"))
        number = date.day();
    else if (Same(AName, "hour"))
        number = HasOption(QStringLiteral("12"), AOptions) ? time.hour() % 12 : time.hour();
    else if (Same(AName, "minute"))
        number = time.minute();
    else if (Same(AName, "second"))
        number = time.second();
    else if (Same(AName, "milisecond"))
        number = time.msec();
    else
        return false;
    AValue = QString::number(number);
    // Padding stops at two digits for milliseconds too: 7 becomes "07", not "007".
    if (AValue.size() == 1 && !HasOption(QStringLiteral("n0"), AOptions))
        AValue.prepend(u'0');
    return true;
}

// AInner is the text between the braces and ADepth the number of values around the tag. False
// means that the tag has to stay in the text as it is, which happens for an empty key and for one
// found nowhere.
bool TParser::TagValue(QStringView AInner, int ADepth, QString &AValue)
{
    const qsizetype colon = AInner.indexOf(u':');
    const QString key = (colon < 0 ? AInner : AInner.first(colon)).toString();
    if (key.isEmpty())
        return false;
    // A tag without options expands alike every time within one template line, unless something below it used
    // an option (a file, a database, the clock, a condition): kept, it is not expanded again, so values that
    // repeat each other cost their output once and not once per repetition.
    const bool plain = colon < 0 || colon + 1 == AInner.size();
    const std::shared_ptr<const TTagOptions> options = plain ? nullptr : OptionsOf(AInner.sliced(colon + 1));
    const auto kept = plain ? FExpanded.constFind(key) : FExpanded.cend();
    // A remembered value counts as found without a new lookup. FindValue with an empty option text
    // takes the short path over the configurations.
    const bool found =
        kept != FExpanded.cend() || (plain ? FindValue(key, QString(), AValue) : FindValue(key, *options, AValue));
    if (!found)
        return false;
    // Checked before a remembered value is used, since that value may bring the same tag back into
    // the text again and again. An unknown key has already returned by now, so it raises no error
    // however deep it stands.
    if (ADepth >= MaxValueDepth)
        throw EParseError(QStringLiteral("Recursive value: ") + key);
    if (kept != FExpanded.cend()) {
        AValue = *kept;
        return true;
    }
    // The flag is cleared to learn whether anything below this value used an option, and
    // afterwards joined with the outer state. If ${a} holds ${b} and b holds ${x:d}, neither a nor
    // b is remembered.
    const bool outerUsedOptions = FUsedOptions;
    FUsedOptions = false;
    {
        TDepthScope scope(FDepth, ADepth + 1);
        try {
            ApplyValueOptions(AValue, options.get());
            // Options such as file or r can lengthen a value after the scan's own checks, so the
            // finished value is measured once more.
            CheckValueLength(AValue.size());
        } catch (const TValueTooLong &) {
            throw EParseError(QStringLiteral("Recursive value: ") + key);
        }
    }
    const bool usedOptions = FUsedOptions || !plain;
    FUsedOptions = outerUsedOptions || usedOptions;
    if (!usedOptions)
        FExpanded.insert(key, AValue);
    return true;
}

void TParser::CheckValueLength(qsizetype ALength) const
{
    // At depth 0 the text is a template line and not a value, and its length is not limited.
    if (FDepth > 0 && ALength > MaxValueLength)
        throw TValueTooLong();
}

// Replaces the tags in AText and returns a count: one for each complete tag and one more when it
// was replaced, so an undefined ${a} gives 1 and a defined one 2. Zero therefore means that no
// complete tag was seen.
int TParser::ParseText(QString &AText)
{
    // Most values hold no tag and cannot start one with the text after them; while that holds, the line is
    // built up in one pass instead of being rewritten in place at every tag. The first value that might take
    // part in a further tag hands the rest of the line to the general scan, which reads values again in place.
    qsizetype i = FindOpen(AText, 0);
    if (i < 0)
        return 0;
    // Remembered values are valid for one top-level text only; nested calls run at a greater depth
    // and share them.
    if (FDepth == 0)
        FExpanded.clear();
    int count = 0;
    QString out;
    qsizetype copied = 0;
    while (i >= 0) {
        // An escape: "a${{b}" becomes "a${b}". The text up to and including "${" is copied, the
        // second brace is skipped, and the search continues behind it, so the result is not taken
        // for a tag here.
        if (i + 2 < AText.size() && AText[i + 2] == u'{') {
            out += QStringView(AText).sliced(copied, i + 2 - copied);
            copied = i + 3;
            i = FindOpen(AText, i + 3);
            continue;
        }
        const qsizetype j = AText.indexOf(u'}', i + 2);
        // With no closing brace after this point no later tag can be complete either. The first
        // "}" ends a tag, so option arguments cannot contain one.
        if (j < 0)
            break;
        ++count;
        QString value;
        if (!TagValue(QStringView(AText).sliced(i + 2, j - i - 2), FDepth, value)) {
            i = FindOpen(AText, j + 1);
            continue;
        }
        ++count;
        // A value ending in "$" matters because a "{" right after the tag would complete an
        // opening with it.
        if (FindOpen(value, 0) >= 0 || value.endsWith(u'$')) {
            QString rest = value;
            rest += QStringView(AText).sliced(j + 1);
            const qsizetype inserted = value.size();
            // The remaining text starts with the value, whose end is passed along so that tags
            // found inside it count as one level deeper.
            count = ParseTextFrom(rest, 0, {inserted}, count);
            out += QStringView(AText).sliced(copied, i - copied);
            out += rest;
            AText = std::move(out);
            return count;
        }
        out += QStringView(AText).sliced(copied, i - copied);
        out += value;
        CheckValueLength(out.size());
        copied = j + 1;
        i = FindOpen(AText, j + 1);
    }
    // Neither a tag nor an escape was resolved, so AText is still right and needs no copy.
    if (copied == 0)
        return count;
    out += QStringView(AText).sliced(copied);
    AText = std::move(out);
    return count;
}

// Scans AText in place from AStart and reads each inserted value again before moving on. ACount is
// the count reached so far, and the returned total includes it.
int TParser::ParseTextFrom(QString &AText, qsizetype AStart, std::vector<qsizetype> AInserted, int ACount)
{
    int count = ACount;
    // Ends of the inserted values the scan is still inside, innermost last: how deeply the text at
    // the scan position was produced by values, which only a value that refers back to itself
    // can drive without end.
    std::vector<qsizetype> &inserted = AInserted;
    qsizetype i = FindOpen(AText, AStart);
    while (i >= 0) {
        // Values that end at or before the scan position have been left behind; the number of
        // entries remaining is the extra depth of the next tag.
        while (!inserted.empty() && inserted.back() <= i)
            inserted.pop_back();
        if (i + 2 < AText.size() && AText[i + 2] == u'{') {
            AText.remove(i + 2, 1);
            i = FindOpen(AText, i + 2);
            continue;
        }
        const qsizetype j = AText.indexOf(u'}', i + 2);
        if (j < 0)
            break;
        ++count;
        QString value;
        if (!TagValue(QStringView(AText).sliced(i + 2, j - i - 2), FDepth + int(inserted.size()), value)) {
            i = FindOpen(AText, j + 1);
            continue;
        }
        ++count;
        const qsizetype tagLength = j - i + 1;
        // The new length is tested before the text is rewritten, so an oversized value is never
        // built here.
        CheckValueLength(AText.size() + value.size() - tagLength);
        AText.replace(i, tagLength, value);
        const qsizetype shift = value.size() - tagLength;
        // Moves the recorded ends along with the text. The maximum is for a tag that reaches
        // beyond the value it began in: with the text "${b}", an end at 1 and the new value "xy",
        // the shift is -2, and the end becomes 2 instead of -1. Outer ends thus never fall before
        // the inner one added next.
        for (qsizetype &end : inserted)
            end = std::max(end + shift, i + value.size());
        inserted.push_back(i + value.size());
        // Resumes at the start of the inserted value, not behind it. Progress is then not
        // guaranteed by position; the depth limit in TagValue is what ends a value that keeps
        // producing itself.
        i = FindOpen(AText, i);
    }
    return count;
}

int TParser::ParseLines(QStringList &ALines)
{
    int total = 0;
    // Each line is expanded on its own, so a tag cannot begin on one line and end on another. A
    // value with line breaks stays inside its one list entry.
    for (QString &line : ALines) {
        // Stored back also when only an escape was resolved, so "${{" reads as "${" on every line.
        total += ParseText(line);
    }
    return total;
}

void TParser::ApplyValueOptions(QString &AValue, const QString &AOptions)
{
    // The temporary shared pointer lives until this call returns, which keeps the options valid
    // even if nested tags clear the table meanwhile.
    ApplyValueOptions(AValue, AOptions.isEmpty() ? nullptr : OptionsOf(AOptions).get());
}

void TParser::ApplyValueOptions(QString &AValue, const TTagOptions *AOptions)
{
    // Tags inside the value are resolved before the first option runs, so an option sees the
    // expanded text. Order counts after that: "clear,file" looks for a file with an empty name,
    // "file,clear" reads the file and drops its text.
    ParseText(AValue);
    if (!AOptions)
        return;
    for (const TTagOptions::TValueOption &option : AOptions->ValueOptions)
        ApplyValueOption(AValue, option);
}

QString TParser::UnescapeText(const QString &AText)
{
    QString s = AText;
    s.replace(QLatin1String("\\r"), QLatin1String("\r"));
    s.replace(QLatin1String("\\n"), QLatin1String("\n"));
    s.replace(QLatin1String("\\t"), QLatin1String("\t"));
    return s;
}

// The key is looked up without options. False means that it is defined nowhere; a defined but
// empty value gives true.
bool TParser::LookupCondition(const QString &AKey, QString &AValue)
{
    if (!FindValue(AKey, QString(), AValue))
        return false;
    ParseText(AValue);
    return true;
}

// The return value tells whether AName is a condition at all, AResult whether it holds. A missing
// key makes the plain condition false, so its "!" form keeps the value.
bool TParser::TestCondition(const QString &AName, const QString &AArgument, bool &AResult)
{
    QString value;
    if (Same(AName, "if") || Same(AName, "find")) {
        const bool isIf = Same(AName, "if");
        const qsizetype sep = AArgument.indexOf(isIf ? u'=' : u',');
        const QString key = sep < 0 ? AArgument : AArgument.left(sep);
        if (!LookupCondition(key, value)) {
            AResult = false;
        } else if (sep < 0) {
            AResult = !value.isEmpty();
        } else {
            AResult = false;
            // Splitting an empty text gives one empty alternative: "if(key=)" therefore holds when
            // the key's value is empty. For find an empty alternative is skipped, as it would
            // otherwise match every value. Blanks around "|" are part of the alternatives.
            const QStringList alternatives = AArgument.mid(sep + 1).split(u'|');
            for (const QString &alt : alternatives) {
                const bool hit = isIf ? value.compare(alt, Qt::CaseInsensitive) == 0
                                      : !alt.isEmpty() && value.contains(alt, Qt::CaseSensitive);
                if (hit) {
                    AResult = true;
                    break;
                }
            }
        }
        return true;
    }
    if (Same(AName, "isdir") || Same(AName, "isfile")) {
        if (!LookupCondition(AArgument, value)) {
            AResult = false;
        } else {
            const QFileInfo info(value);
            // An empty value names nothing and fails both tests.
            AResult = !value.isEmpty() && (Same(AName, "isdir") ? info.isDir() : info.isFile());
        }
        return true;
    }
    return false;
}

// The file name is the expanded value of AKey. If that key is defined nowhere nothing is written,
// yet the value is emptied all the same.
void TParser::SaveValue(QString &AValue, const QString &AKey, TTextEncoding AEncoding)
{
    QString fileName;
    if (FindValue(AKey, QString(), fileName)) {
        ParseText(fileName);
        const qsizetype slash = fileName.lastIndexOf(u'/');
        // A name without a folder part, or one directly under "/", needs no folder created.
        if (slash > 0 && !QDir().mkpath(fileName.left(slash)))
            throw EParseError(QStringLiteral("Unable to create directory \"%1\".").arg(fileName.left(slash)));
        textfile::WriteLinesFile(fileName, textfile::SplitLines(AValue), AEncoding);
    }
    AValue.clear();
}

// Runs the value batch by batch on one client and replaces it by the outcome. The first item of
// AArgument is the key of the connection string, the others are flags in any order, and unknown
// flags are ignored.
void TParser::RunSql(QString &AValue, const QString &AArgument)
{
    const QStringList items = SplitCommaText(AArgument);
    if (items.isEmpty())
        return;
    bool force = false, clear = false, results = false;
    for (qsizetype k = 1; k < items.size(); ++k) {
        force = force || Same(items[k], "force");
        clear = clear || Same(items[k], "clear");
        results = results || Same(items[k], "results");
    }
    QString connection;
    // Without a connection string nothing runs and the value keeps the SQL text.
    if (!FindValue(items.front(), QString(), connection))
        return;
    ParseText(connection);

    TSqlClient client(connection);
    QString output;
    QString errors;
    for (const QString &batch : SplitBatches(AValue)) {
        // The text after a closing "GO" holds no statement; running it would only replace the
        // last statement's figure by a zero.
        if (IsBlank(batch))
            continue;
        QString batchOutput;
        QString error;
        if (client.Run(batch, results, batchOutput, error)) {
            // Overwritten by each successful batch, so the last one provides the value.
            output = batchOutput;
            continue;
        }
        // Stays set for the rest of the run. RunParse turns it into exit code 10, even when the
        // messages themselves are dropped by the clear flag.
        FSqlFailed = true;
        if (FDebug)
            errors +=
                QLatin1String("SQL: ") + textfile::JoinLinesCrLf(textfile::SplitLines(batch)) + QLatin1String("\r\n");
        errors += error + QLatin1String("\r\n");
        // Without force the first failure ends the run, so the thrown text holds that one batch's
        // message; with force the messages add up.
        if (!force)
            throw EParseError(errors);
    }
    // The clear flag comes first, then the messages, and the output counts only if no batch
    // failed.
    if (clear)
        AValue.clear();
    else if (!errors.isEmpty())
        AValue = errors;
    else
        AValue = output;
}

// Decides, ignoring case, what an option does to a value. Conditions share one kind, so the name
// is stored beside it for TestCondition and for the "!" test.
std::optional<TParser::TTagOptions::TKind> TParser::ValueOptionKind(const QString &AName)
{
    using TKind = TTagOptions::TKind;
    static constexpr std::pair<const char *, TKind> Names[] = {{"clear", TKind::Clear}, {"r", TKind::Replace},
                                                               {"file", TKind::File},   {"save", TKind::Save},
                                                               {"usave", TKind::USave}, {"sql", TKind::Sql}};
    for (const auto &[name, kind] : Names)
        if (Same(AName, name))
            return kind;
    // Any other name is a condition (negated by a leading "!"); one that names none keeps the value as it is.
    const QString condition = AName.startsWith(u'!') ? AName.mid(1) : AName;
    for (const char *name : {"if", "find", "isdir", "isfile"})
        if (Same(condition, name))
            return TKind::Condition;
    return std::nullopt;
}

void TParser::ApplyValueOption(QString &AValue, const QString &AName, const QString &AArgument)
{
    if (const auto kind = ValueOptionKind(AName))
        ApplyValueOption(AValue, {*kind, AName, AArgument});
}

void TParser::ApplyValueOption(QString &AValue, const TTagOptions::TValueOption &AOption)
{
    const QString &AArgument = AOption.Argument;
    switch (AOption.Kind) {
    case TTagOptions::TKind::Clear:
        AValue.clear();
        break;
    case TTagOptions::TKind::Replace: {
        const qsizetype comma = AArgument.indexOf(u',');
        // A replacement without a comma has no second part and changes nothing. The first comma
        // divides: r(a,b,c) turns a into "b,c", and r(a,) deletes every a.
        if (comma < 0)
            return;
        const QString from = UnescapeText(AArgument.left(comma));
        const QString to = UnescapeText(AArgument.mid(comma + 1));
        // An empty search text would make QString insert the replacement between all characters.
        if (!from.isEmpty())
            AValue.replace(from, to, Qt::CaseSensitive);
        break;
    }
    case TTagOptions::TKind::File:
        // The value is used as a file name and replaced by the file's text, with uniform CR LF
        // line ends. The scan that follows is needed because tags in the file have not been
        // expanded yet.
        AValue = textfile::JoinLinesCrLf(textfile::SplitLines(textfile::ReadTextFile(AValue)));
        ParseText(AValue);
        break;
    case TTagOptions::TKind::Save:
        SaveValue(AValue, AArgument, TTextEncoding::teASCII);
        break;
    case TTagOptions::TKind::USave:
        SaveValue(AValue, AArgument, TTextEncoding::teUTF16LE);
        break;
    case TTagOptions::TKind::Sql:
        if (!AArgument.isEmpty())
            RunSql(AValue, AArgument);
        break;
    case TTagOptions::TKind::Condition: {
        const bool negate = AOption.Name.startsWith(u'!');
        bool result = false;
        // The value is emptied when the outcome equals the negation: a false "if" or a true "!if".
        // A name that is no condition leaves it unchanged.
        if (TestCondition(negate ? AOption.Name.mid(1) : AOption.Name, AArgument, result) && result == negate)
            AValue.clear();
        break;
    }
    }
}

TTextEncoding TParser::DetectEncoding(const QString &AFileName)
{
    QFile f(AFileName);
    // A file that cannot be opened counts as plain ASCII here; no error is raised at this point.
    if (!f.open(QIODevice::ReadOnly))
        return TTextEncoding::teASCII;
    return textfile::EncodingFromBom(f.read(32));
}

QString TParser::Parse(const QString &AFileName, TTextEncoding AEncoding)
{
    // Works on a copy, so the stored template keeps its tags. All lines are expanded before the
    // target is touched, and an expansion error leaves it as it was.
    QStringList lines = FTemplate;
    ParseLines(lines);
    if (AFileName.startsWith(u'$')) {
        const bool set = SetEnvironmentVariablePersistent(AFileName.mid(1), textfile::JoinLinesCrLf(lines));
        // The table of environment values may now be out of date, so it is dropped and read again
        // at the next "e" option.
        FEnvironment.reset();
        if (!set)
            throw EParseError(QStringLiteral("Error setting environment variable: ") + AFileName);
        return QString();
    }
    if (AFileName.startsWith(u':'))
        return textfile::JoinLinesCrLf(lines);
    // The whole new file replaces the old one, which stays when it cannot be written.
    textfile::WriteLinesFile(AFileName, lines, AEncoding);
    return QString();
}

// Holds one template line at a time, unlike Parse. An error in any line leaves through an
// exception, and Commit is not reached then.
void TParser::ParseFile(const QString &ATemplateFile, const QString &AResultFile, TTextEncoding AEncoding)
{
    textfile::TLineReader reader(ATemplateFile);
    textfile::TLineWriter writer(AResultFile, AEncoding);
    QString line;
    while (reader.Next(line)) {
        ParseText(line);
        writer.Write(line);
    }
    writer.Commit();
}
