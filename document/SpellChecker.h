#pragma once
// Spell check through hunspell with the system's dictionaries, plus a personal word list kept in the user's
// config folder. A language without an installed dictionary makes a checker that is not Available(); nothing
// then crashes, and MissingDictionaryHint() says what to install.
#include "data/Defaults.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class Hunspell;

class TSpellChecker
{
public:
    // Language as "en_GB" (or "en-GB"); empty means en_GB.
    explicit TSpellChecker(const QString &language = QString());
    ~TSpellChecker();
    TSpellChecker(const TSpellChecker &) = delete;
    TSpellChecker &operator=(const TSpellChecker &) = delete;

    bool Available() const { return fHunspell != nullptr; }
    // The dictionary in use, for example "en_GB".
    const QString &Language() const { return fLanguage; }

    // True for a word that is spelt right, ignored, or in the personal list (and always when not Available()).
    bool Check(const QString &word) const;
    QStringList Suggest(const QString &word) const;
    // For the rest of this checker's life.
    void IgnoreAll(const QString &word);
    // Into the personal word list file, and accepted at once.
    bool AddToPersonal(const QString &word);

    static QString DefaultLanguage() { return QStringLiteral("en_GB"); }
    static bool DictionaryAvailable(const QString &language);
    static QString MissingDictionaryHint(const QString &language);
    // The personal word list: "personal.dic" in the program's folder of the user's config folder.
    static QString PersonalWordListPath();
    static void SetPersonalWordListPath(const QString &path);

private:
    QString fLanguage;
    std::unique_ptr<Hunspell> fHunspell;
    bool fUtf8 = true;
    QSet<QString> fIgnored;

    std::string Encode(const QString &word) const;
    QString Decode(const std::string &word) const;
};
