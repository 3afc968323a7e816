#pragma once
// A settings object of the test's own for the bank tests. The settings header cannot share a unit with the
// dataset facade's, so the tests that use datasets reach the settings through this.
#include <QString>
#include <memory>

class TDefaults;

class TScopedTestSettings
{
public:
    // Replaces the program's settings object with a fresh one on the given connection until destroyed.
    explicit TScopedTestSettings(const QString &connectionName);
    ~TScopedTestSettings();
    TScopedTestSettings(const TScopedTestSettings &) = delete;
    TScopedTestSettings &operator=(const TScopedTestSettings &) = delete;

    void SetObjectivesTable(bool on);
    void SetDropDownLists(bool on);
    void SetShowOmit(bool on);
    QString LastBank() const;

private:
    std::unique_ptr<TDefaults> fDefaults;
    TDefaults *fPrevious = nullptr;
};
