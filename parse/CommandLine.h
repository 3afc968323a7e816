#pragma once
// The program's own command line: tokens after the program path, name=value pairs and switches.
#include <QChar>
#include <QString>
#include <QStringList>

class TCommandLine
{
public:
    TCommandLine();
    // The tokens the system has already split, program path first (argv).
    explicit TCommandLine(const QStringList &AArguments);

    // The whole command line as one text, program path included; it is split on first use.
    QString Text() const { return FText; }
    void SetText(const QString &AText);

    // Splits a command line the way the tool always has: blanks separate tokens, the quote character
    // opens and closes runs (a doubled quote inside one is a literal quote), and a quoted run followed
    // by the delimiter continues the same token, so "section.key"="value" stays one token.
    static QStringList Split(const QString &AText, QChar AQuote = u'"', QChar ADelimiter = u'=');

    QString AppName();
    int Count();
    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar AValue) { FDelimiter = AValue; }
    QChar Quote() const { return FQuote; }
    void SetQuote(QChar AValue) { FQuote = AValue; }

    QString GetParam(int AIndex);
    bool IsNameValue(int AIndex);
    QString GetName(int AIndex);
    QString GetValue(int AIndex);
    QString Dequote(const QString &AText) const;
    bool Find(const QString &AParam);

private:
    void EnsureParsed();

    QString FText;
    QString FAppName;
    QStringList FParams;
    bool FParsed = false;
    QChar FDelimiter = u'=';
    QChar FQuote = u'"';
};
