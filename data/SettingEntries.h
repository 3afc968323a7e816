#pragma once
// One row per stored setting of the settings object: where it is kept (scope, section, key), what a missing
// key reads as, and which field holds it. Loading and saving walk these rows, and the options dialog binds its
// boxes to them, so a setting is spelled in one place. Settings that are lists, fonts, codes or folders keep
// their own code beside the rows.
#include <QString>

#include <type_traits>
#include <variant>
#include <vector>

class TDatabaseIniFile;
class TDefaults;

// The root a setting is kept under; the selection rows are read and written with whatever settings object the
// caller passes (the bank's, as a rule).
enum class TSettingScope { Machine, User, UserBank, Global, Bank, Selection };

// Who writes the key back: every save of its scope, only an administrator's, or nobody (read only).
enum class TSettingWrite { Always, Administrator, Never };

// A missing key reads as the value the field holds at that moment.
struct THeldValue {
};
using TSettingDefault = std::variant<THeldValue, bool, int, QString, double>;

// An enumeration field, reached through its stored number.
struct TEnumField {
    int (*Get)(const TDefaults &);
    void (*Set)(TDefaults &, int);
    int Last; // a stored number outside 0..Last reads as the default
};
using TSettingField =
    std::variant<bool TDefaults::*, int TDefaults::*, QString TDefaults::*, double TDefaults::*, TEnumField>;

template <auto Member> TEnumField EnumField(int last)
{
    return {
        [](const TDefaults &d) { return int(d.*Member); },
        [](TDefaults &d, int value) { d.*Member = static_cast<std::remove_reference_t<decltype(d.*Member)>>(value); },
        last};
}

struct TSettingEntry {
    TSettingScope Scope;
    const char *Section;
    const char *Key;
    TSettingDefault Default;
    TSettingField Field;
    TSettingWrite WrittenBy = TSettingWrite::Always;

    // Reads the key into the field; a double is read with ReadFloatNaN, so NaN stays a possible value.
    void Read(TDefaults &defaults, TDatabaseIniFile &ini) const;
    void Write(const TDefaults &defaults, TDatabaseIniFile &ini) const;
    // Puts the default into the field, as a missing key would; a held default leaves the field alone.
    void Reset(TDefaults &defaults) const;
};

// Every row, scope by scope in the order they are read and written.
const std::vector<TSettingEntry> &AllSettingEntries();
// Reads every row of the scope, or puts every row's default into its field.
void ReadSettings(TDefaults &defaults, TDatabaseIniFile &ini, TSettingScope scope);
void ResetSettings(TDefaults &defaults, TSettingScope scope);
// Writes the rows of the scope that the writer writes (Always: the rows every save writes).
void WriteSettings(const TDefaults &defaults, TDatabaseIniFile &ini, TSettingScope scope, TSettingWrite writer);
// The written row of a field; throws std::logic_error for a field that is no stored setting, so a binding to
// something never saved fails at once.
const TSettingEntry &SettingEntryOf(bool TDefaults::*field);
const TSettingEntry &SettingEntryOf(QString TDefaults::*field);

namespace settingentries
{
template <typename M> struct TFieldType;
template <typename T> struct TFieldType<T TDefaults::*> {
    using Type = T;
};
// The written row whose field matches; throws std::logic_error when none does.
const TSettingEntry &WrittenEntry(bool (*matches)(const TSettingField &field));
} // namespace settingentries

// The written row of any field, enumerations included, named by its member: SettingEntryOf<&TDefaults::UseWord>.
// Whoever binds to a setting names it so, never by a second copy of its scope, section and key.
template <auto Member> const TSettingEntry &SettingEntryOf()
{
    using T = typename settingentries::TFieldType<decltype(Member)>::Type;
    return settingentries::WrittenEntry([](const TSettingField &field) {
        if constexpr (std::is_enum_v<T>) {
            const TEnumField *e = std::get_if<TEnumField>(&field);
            return e && e->Get == EnumField<Member>(0).Get;
        } else {
            const auto *m = std::get_if<T TDefaults::*>(&field);
            return m && *m == Member;
        }
    });
}
