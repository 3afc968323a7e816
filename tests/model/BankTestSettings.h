#pragma once
// A settings object of the test's own for the bank tests: it stands in for the program's settings object on the
// test's connection until it is destroyed, so no test sees another's current bank or options.
#include "data/Defaults.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

class TScopedTestSettings
{
public:
    explicit TScopedTestSettings(const QString &connectionName) : fDefaults(std::make_unique<TDefaults>())
    {
        fDefaults->SetConnectionName(connectionName);
        fDefaults->SetTempFilesDir(fLogDir.path());
        fDefaults->Connected = true;
        fDefaults->LastUser = QStringLiteral("admin");
        fDefaults->SetCurrentUser(QStringLiteral("admin"), true);
        fPrevious = Defaults.Replace(fDefaults.get());
    }
    ~TScopedTestSettings() { Defaults.Replace(fPrevious); }
    TScopedTestSettings(const TScopedTestSettings &) = delete;
    TScopedTestSettings &operator=(const TScopedTestSettings &) = delete;

    TDefaults *operator->() const { return fDefaults.get(); }

private:
    QTemporaryDir fLogDir;
    std::unique_ptr<TDefaults> fDefaults;
    TDefaults *fPrevious = nullptr;
};
