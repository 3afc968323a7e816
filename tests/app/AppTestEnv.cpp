#include "tests/app/AppTestEnv.h"

#include <QDir>
#include <QTemporaryDir>

QString TestHome()
{
    static QTemporaryDir *home = [] {
        auto *dir = new QTemporaryDir;
        const QString root = dir->path();
        for (const char *sub : {"config", "data", "shared", "cache", "runtime", "Documents"})
            QDir().mkpath(root + "/" + sub);
        QFile::setPermissions(root + "/runtime",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("HOME", root.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (root + "/config").toLocal8Bit());
        qputenv("XDG_DATA_HOME", (root + "/data").toLocal8Bit());
        qputenv("XDG_DATA_DIRS", (root + "/shared").toLocal8Bit());
        qputenv("XDG_CACHE_HOME", (root + "/cache").toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toLocal8Bit());
        qputenv("XDG_DOCUMENTS_DIR", (root + "/Documents").toLocal8Bit());
        return dir;
    }();
    return home->path();
}
