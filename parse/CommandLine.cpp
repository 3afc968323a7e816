/*
 * Turns a command line, given as ready tokens or as one text, into a program path and a list of
 * parameters that can be read by index, as name and value, or searched. A text is only stored at
 * first; the first query splits it and keeps the result until SetText replaces it. The quote and
 * delimiter characters must therefore be set before that first query, since changing them later
 * does not split the text again.
 */
#include "parse/CommandLine.h"

TCommandLine::TCommandLine() = default;

TCommandLine::TCommandLine(const QStringList &AArguments)
{
    FParams = AArguments;
    if (!FParams.isEmpty())
        FAppName = FParams.takeFirst();
    // Keeps EnsureParsed from replacing these tokens with a split of the empty FText.
    FParsed = true;
}

void TCommandLine::SetText(const QString &AText)
{
    FText = AText;
    FAppName.clear();
    FParams.clear();
    FParsed = false;
}

QStringList TCommandLine::Split(const QString &AText, QChar AQuote, QChar ADelimiter)
{
    QStringList tokens;
    QString t;
    bool q = false;
    const qsizetype n = AText.size();
    qsizetype p = 0;

    auto skipBlanks = [&]() {
        while (p < n && AText[p].unicode() <= 32)
            ++p;
    };
    // A run of quote characters toggles the quoted state once per character; a quote right after a
    // quote that closed a run is a literal one.
    auto quoteRun = [&]() {
        while (p < n && AText[p] == AQuote) {
            // In "a""b" the second inner quote finds q already false, so it adds a quote and
            // reopens the run, giving a"b.
            if (p >= 1 && AText[p - 1] == AQuote && !q)
                t += AQuote;
            q = !q;
            ++p;
        }
    };

    while (p < n) {
        skipBlanks();
        quoteRun();
        if (p >= n)
            break;
        if (q) {
            while (q && p < n) {
                qsizetype next = AText.indexOf(AQuote, p);
                if (next < 0)
                    next = n;
                t += AText.mid(p, next - p);
                p = next;
                quoteRun();
            }
            // An unclosed quoted run simply takes the rest of the line.
            skipBlanks();
            // With a delimiter next, t is kept and the following pass adds to it: "k"="v" ends as
            // the single token k=v.
            if (p >= n || AText[p] != ADelimiter) {
                tokens.append(t);
                t.clear();
            }
        } else {
            qsizetype s = AText.indexOf(u' ', p);
            if (s < 0)
                s = n;
            const qsizetype r = AText.indexOf(AQuote, p);
            // A quote before the next space belongs to this token, so k="a b" becomes k=a b.
            if (r >= 0 && r < s) {
                t += AText.mid(p, r - p);
                p = r;
            } else {
                t += AText.mid(p, s - p);
                tokens.append(t);
                t.clear();
                p = s;
            }
        }
    }
    // A token still being built when the line ends (as in name="") would otherwise be lost.
    if (!t.isEmpty())
        tokens.append(t);
    return tokens;
}

void TCommandLine::EnsureParsed()
{
    if (FParsed)
        return;
    FParsed = true;
    FParams = Split(FText, FQuote, FDelimiter);
    if (!FParams.isEmpty())
        FAppName = FParams.takeFirst();
}

QString TCommandLine::AppName()
{
    EnsureParsed();
    return FAppName;
}

int TCommandLine::Count()
{
    EnsureParsed();
    return int(FParams.size());
}

QString TCommandLine::GetParam(int AIndex)
{
    EnsureParsed();
    if (AIndex < 0 || AIndex >= FParams.size())
        return QString();
    return FParams[AIndex];
}

bool TCommandLine::IsNameValue(int AIndex)
{
    const QString p = GetParam(AIndex);
    // A delimiter at position 0 leaves no name, so =x does not count as a pair.
    return p.indexOf(FDelimiter) > 0;
}

QString TCommandLine::GetName(int AIndex)
{
    const QString p = GetParam(AIndex);
    const qsizetype eq = p.indexOf(FDelimiter);
    return eq < 0 ? QString() : Dequote(p.left(eq));
}

QString TCommandLine::GetValue(int AIndex)
{
    const QString p = GetParam(AIndex);
    const qsizetype eq = p.indexOf(FDelimiter);
    // Only the first delimiter splits: a=b=c gives b=c.
    return eq < 0 ? QString() : Dequote(p.mid(eq + 1));
}

QString TCommandLine::Dequote(const QString &AText) const
{
    // The size check stops a lone quote from counting as both ends.
    if (AText.size() >= 2 && AText.front() == FQuote && AText.back() == FQuote)
        return AText.mid(1, AText.size() - 2);
    return AText;
}

bool TCommandLine::Find(const QString &AParam)
{
    EnsureParsed();
    for (const QString &p : FParams)
        if (p.compare(AParam, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
