#pragma once
// One source of values: the lines of a configuration file (or of the command line) as
// key=value and section.key=value, plus every section's lines as they were read.
#include <QHash>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

class TConfigFile
{
public:
    TConfigFile();
    explicit TConfigFile(const QString &AFileName);
    ~TConfigFile();
    TConfigFile(const TConfigFile &) = delete;
    TConfigFile &operator=(const TConfigFile &) = delete;

    void LoadFromFile(const QString &AFileName);

    // Sorted without regard to case.
    const QStringList &Text() const { return FText; }
    // Inserts a line in sorted place; a line identical to one already held (case ignored) is not added.
    bool AddLine(const QString &ALine);

    const QStringList *FindSection(const QString &AName) const;
    QStringList &GetSection(const QString &AName);

    // The first line in sorted order whose name (the text before its first "=") equals the key,
    // case ignored.
    bool FindKey(const QString &AKey, QString &AValue) const;

private:
    QStringList FText;
    // Case-folded name to the value of the first line of that name in sorted order; made at the first lookup
    // after a change.
    mutable std::optional<QHash<QString, QString>> FIndex;
    // Keyed by the case-folded section name; two headers differing only in case share one list.
    std::map<QString, std::unique_ptr<QStringList>> FSections;
};
