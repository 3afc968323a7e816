#pragma once
// Where examination templates live in table userconfig: the filter settings per bank (section "Template" for
// the unnamed one, "Template_" + name for a preset) and the grid rows per bank and user, each saved as a whole over
// the version it was loaded as. Numbers are written with "." whatever the locale and read with "." or the
// locale's separator, so a row such as "12.50,0;Name" keeps its number whole. Also the lists the template window
// offers (candidate groups, statistics subjects and filters, keywords, writer codes, stage 2 references).
#include "exam/ExamTemplateLogic.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class TExamTemplateStore
{
public:
    // bankFileName is the root of the settings; user the logged-on user whose grid rows are read.
    TExamTemplateStore(const QString &bankFileName, const QString &user);

    static QString SettingsSection(const QString &preset);
    // The preset names of the bank, an empty entry first; the unnamed template is never listed.
    QStringList PresetNames() const;
    bool PresetExists(const QString &preset) const;
    // Missing keys give their defaults. version, when given, receives the settings' change count (-1: the
    // template is not stored).
    TTemplateSettings LoadSettings(const QString &preset, qint64 *version = nullptr) const;
    // Writes the settings in one transaction. Given the count they were loaded with, it writes only while the
    // stored template still has it: otherwise nothing is written and EChangedByOther says who saved it and when.
    // Gives the template's count after the save.
    qint64 SaveSettings(const QString &preset, const TTemplateSettings &settings,
                        std::optional<qint64> loaded = std::nullopt) const;
    // Deletes the preset in one transaction. Given the count it was loaded with, only while the stored preset still
    // has it: a preset someone saved or made since is theirs until this user has seen it, and EChangedByOther says
    // who and when.
    void DeletePreset(const QString &preset, std::optional<qint64> loaded = std::nullopt) const;

    // A statistics bound as stored ("." always, "NAN" for none) and as read ("." or the locale's separator).
    static QString BoundText(float value);
    static float BoundValue(const QString &text);

    static QString GridSection(bool objectives, bool percentage);
    QString GridRoot() const { return fBank + fUser; }
    // One stored grid value for a group, in the mode's layout.
    static QString GridValue(const TTemplateGroup &group, bool percentage);
    // Reads a stored value into the group; false when it holds no name. A part that is not a number gives 0.
    static bool ReadGridValue(const QString &value, bool percentage, TTemplateGroup &group, QString &name);

    // The groups offered for the bank (categories in category order, objectives in path order).
    std::vector<std::unique_ptr<TTemplateGroup>> Candidates(bool objectives) const;
    // Rebuilds groups for the mode: with reset every candidate with its first values, else the stored rows in
    // their order (rows that match no candidate dropped), then the candidates not stored. version, when given,
    // receives the stored grid's change count (-1: no grid stored).
    void LoadGroups(bool objectives, bool percentage, bool reset, TTemplateGroups &groups,
                    qint64 *version = nullptr) const;
    // Rewrites the grid section in one transaction: the rows in order, then the other groups marked deleted; a grid
    // with no group keeps one row that names none, which carries the grid's count as the first group's row does.
    // Given the count the grid was loaded with, it writes only while the stored grid still has it: otherwise
    // nothing is written and EChangedByOther says who saved it and when. Gives the grid's count after the save.
    qint64 SaveGroups(bool objectives, bool percentage, const std::vector<TTemplateGroup *> &rows,
                      TTemplateGroups &groups, std::optional<qint64> loaded = std::nullopt) const;

    // Distinct non-empty statistics values (column "subject" or "filter") of the bank over every style's table.
    QStringList StatisticsValues(const QString &column) const;
    // The bank's keywords, sorted, an empty entry first.
    QStringList Keywords() const;
    // Distinct non-empty values of a question column ("writercode" or "stage2ref"), an empty entry first.
    QStringList QuestionValues(const QString &column) const;

private:
    void WriteSettings(const QString &section, const TTemplateSettings &settings) const;

    QString fBank;
    QString fUser;
};
