#include "tests/app/AppTestEnv.h"

#include <QDir>
#include <QTemporaryDir>

QString TestHome()
{
    // Removed with everything in it when the test program ends.
    static QTemporaryDir home;
    static const bool prepared = [] {
        const QString root = home.path();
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
        return true;
    }();
    Q_UNUSED(prepared);
    return home.path();
}
