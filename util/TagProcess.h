#pragma once
// One row of the %Tag% table, and the extra replacements a caller can chain into one expansion to override the
// value of a tag of that table (the data-link locator overrides "%ProductName%" this way).
#include "util/VersionInfo.h"

#include <QString>
#include <cstdint>
#include <memory>

struct TPathReplacementDefinition {
    // 0 or more: a shell folder id; negative: a fixed source (the program folder, an environment variable, ...).
    std::int32_t Id = 0;
    QString Name; // with its two percent signs, as "%AppDir%"
    QString Value;
    TWinVersion Version = wvUnknown;
    // The value is no folder: PathEncode never puts this tag back.
    bool SkipEncode = false;
};

class IOvTagProcess;
using IOvTagProcessPtr = std::shared_ptr<IOvTagProcess>;

class IOvTagProcess
{
public:
    virtual ~IOvTagProcess() = default;
    virtual IOvTagProcessPtr GetSubProcess() const = 0;
    virtual void SetSubProcess(IOvTagProcessPtr subProcess) = 0;
    // May change value, the replacement that the table found for definition.
    virtual void Process(const TPathReplacementDefinition &definition, QString &value) = 0;
};

class TOvCustomTagProcess : public IOvTagProcess
{
public:
    TOvCustomTagProcess(QString tagName, QString tagValue, IOvTagProcessPtr subProcess = nullptr);

    IOvTagProcessPtr GetSubProcess() const override { return fTagProcess; }
    void SetSubProcess(IOvTagProcessPtr subProcess) override { fTagProcess = std::move(subProcess); }
    void Process(const TPathReplacementDefinition &definition, QString &value) override;

private:
    QString fTagName;
    QString fTagValue;
    IOvTagProcessPtr fTagProcess;
};

IOvTagProcessPtr CreateTagProcess(const QString &tagName, const QString &tagValue,
                                  IOvTagProcessPtr subProcess = nullptr);
