#pragma once
// The engine of one run: the ordered configuration sources, the lookup of a key, the tag
// substitution of "${key:options}" and the value options.
#include "parse/ConfigFile.h"
#include "parse/TextFile.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TParser
{
public:
    struct TSource {
        QString Name;
        std::unique_ptr<TConfigFile> Config;
    };
    // Return true to stop the walk.
    using TOptionCallback = std::function<bool(const QString &AName, const QString &AArgument)>;

    // Nesting of values inside values beyond this depth can only be a value that refers back to itself.
    static constexpr int MaxValueDepth = 64;
    // One expanded value longer than this (in characters) can only come from values that multiply each other
    // (key2 = ${key1}${key1}, key3 = ${key2}${key2} ...); it stops the run as a recursive value does.
    static constexpr qsizetype MaxValueLength = 16 * 1024 * 1024;

    TParser();
    ~TParser();
    TParser(const TParser &) = delete;
    TParser &operator=(const TParser &) = delete;

    const std::vector<TSource> &Configs() const { return FConfigs; }
    TConfigFile &MainConfig() { return *FMainConfig; }
    QStringList &Template() { return FTemplate; }
    bool Debug() const { return FDebug; }
    void SetDebug(bool AValue) { FDebug = AValue; }
    // Set when a database batch failed under "force": the run still completes, with exit code 10.
    bool SqlFailed() const { return FSqlFailed; }

    // The clock that date parts are read from; the local time unless replaced.
    void SetClock(std::function<QDateTime()> AClock) { FClock = std::move(AClock); }

    bool AddConfig(const QString &AKey, const QString &AValue);
    bool AddConfigFile(const QString &AFileName);

    static void ForEachOption(const QString &AOptions, const TOptionCallback &ACallback);
    static bool HasOption(const QString &AName, const QString &AOptions);
    bool FindValue(const QString &AName, const QString &AOptions, QString &AValue);
    bool GetDatePart(const QString &AName, const QString &AOptions, QString &AValue) const;
    static bool GetDatePart(const QString &AName, const QString &AOptions, const QDateTime &AWhen, QString &AValue);

    int ParseText(QString &AText);
    int ParseLines(QStringList &ALines);
    void ApplyValueOptions(QString &AValue, const QString &AOptions);
    void ApplyValueOption(QString &AValue, const QString &AName, const QString &AArgument);
    static QString UnescapeText(const QString &AText);

    static TTextEncoding DetectEncoding(const QString &AFileName);
    // Fills the template into the result target: a file, "$NAME" (a persistent environment variable)
    // or ":" (standard output, whose text is returned).
    QString Parse(const QString &AFileName, TTextEncoding AEncoding);
    // Fills a template file into a result file a line at a time, so neither is ever held whole; the result
    // replaces the file only when the whole template was filled.
    void ParseFile(const QString &ATemplateFile, const QString &AResultFile, TTextEncoding AEncoding);

private:
    // What a tag's options say, read once for each options text a run meets: the look-up options, and in their
    // order the value options that can change a value (a look-up option or an unknown name changes none).
    struct TTagOptions {
        enum class TKind { Clear, Replace, File, Save, USave, Sql, Condition };
        struct TValueOption {
            TKind Kind;
            QString Name, Argument;
        };
        QString Text;
        bool All = false, Blank = false, Environment = false, Section = false, Date = false;
        std::vector<TValueOption> ValueOptions;
    };
    // How many options texts are kept; a run that meets more reads the others again.
    static constexpr qsizetype MaxKeptOptions = 4096;
    std::shared_ptr<const TTagOptions> OptionsOf(QStringView AOptions);
    static std::optional<TTagOptions::TKind> ValueOptionKind(const QString &AName);
    bool FindValue(const QString &AName, const TTagOptions &AOptions, QString &AValue);
    void ApplyValueOptions(QString &AValue, const TTagOptions *AOptions);
    void ApplyValueOption(QString &AValue, const TTagOptions::TValueOption &AOption);

    // The value of the tag whose text between "${" and "}" is AInner, its options applied one level below
    // ADepth; false when the tag stays as it is.
    bool TagValue(QStringView AInner, int ADepth, QString &AValue);
    // Raises when the text a value is being expanded into has grown past MaxValueLength.
    void CheckValueLength(qsizetype ALength) const;
    // The tag scan from a position, with the ends of the inserted values it starts inside.
    int ParseTextFrom(QString &AText, qsizetype AStart, std::vector<qsizetype> AInserted, int ACount);
    // The process environment, read once into a hash at the first look-up and again after this parser set
    // a variable.
    bool FindEnvironment(const QString &AName, QString &AValue);
    bool LookupCondition(const QString &AKey, QString &AValue);
    bool TestCondition(const QString &AName, const QString &AArgument, bool &AResult);
    void SaveValue(QString &AValue, const QString &AKey, TTextEncoding AEncoding);
    void RunSql(QString &AValue, const QString &AArgument);

    std::vector<TSource> FConfigs;
    TConfigFile *FMainConfig = nullptr;
    QStringList FTemplate;
    bool FDebug = false;
    bool FSqlFailed = false;
    int FDepth = 0;
    std::function<QDateTime()> FClock;
    std::optional<QHash<QString, QString>> FEnvironment;
    // Expanded values of tags without options in the current template line, and whether the expansion under
    // way used an option.
    QHash<QString, QString> FExpanded;
    bool FUsedOptions = false;
    QHash<QString, std::shared_ptr<const TTagOptions>> FOptions;
    // The options of the last tag that had some: a template's tags mostly repeat the same few.
    std::shared_ptr<const TTagOptions> FLastOptions;
};
