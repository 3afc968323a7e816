#pragma once
// An embedded database on a full disk, with real files: a helper process of the test binary works on a copy of the
// database file on a small file system of its own (a tmpfs mounted in a mount namespace of the helper's own, so that
// the test needs no mount of the machine's and leaves none behind), which it fills to the last byte once the
// database is open.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

struct TFullDiskRun {
    // 97 when no file system of the test's own could be mounted here.
    int ExitCode = -1;
    QStringList Lines;
};
// In the test: runs the helper named child with the arguments "SQLite", the place of the copy of the database file
// on the small file system mounted over folder, and the further arguments; gives what it wrote, line by line.
TFullDiskRun RunOnFullDisk(const QString &child, const QString &databaseFile, const QString &folder,
                           const QStringList &arguments = {});
// In the test: that the helper ended well having written its four lines, the first a refusal ("failed: ..."), then
// the rows as they were, the database sound and nothing beside its file; otherwise what differs.
::testing::AssertionResult RefusedWithStateKept(const TFullDiskRun &run, const QString &rows);
// In the helper: fills the disk of the database file, to its last byte.
bool FillDiskOf(const QString &databaseFile);
// In the helper, after what it tried: writes "rows: <rows>", "sound: <the database's own check>" and, once the
// database is closed, "left: <the files beside it>".
void WriteDatabaseState(QSqlDatabase &db, const QString &rows);
