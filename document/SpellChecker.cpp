/*
 * Finds a hunspell dictionary pair on disk, loads it and answers spelling queries through it. The
 * constructor settles the language, the text encoding and the personal words once; later words go
 * into hunspell through Encode, and suggestions come back through Decode. Without a dictionary the
 * hunspell pointer stays null, which the query methods test before using it. The personal list is
 * a text file with one word per line, read at construction and rewritten when a word is added.
 */
#include "document/SpellChecker.h"

#include "util/OvPathFunctions.h"
#include "util/OvPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

#include <hunspell/hunspell.hxx>

namespace
{

QStringList gFolders;
QString gPersonalPath;

QStringList DictionaryFolders()
{
    if (!gFolders.isEmpty())
        return gFolders;
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell/dicts"),
            QStringLiteral("/usr/share/myspell")};
}

// Turns " en-GB " into "en_GB", the form dictionary files are named in. Letter case is kept, so it
// must already match the file name.
QString Normalise(const QString &language)
{
    QString code = language.trimmed();
    code.replace(QLatin1Char('-'), QLatin1Char('_'));
    return code.isEmpty() ? TSpellChecker::DefaultLanguage() : code;
}

// The .aff file of a language, or empty. A bare language ("de") takes the first regional dictionary found.
QString FindAffix(const QString &language)
{
    const QString code = Normalise(language);
    // Codes come from settings: keep them to the shape of a dictionary name so no path can be formed.
    for (QChar c : code)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            return {};
    // An exact name in any folder wins over a regional match, and earlier folders win over later
    // ones. Both files must exist, because hunspell needs the pair.
    for (const QString &folder : DictionaryFolders()) {
        const QString aff = folder + "/" + code + ".aff";
        if (QFileInfo::exists(aff) && QFileInfo::exists(folder + "/" + code + ".dic"))
            return aff;
    }
    if (!code.contains(QLatin1Char('_')))
        for (const QString &folder : DictionaryFolders()) {
            // Sorting by name makes the choice repeatable: for "de", de_AT.aff is tried before
            // de_DE.aff in the same folder.
            const QStringList found = QDir(folder).entryList({code + "_*.aff"}, QDir::Files, QDir::Name);
            for (const QString &aff : found)
                if (QFileInfo::exists(folder + "/" + aff.chopped(4) + ".dic"))
                    return folder + "/" + aff;
        }
    return {};
}

QStringList ReadPersonalWords()
{
    QFile file(TSpellChecker::PersonalWordListPath());
    QStringList words;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return words;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString word = in.readLine().trimmed();
        if (!word.isEmpty())
            words << word;
    }
    return words;
}

} // namespace

TSpellChecker::TSpellChecker(const QString &language) : fLanguage(Normalise(language))
{
    const QString aff = FindAffix(fLanguage);
    if (aff.isEmpty())
        return;
    // A request for "de" may have loaded "de_AT", so the language now names the real dictionary.
    // With none found it keeps the normalised request.
    fLanguage = QFileInfo(aff).completeBaseName();
    const QString dic = aff.chopped(4) + ".dic";
    fHunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
    // The encoding must be known before the personal words are added, since Encode depends on it.
    const QString encoding = QString::fromLatin1(fHunspell->get_dict_encoding().c_str()).toUpper();
    fUtf8 = encoding == QLatin1String("UTF-8") || encoding == QLatin1String("UTF8");
    for (const QString &word : ReadPersonalWords())
        fHunspell->add(Encode(word));
}

// Defined here, where Hunspell is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TSpellChecker::~TSpellChecker() = default;

std::string TSpellChecker::Encode(const QString &word) const
{
    return fUtf8 ? word.toStdString() : word.toLatin1().toStdString();
}

QString TSpellChecker::Decode(const std::string &word) const
{
    return fUtf8 ? QString::fromStdString(word) : QString::fromLatin1(word.c_str());
}

bool TSpellChecker::Check(const QString &word) const
{
    if (!fHunspell || word.isEmpty() || fIgnored.contains(word))
        return true;
    return fHunspell->spell(Encode(word));
}

QStringList TSpellChecker::Suggest(const QString &word) const
{
    QStringList result;
    if (!fHunspell)
        return result;
    for (const std::string &s : fHunspell->suggest(Encode(word)))
        result << Decode(s);
    return result;
}

void TSpellChecker::IgnoreAll(const QString &word)
{
    fIgnored.insert(word);
}

bool TSpellChecker::AddToPersonal(const QString &word)
{
    const QString w = word.trimmed();
    if (w.isEmpty())
        return false;
    // The running checker takes the word before the file is touched, so it stays accepted even if
    // writing fails and false is returned.
    if (fHunspell)
        fHunspell->add(Encode(w));
    // The file is read again rather than remembered, so words added to it since construction
    // survive the rewrite. A word already listed counts as success without a write.
    QStringList words = ReadPersonalWords();
    if (words.contains(w))
        return true;
    words << w;
    const QString path = PersonalWordListPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray bytes;
    for (const QString &s : std::as_const(words))
        bytes += s.toUtf8() + '\n';
    return WriteWholeFile(path, bytes);
}

bool TSpellChecker::DictionaryAvailable(const QString &language)
{
    return !FindAffix(language).isEmpty();
}

QString TSpellChecker::MissingDictionaryHint(const QString &language)
{
    const QString code = Normalise(language);
    // For "en_GB" the package part becomes "en-gb", while the message still shows the code as
    // "en_GB".
    const QString package = code.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    return QStringLiteral("Spell check is not available: no %1 dictionary is installed (package hunspell-%2).")
        .arg(code, package);
}

QString TSpellChecker::PersonalWordListPath()
{
    if (!gPersonalPath.isEmpty())
        return gPersonalPath;
    return GetAppDataFolder(true) + QStringLiteral("personal.dic");
}

void TSpellChecker::SetPersonalWordListPath(const QString &path)
{
    gPersonalPath = path;
}
