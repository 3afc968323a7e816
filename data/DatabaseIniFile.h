#pragma once
// The rows (root, section, key, value) of one root of a settings table, presented as an ini file. Reads and
// writes work in memory; UpdateFile writes back exactly the keys that changed since the rows were loaded.
//
// The rows fill the in-memory structure directly, so values keep line breaks, "=", leading blanks and odd key
// or section names exactly; NUL characters are dropped. Sections and keys compare without case.
//
// The connection is held by its Qt connection name: when that connection is removed or closed the object
// silently stops touching the database, as it does when no connection was given.
#include "util/IniFiles.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TDatabaseIniFile : public TCustomIniFile
{
public:
    explicit TDatabaseIniFile(const QString &connectionName = QString(),
                              const QString &tableName = QStringLiteral("userconfig"));
    TDatabaseIniFile(const TDatabaseIniFile &) = delete;
    TDatabaseIniFile &operator=(const TDatabaseIniFile &) = delete;
    ~TDatabaseIniFile() override;

    const QString &Connection() const { return fConnection; }
    void SetConnection(const QString &connectionName) { fConnection = connectionName; }
    const QString &TableName() const { return fTableName; }

    // Loads the root's rows when the root differs from the current one (exact comparison) or refresh is set,
    // and says whether it did.
    bool ChangeRoot(const QString &root, bool refresh);
    const QString &Root() const { return fRootKey; }
    void SetRoot(const QString &root) { ChangeRoot(root, false); }
    void Refresh();
    bool RootPresent() const;

    // A LIKE pattern on the section names loaded ('\' escapes); empty loads every section.
    const QString &SectionFilter() const { return fSectionFilter; }
    void SetSectionFilter(const QString &filter) { fSectionFilter = filter; }
    // The text as a LIKE pattern that matches itself only.
    static QString LikeLiteral(const QString &text);

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) override;
    void WriteString(const QString &section, const QString &key, const QString &value) override;
    // Numbers always in the fixed "." format, whatever the user's locale; "NAN" and "INF" read as the default.
    double ReadFloat(const QString &section, const QString &key, double defaultValue) override;
    void WriteFloat(const QString &section, const QString &key, double value) override;
    // Callers pass NaN as the default, so an unset statistic stays NaN; a NaN is written as "NAN".
    double ReadFloatNaN(const QString &section, const QString &key, double defaultValue);
    void WriteFloatNaN(const QString &section, const QString &key, double value);

    // Keys prefix1 .. prefixN into lines; returns the number of the last key found (0: lines untouched).
    int ReadLines(const QString &section, const QString &prefix, QStringList &lines, int maximum);
    void WriteLines(const QString &section, const QString &prefix, const QStringList &lines, int maximum);

    bool SectionExists(const QString &section) override;
    bool ValueExists(const QString &section, const QString &key) override;
    void ReadSection(const QString &section, TStringList &strings) override;
    void ReadSections(TStringList &strings) override;
    void ReadSectionValues(const QString &section, TStringList &strings) override;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const;
    // Key and value pairs of a section in stored order, exactly as stored (no "name=value" text).
    std::vector<std::pair<QString, QString>> SectionPairs(const QString &section) const;
    void DeleteKey(const QString &section, const QString &key) override;
    void EraseSection(const QString &section) override;

    // Deletes the rows of keys that became empty, then writes every changed key (one upsert each).
    void UpdateFile() override;

    // Optional fall-back that answers reads for keys this object lacks (not owned).
    TDatabaseIniFile *Template() const { return fTemplate; }
    void SetTemplate(TDatabaseIniFile *value) { fTemplate = value; }
    bool ForceTemplate() const { return fForceTemplate; }
    void SetForceTemplate(bool value) { fForceTemplate = value; }
    bool TemplateReadOnly() const { return fTemplateReadOnly; }
    void SetTemplateReadOnly(bool value) { fTemplateReadOnly = value; }
    bool UpdateTemplate() const { return fUpdateTemplate; }
    void SetUpdateTemplate(bool value) { fUpdateTemplate = value; }
    bool LoadedFromTemplate() const { return fLoadedFromTemplate; }
    bool IsTemplate(const QString &section, const QString &key) const;
    bool EqualTemplate(const QString &section, const QString &key) const;

    // In-memory ordered sections of ordered keys; names compare without case.
    struct TSection {
        QString Name;
        std::vector<std::pair<QString, QString>> Keys;
        int IndexOf(const QString &key) const;
    };
    class TStore
    {
    public:
        std::vector<TSection> Sections;
        int IndexOf(const QString &section) const;
        const QString *Find(const QString &section, const QString &key) const;
        void Write(const QString &section, const QString &key, const QString &value);
        void Remove(const QString &section, const QString &key);
        void Erase(const QString &section);
    };

private:
    bool HasConnection() const;
    void Load();

    QString fConnection;
    bool fForceTemplate = false;
    bool fLoadedFromTemplate = false;
    QString fLoadedKey;
    TStore fData;
    TStore fOriginal;
    QString fRootKey;
    QString fSectionFilter;
    QString fTableName;
    TDatabaseIniFile *fTemplate = nullptr;
    bool fTemplateReadOnly = false;
    bool fUpdateTemplate = false;
};
