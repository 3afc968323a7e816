#include "util/VersionInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#ifndef TH_VERSION_STRING
#error "th_util is built with the project version (TH_VERSION_STRING and friends)"
#endif

namespace
{

constexpr std::int32_t VersionWord(unsigned high, unsigned low)
{
    return static_cast<std::int32_t>(((high & 0xFFFFu) << 16) | (low & 0xFFFFu));
}

QString RunningProgramFile()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

bool IsRunningProgram(const QString &moduleName)
{
    const QString running = RunningProgramFile();
    if (running.isEmpty())
        return false;
    const QString a = QFileInfo(moduleName).canonicalFilePath();
    return !a.isEmpty() && a == QFileInfo(running).canonicalFilePath();
}

} // namespace

TWinVersion ClassifyWinVersion(const TWinPlatformVersion &v)
{
    switch (v.Platform) {
    case TWinPlatformVersion::pfWindows9x:
        if (v.Major == 4 && v.Minor == 0)
            return wvWin95;
        if (v.Major == 4 && v.Minor == 10)
            return v.ServicePack.size() >= 2 && v.ServicePack.at(1) == QLatin1Char('A') ? wvWin98SE : wvWin98;
        if (v.Major == 4 && v.Minor == 90)
            return wvWinME;
        return wvUnknown;
    case TWinPlatformVersion::pfWindowsNT:
        if (v.Major <= 4)
            return wvWinNT;
        if (v.Major == 5 && v.Minor == 0)
            return wvWin2000;
        if (v.Major == 5 && v.Minor == 1)
            return wvWinXP;
        if (v.Major == 6)
            return wvWinVista;
        return wvUnknown;
    default:
        return wvUnknown;
    }
}

TWinVersion GetWinVersion()
{
    return wvLinux;
}

QString GetSystemDescription()
{
    return QStringLiteral("%1 (%2 %3)")
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion());
}

TOvVersionInfo::TOvVersionInfo(const QString &moduleName)
{
    LoadFromModule(moduleName);
}

void TOvVersionInfo::Clear()
{
    fHasData = false;
    fVerStrings.clear();
    fFileVersionMS = fFileVersionLS = fProductVersionMS = fProductVersionLS = -1;
}

void TOvVersionInfo::LoadFromModule(const QString &moduleName)
{
    fModuleName = moduleName.isEmpty() ? RunningProgramFile() : moduleName;
    Clear();
    if (!moduleName.isEmpty() && !IsRunningProgram(moduleName))
        return;

    const QString version = QStringLiteral(TH_VERSION_STRING);
    const QString fileVersion =
        QStringLiteral("%1.%2.%3.0").arg(TH_VERSION_MAJOR).arg(TH_VERSION_MINOR).arg(TH_VERSION_PATCH);
    // Keys missing here (LegalTrademarks, Comments, Url, Email) read as empty, as a missing resource key does.
    fVerStrings = QStringList{
        QStringLiteral("CompanyName=Orvendel"),
        QStringLiteral("FileDescription=Tollhaven"),
        QStringLiteral("FileVersion=") + fileVersion,
        QStringLiteral("InternalName=tollhaven"),
        QStringLiteral("LegalCopyright=Copyright (C) Orvendel"),
        QStringLiteral("OriginalFilename=tollhaven"),
        QStringLiteral("ProductName=Tollhaven"),
        QStringLiteral("ProductVersion=") + version,
    };
    fFileVersionMS = fProductVersionMS = VersionWord(TH_VERSION_MAJOR, TH_VERSION_MINOR);
    fFileVersionLS = fProductVersionLS = VersionWord(TH_VERSION_PATCH, 0);
    fHasData = true;
}

QString TOvVersionInfo::GetValue(const QString &key) const
{
    if (!fHasData)
        return NotAvailable;
    for (const QString &line : fVerStrings) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(line).left(eq) == key)
            return line.mid(eq + 1);
    }
    return QString();
}

QString GetVersionField(const QString &version, int index, bool normalise)
{
    if (index < 0)
        return QString();
    const QStringList fields = version.split(QLatin1Char('.'));
    if (index >= fields.size())
        return QString();
    const QString &field = fields.at(index);
    if (!normalise)
        return field;
    bool ok = false;
    const qlonglong n = field.toLongLong(&ok);
    if (ok && n > 0)
        return QString::number(n);
    return field;
}

void ListResourceNames(const QString &resourceFolder, QStringList &list)
{
    const QDir dir(resourceFolder);
    list += dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
}
