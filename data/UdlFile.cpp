#include "data/UdlFile.h"
#include "util/Exceptions.h"
#include "util/OvPathFunctions.h"
#include "util/OvPaths.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <unistd.h>

namespace
{

const char *const kHeader = "[oledb]";
const char *const kComment = "; Everything after this line is an OLE DB initstring";

QString WithSlash(QString folder)
{
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

// A folder counts as writable when it, or the nearest folder above it that exists, can be written to
// (the program creates the rest).
bool CanWriteTo(const QString &folder)
{
    QString probe = QDir::cleanPath(folder);
    while (!probe.isEmpty() && !QFileInfo::exists(probe)) {
        const QString up = QFileInfo(probe).path();
        if (up == probe)
            break;
        probe = up;
    }
    return !probe.isEmpty() && QFileInfo(probe).isDir() && access(QFile::encodeName(probe).constData(), W_OK) == 0;
}

// A folder template with the program's tags expanded, ending with "/".
QString ExpandFolder(const QString &folderTemplate)
{
    return WithSlash(QDir::cleanPath(TextDecode(folderTemplate)));
}

bool HoldsPassword(const QString &path)
{
    try {
        TUdlFile udl;
        udl.LoadFromFile(path);
        return udl.HasPassword();
    } catch (const Exception &) {
        return false;
    }
}

} // namespace

QString UdlProductName()
{
    const QString name = GetProductName();
    return name.isEmpty() ? QStringLiteral("Tollhaven") : name;
}

QString UdlCompanyName()
{
    const QString name = GetCompanyName();
    return name.isEmpty() ? QStringLiteral("Orvendel") : name;
}

TUdlFile::TUdlFile()
{
    SetProviderName("SQLite");
    SetIntegratedSecurity("SSPI");
    SetPersistSecurityInfo(false);
}

TUdlFile TUdlFile::CreateBlank(const QString &server, const QString &catalog)
{
    TUdlFile udl;
    udl.SetDataSource(server);
    udl.SetInitialCatalog(catalog.isEmpty() ? UdlProductName() : catalog);
    return udl;
}

namespace
{
// A value as it stands in the connection string: quoted when it holds a ";" or starts with a quote.
QString QuotedValue(const QString &value)
{
    if (!value.contains(';') && !value.startsWith('"') && !value.startsWith('\''))
        return value;
    return '"' + QString(value).replace('"', QStringLiteral("\"\"")) + '"';
}

QString UnquotedValue(const QString &raw)
{
    const QString v = raw.trimmed();
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        const QString quote(v.front());
        return v.mid(1, v.size() - 2).replace(quote + quote, quote);
    }
    return v;
}

// Splits at the semicolons that are not inside a quoted value.
QStringList SplitConnectionString(const QString &text)
{
    // A quote that never closes quotes nothing: the text is split again with it taken as a plain character, so
    // that the rest of the line keeps its keys and what is written back reads back the same.
    QSet<qsizetype> plain;
    for (;;) {
        QStringList parts;
        QString current;
        QChar quote;
        qsizetype quoteAt = -1;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (!quote.isNull()) {
                current += c;
                if (c == quote && i + 1 < text.size() && text.at(i + 1) == quote)
                    current += text.at(++i); // a doubled quote stands for itself
                else if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == ';') {
                parts << current;
                current.clear();
                continue;
            }
            const qsizetype eq = current.indexOf('=');
            if ((c == '"' || c == '\'') && eq >= 0 && current.mid(eq + 1).trimmed().isEmpty() && !plain.contains(i)) {
                quote = c; // the value starts with a quote
                quoteAt = i;
            }
            current += c;
        }
        if (quote.isNull()) {
            parts << current;
            return parts;
        }
        plain.insert(quoteAt);
    }
}
} // namespace

