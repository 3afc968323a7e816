#include "util/Article.h"

QString WithIndefiniteArticle(const QString &noun)
{
    const QString word = noun.trimmed().section(QLatin1Char(' '), 0, 0);
    bool an = false;
    if (!word.isEmpty()) {
        const QChar first = word.front().toUpper();
        // A word in capitals is spelt out letter by letter ("an MCQ", "a QTI file"); in a plain word a "u" is mostly
        // said "you" ("a User", "a Unit").
        const bool spelt = word.size() > 1 && word == word.toUpper() && word != word.toLower();
        an = QString::fromLatin1(spelt ? "AEFHILMNORSX" : "AEIO").contains(first);
    }
    return (an ? QStringLiteral("an ") : QStringLiteral("a ")) + noun;
}
