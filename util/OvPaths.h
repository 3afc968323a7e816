#pragma once
// The program's standard folders, built from tags so that their layout is decided in one place. Every folder
// comes back with a trailing "/" and is created.
#include "util/OvPathFunctions.h"

#include <QString>
#include <QStringList>

QString GetAppFolder();
// "%CommonAppData%/%CompanyName%/%ProductName%/All Versions/" (or the product version in place of "All
// Versions"), then the sub-folder.
QString GetCommonAppDataFolder(bool allVersions, const QString &subFolder = QString());
QString GetAppDataFolder(bool allVersions, const QString &subFolder = QString());
QString GetLocalAppDataFolder(bool allVersions, const QString &subFolder = QString());
// "%MyDocuments%/%ProductName%/" when unversioned, else "%MyDocuments%/%ProductName% %MajorVersion%/"; then the
// sub-folder.
QString GetMyDocumentsFolder(bool unversioned, const QString &subFolder = QString());
QString GetTempFolder(const QString &subFolder = QString());
// The template for a work folder of this run in the temporary folder (for QTemporaryDir): the application's name
// and the process id, "<temp>/Tollhaven-<pid>-XXXXXX", so that a folder a killed run left behind is told from one
// a running program still uses.
QString RunWorkFolderTemplate();
// Removes the work folders (named as above, owned by this user) of the program's earlier runs whose process has
// ended; a running program's own stay. The number removed.
int RemoveEndedRunWorkFolders();

QString GetProductName();
QString GetCompanyName();
QString GetFileVersion();
QString GetUrl();

// A new, empty file in "%LocalAppData%/%CompanyName%/%ProductName%/%ProductVersion%/" + sub-folder, named by eight
// upper-case hexadecimal digits and the extension (with its full stop). The file is created at once, so that two
// callers never get the same name.
QString GetUniqueTempFileName(const QString &extension, const QString &subFolder = QString());

enum TLocateFileOption {
    lfoCopyToDefault = 1, // a file found elsewhere is copied to the default place
    lfoFirstWritable = 2, // the default place is the first writable folder
    lfoEmptyWhenMissing = 4
};

// The file to use among names x folders: the default is the first name in the first folder (see the options);
// when no file is there, the first other existing candidate is taken (or copied there).
QString LocateFile(const QStringList &fileNames, const QStringList &folders, const IOvTagProcessPtr &process = nullptr,
                   int options = 0);

// Expansions against a given table, for the routines above and their tests.
QString LocateFileWith(const TTagTable &table, const QStringList &fileNames, const QStringList &folders,
                       const IOvTagProcessPtr &process, int options);
QString UniqueFileNameIn(const QString &folder, const QString &extension);
