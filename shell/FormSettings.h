#pragma once
// Remembered window bounds per form key, kept in the settings store: section "Forms" lists the keys (value "1"),
// and section "Forms_<key>" holds "Left", "Top", "Right", "Bottom" and "WindowState".
#include "data/ProgramServices.h"
#include "util/StringList.h"

#include <QFlags>
#include <QList>
#include <QRect>
#include <QString>

#include <memory>

class QWidget;
class TCustomIniFile;
class TDefaults;

enum TFormSettingsOption { fsoForcePosition = 1, fsoForceSize = 2 };
Q_DECLARE_FLAGS(TFormSettingsOptions, TFormSettingsOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFormSettingsOptions)

class TFormSettings
{
public:
    TFormSettings() = default;

    // Bounds as Left, Top, Right, Bottom (Right = Left + Width), in screen pixels of the window's client area.
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int WindowState = 0; // 0 normal, 1 minimised, 2 maximised
    TFormSettingsOptions Options;

    void Assign(const QWidget &form);
    void Assign(const TFormSettings &source);
    // Applies the bounds to a form on the screens' work areas (the first is the primary one).
    void AssignTo(QWidget &form) const;
    void AssignTo(QWidget &form, const QList<QRect> &workAreas) const;

    // Reading keeps the current values as defaults.
    void ReadIni(TCustomIniFile &ini, const QString &section);
    void WriteIni(TCustomIniFile &ini, const QString &section) const;
};

// Sorted by form key; owns the TFormSettings objects of its entries.
class TFormSettingsList : public TStringList
{
public:
    TFormSettingsList();
    explicit TFormSettingsList(const QString &section);
    ~TFormSettingsList() override;

    const QString &Section() const { return fSection; }
    TFormSettingsOptions Options() const { return fOptions; }
    void SetOptions(TFormSettingsOptions options) { fOptions = options; }

    TFormSettings *Find(const QString &key) const;
    // A form is looked up by its class name.
    TFormSettings *Find(const QWidget &form) const;
    bool LoadForm(QWidget &form) const;
    bool LoadForm(const QString &key, QWidget &form) const;
    void SaveForm(QWidget &form);
    void SaveForm(const QString &key, QWidget &form);

    void ReadIni(TCustomIniFile &ini);
    // Never removes keys from the ini.
    void WriteIni(TCustomIniFile &ini) const;

protected:
    void DisposeObject(void *object) override;

private:
    QString fSection;
    TFormSettingsOptions fOptions;
};

// The one list the dialogs use; nullptr while there is none.
TFormSettingsList *FormSettingsList();
// Makes list the global one (not owned); nullptr clears it.
void SetFormSettingsList(TFormSettingsList *list);

// The remembered window bounds as a program service: while it lives, its list (section "Forms", both options) is
// the global one, read and written with the settings object's user scope.
class TFormSettingsService : public IFormSettingsStore
{
public:
    TFormSettingsService();
    ~TFormSettingsService() override;
    TFormSettingsService(const TFormSettingsService &) = delete;
    TFormSettingsService &operator=(const TFormSettingsService &) = delete;
    void Load(TDatabaseIniFile &ini) override;
    void Save(TDatabaseIniFile &ini) override;

private:
    std::unique_ptr<TFormSettingsList> fList;
};
