#pragma once
// Version information of the program and the classification of the running system. There are no version
// resources on Linux: the program's own strings and numbers are compiled in from the build's project version,
// behind the same reader interface that the tag expansion and the schema upgrade use.
#include <QString>
#include <QStringList>
#include <cstdint>

// Order matters: a later member is a newer system, and minimums are tested by comparing members. Linux is not
// one of the Windows releases, so it has its own member after them; it meets every minimum the tag table sets.
enum TWinVersion : std::uint8_t {
    wvUnknown,
    wvWin95,
    wvWin98,
    wvWin98SE,
    wvWinNT,
    wvWinME,
    wvWin2000,
    wvWinXP,
    wvWinVista,
    wvLinux
};

// What a Windows system says about itself; kept so that the classification rules can be checked anywhere.
struct TWinPlatformVersion {
    enum TPlatform { pfWin32s, pfWindows9x, pfWindowsNT, pfOther };
    TPlatform Platform = pfOther;
    std::uint32_t Major = 0;
    std::uint32_t Minor = 0;
    QString ServicePack;
};

// The classification of a Windows system's version record.
TWinVersion ClassifyWinVersion(const TWinPlatformVersion &version);
// The running system: wvLinux here.
TWinVersion GetWinVersion();
// A readable description of the running system (distribution and kernel), for messages and logs.
QString GetSystemDescription();

class TOvVersionInfo
{
public:
    static inline const QString NotAvailable = QStringLiteral("--not available--");

    // An empty name means the running program, whose compiled-in information is read; any other file has no
    // version information on this platform.
    explicit TOvVersionInfo(const QString &moduleName = QString());

    void LoadFromModule(const QString &moduleName);
    // "--not available--" without information; otherwise the value whose key matches exactly, or empty.
    QString GetValue(const QString &key) const;
    bool HasData() const { return fHasData; }
    // One "key=value" line per string, in the order the information lists them.
    const QStringList &VerStrings() const { return fVerStrings; }

    QString ExecutableFileName() const { return fModuleName; }
    QString CompanyName() const { return GetValue(QStringLiteral("CompanyName")); }
    QString FileDescription() const { return GetValue(QStringLiteral("FileDescription")); }
    QString FileVersion() const { return GetValue(QStringLiteral("FileVersion")); }
    QString InternalName() const { return GetValue(QStringLiteral("InternalName")); }
    QString LegalCopyright() const { return GetValue(QStringLiteral("LegalCopyright")); }
    QString LegalTrademarks() const { return GetValue(QStringLiteral("LegalTrademarks")); }
    QString OriginalFilename() const { return GetValue(QStringLiteral("OriginalFilename")); }
    QString ProductName() const { return GetValue(QStringLiteral("ProductName")); }
    QString ProductVersion() const { return GetValue(QStringLiteral("ProductVersion")); }
    QString Comments() const { return GetValue(QStringLiteral("Comments")); }
    // The fixed version words (major << 16 | minor, patch << 16 | build); -1 without information.
    std::int32_t FileVersionHigh() const { return fFileVersionMS; }
    std::int32_t FileVersionLow() const { return fFileVersionLS; }
    std::int32_t ProductVersionHigh() const { return fProductVersionMS; }
    std::int32_t ProductVersionLow() const { return fProductVersionLS; }

private:
    void Clear();

    bool fHasData = false;
    QStringList fVerStrings;
    QString fModuleName;
    std::int32_t fFileVersionMS = -1;
    std::int32_t fFileVersionLS = -1;
    std::int32_t fProductVersionMS = -1;
    std::int32_t fProductVersionLS = -1;
};

// Field i (from 0) of a dotted version text; with normalise, a field that reads as a whole number above 0 is
// written without leading zeros. A negative index, or one beyond the last field, gives an empty text.
QString GetVersionField(const QString &version, int index, bool normalise);

// Adds the names of the resources in a Qt resource folder (":/sql/sqlite", say) to the list, sorted by
// name; the list is not cleared first, and a folder with no resources leaves it unchanged. Only files are
// listed, by their names relative to the folder.
void ListResourceNames(const QString &resourceFolder, QStringList &list);