int TUdlFile::IndexOfKey(const QString &key) const
{
    for (int i = 0; i < fLines.size(); ++i) {
        const qsizetype eq = fLines.at(i).indexOf('=');
        if (eq > 0 && fLines.at(i).left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TUdlFile::Value(const QString &key) const
{
    const int i = IndexOfKey(key);
    return i < 0 ? QString() : UnquotedValue(fLines.at(i).mid(fLines.at(i).indexOf('=') + 1));
}

QString TUdlFile::DataSource() const
{
    // Files written on Windows name embedded database files with backslashes.
    const QString source = Value("Data Source");
    return ProviderName().trimmed().compare("SQLite", Qt::CaseInsensitive) == 0 ? QString(source).replace('\\', '/')
                                                                                : source;
}

void TUdlFile::SetValue(const QString &key, const QString &value)
{
    const int i = IndexOfKey(key);
    if (value.isEmpty()) {
        if (i >= 0)
            fLines.removeAt(i);
    } else if (i >= 0) {
        fLines[i] = key + '=' + QuotedValue(value);
    } else {
        fLines << key + '=' + QuotedValue(value);
    }
}

bool TUdlFile::PersistSecurityInfo() const
{
    const QString v = Value("Persist Security Info").trimmed();
    return v.compare("True", Qt::CaseInsensitive) == 0 || v == "1";
}

QString TUdlFile::ConnectionString() const
{
    QString out;
    for (const QString &line : fLines)
        out += line + ';';
    return out;
}

void TUdlFile::SetConnectionString(const QString &text)
{
    fLines.clear();
    for (const QString &part : SplitConnectionString(text))
        if (!part.trimmed().isEmpty())
            fLines << part.trimmed();
}

QByteArray TUdlFile::ToBytes() const
{
    const QString text =
        QString::fromLatin1(kHeader) + "\r\n" + QString::fromLatin1(kComment) + "\r\n" + ConnectionString() + "\r\n";
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

void TUdlFile::SaveToFile(const QString &fileName) const
{
    if (fileName.isEmpty())
        return;
    // Written beside the file and renamed over it once every byte is on disk, so a full disk or a crash never
    // leaves half a connection behind.
    QTemporaryFile file(fileName + QStringLiteral(".XXXXXX"));
    if (!file.open())
        throw EFCreateError("Cannot create file \"" + fileName + "\". " + file.errorString());
    // A password in the file is for this user's eyes only, before a byte of it is written; otherwise the file
    // keeps the permissions an existing one has, or those of a new file.
    const QFileInfo existing(fileName);
    if (HasPassword())
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    else
        file.setPermissions(existing.exists() ? existing.permissions()
                                              : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QByteArray bytes = ToBytes();
    const bool written = file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0 &&
                         QFileInfo(file.fileName()).size() == bytes.size();
    if (!written || !MoveFileIntoPlace(file.fileName(), fileName))
        throw EWriteError("Cannot write file \"" + fileName + "\". " + file.errorString());
    file.setAutoRemove(false);
}

void TUdlFile::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + file.errorString());
    LoadFromBytes(file.readAll());
}

void TUdlFile::LoadFromBytes(const QByteArray &bytes)
{
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        text = QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.size() >= 2 && bytes.at(1) == '\0') {
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes);
    } else {
        text = QString::fromUtf8(bytes);
    }
    fLines.clear();
    for (const QString &raw : text.split('\n')) {
        QString line = raw;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith('[') || line.startsWith(';') || !line.contains('='))
            continue;
        SetConnectionString(line);
        return;
    }
}

QStringList UdlCandidateFolders(const QString &productName)
{
    // The product name given replaces the program's own in every candidate.
    const QString tail =
        "/%CompanyName%/" + (productName.isEmpty() ? QStringLiteral("%ProductName%") : productName) + "/All Versions/";
    return {ExpandFolder("%CommonAppData%" + tail), ExpandFolder("%AppData%" + tail),
            ExpandFolder("%LocalAppData%" + tail), ExpandFolder("%AppDir%/")};
}

QString LocateUdlFileIn(const QStringList &candidateFolders, const QString &fileName, const QString &catalog,
                        bool createIfMissing)
{
    if (candidateFolders.isEmpty())
        return {};
    QString defaultFolder = candidateFolders.first();
    for (const QString &folder : candidateFolders) {
        if (CanWriteTo(folder)) {
            defaultFolder = folder;
            break;
        }
    }
    const QString defaultPath = WithSlash(defaultFolder) + fileName;
    if (QFileInfo::exists(defaultPath))
        return defaultPath;
    for (const QString &folder : candidateFolders) {
        const QString found = WithSlash(folder) + fileName;
        if (found == defaultPath || !QFileInfo::exists(found))
            continue;
        // A file holding a password stays where its owner put it: the default place may be shared.
        if (HoldsPassword(found))
            return found;
        QDir().mkpath(defaultFolder);
        if (!QFile::copy(found, defaultPath))
            return found;
        QFile::setPermissions(defaultPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                               QFileDevice::ReadOther);
        return defaultPath;
    }
    if (createIfMissing) {
        QDir().mkpath(defaultFolder);
        CreateBlankUdlFile(defaultPath, ".", catalog);
    }
    return defaultPath;
}

QString LocateUdlFile(const QString &productName, bool createIfMissing)
{
    const QString product = productName.isEmpty() ? UdlProductName() : productName;
    return LocateUdlFileIn(UdlCandidateFolders(product), product + ".udl", productName, createIfMissing);
}

void CreateBlankUdlFile(const QString &fileName, const QString &server, const QString &catalog)
{
    TUdlFile::CreateBlank(server, catalog).SaveToFile(fileName);
}
