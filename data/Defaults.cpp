/*
 * Keeps the program's settings in memory as one TDefaults object and moves them to and from
 * "userconfig" through six TDatabaseIniFile objects, one per scope. A scope's load points its ini
 * object at a root (an account, a user, a bank or a fixed name), and its save writes nothing when
 * that root is no longer the expected one, so a load has to come first. LoadSettings and
 * SaveSettings run the scopes in turn, while SetBank saves the bank being left before it reads the
 * next. Searches and the preview format use short-lived ini objects instead. Callers reach the
 * shared object through Defaults, whose target can be swapped.
 */
#include "data/Defaults.h"
#include "data/ProgramServices.h"
#include "data/SettingEntries.h"

#include "data/ListColumns.h"
#include "data/dmTHADOData.h"
#include "util/DateTime.h"
#include "util/Exceptions.h"
#include "util/OvPaths.h"
#include "util/SysUtils.h"
#include "util/VersionInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace
{

// Turns a\b into a/b/ and leaves a/b/ as it is. An empty folder would become "/", the root of the
// file system, which is why SetImportFolder, SetExportFolder and CheckedFolder test for empty
// before they call this.
QString WithSeparator(QString folder)
{
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The effective user's entry in the password database comes first; the USER variable, which anyone
// can set, is read only when there is no entry. getpwuid returns storage that a later call may
// overwrite, so the name is copied at once.
QString OperatingSystemUser()
{
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

// Accepts a stored number from 0 to last and otherwise keeps current, so that a damaged value
// never becomes an enum value the program has no case for. GetSearch passes ssNew as last: a
// number above it gives ssNumber.
template <typename E> E ReadEnum(TDatabaseIniFile &ini, const QString &s, const QString &k, E current, int last)
{
    const int value = ini.ReadInteger(s, k, current);
    return value >= 0 && value <= last ? static_cast<E>(value) : current;
}

// Keeps the held value when the stored one is empty after loading.
void FallBack(QString &label, const char *fallBack)
{
    // Only a label with no characters at all is replaced; one made of blanks stays.
    if (label.isEmpty())
        label = QString::fromUtf8(fallBack);
}

// The vocabulary a bank starts from (initial) and what an empty stored label shows instead (fallBack).
struct TVocabulary {
    // A pointer to member lets one table serve both passes over the labels:
    // ApplyVocabularyDefaults writes initial, and LoadBankSettings puts fallBack where a label is
    // still empty.
    QString TDefaults::*field;
    const char *initial;
    const char *fallBack;
};

// The two texts differ in one row, TestQnLabel: it starts as "Marker", but a label that loads
// empty shows "Test Question". A label added here gets both its starting text and its fall-back
// without further code.
const TVocabulary kVocabulary[] = {
    {&TDefaults::StationLabel, "Station", "Station"},
    {&TDefaults::QuestLabel, "Question", "Question"},
    {&TDefaults::CategoryLabel, "Category", "Category"},
    {&TDefaults::ItemLabel, "Item", "Item"},
    {&TDefaults::OptionLabel, "Option", "Option"},
    {&TDefaults::TestQnLabel, "Marker", "Test Question"},
    {&TDefaults::OmitLabel, "Omit", "Omit"},
    {&TDefaults::DomainLabel, "Domain", "Domain"},
    {&TDefaults::CourseLabel, "Course", "Course"},
    {&TDefaults::SkillLabel, "Skill", "Skill"},
    {&TDefaults::SubjectLabel, "Subject", "Subject"},
    {&TDefaults::ObjectiveLabel, "Objective", "Objective"},
    {&TDefaults::CorrectLabel, "Correct Response", "Correct Response"},
    {&TDefaults::SynopsisLabel, "Synopsis", "Synopsis"},
    {&TDefaults::CrossRefLabel, "Cross Reference", "Cross Reference"},
    {&TDefaults::PersonnelLabel, "Personnel", "Personnel"},
    {&TDefaults::EquipmentLabel, "Equipment", "Equipment"},
    {&TDefaults::PassMarkLabel, "Pass Mark", "Pass Mark"},
    {&TDefaults::CCTScoreLabel, "CCT Score", "CCT Score"},
    {&TDefaults::PosFeedbackLabel, "Positive Feedback", "Positive Feedback"},
    {&TDefaults::NegFeedbacklabel, "Negative Feedback", "Negative Feedback"},
    {&TDefaults::StatsSubjectLabel, "Subject", "Subject"},
    {&TDefaults::StatsFilterLabel, "Filter", "Filter"},
    {&TDefaults::WriterCodeLabel, "Writer Code", "Writer Code"},
    {&TDefaults::AccessNoLabel, "Access Number", "Access Number"},
    {&TDefaults::Stage2RefLabel, "Stage 2 Reference", "Stage 2 Reference"},
    {&TDefaults::ProofReadingQALabel, "Proof Reading Quality Assurance", "Proof Reading Quality Assurance"},
    {&TDefaults::SyllabusQALabel, "Syllabus/Objective Quality Assurance", "Syllabus/Objective Quality Assurance"},
    {&TDefaults::StructuralQALabel, "Legal/Structural Quality Assurance", "Legal/Structural Quality Assurance"},
};

QString Q(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

int TStatsList::Compare(const void *item1, const void *item2) const
{
    // Bands sort by rising upper bound. LoadBands relies on this order when it takes each lower
    // bound from the band before.
    const float a = static_cast<const TFacilityRange *>(item1)->Upper;
    const float b = static_cast<const TFacilityRange *>(item2)->Upper;
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The list holds plain pointers and owns what they point to, so the objects go first and the
// entries after them. Between the two steps the entries dangle: nothing may read the list there.
void TStatsList::Clear()
{
    for (int i = 0; i < Count(); ++i)
        delete Items(i);
    TSortableList::Clear();
}

// ---------------------------------------------------------------------------------------------------------------

TDefaults::TDefaults() : fConnectionName(TdmTHADOData::MainConnectionName())
{
    AppName = GetProductName();

    fDefaultFont = TFont(QStringLiteral("Arial"), 12);
    // The ini objects start without a connection name; LoadSettings gives them one once Connected
    // is set. Until then their roots match no scope's expected root, and the saves return early.
    fMachineSettings = std::make_unique<TDatabaseIniFile>(QString(), QStringLiteral("userconfig"));
    fGlobalSettings = std::make_unique<TDatabaseIniFile>(QString(), QStringLiteral("userconfig"));
    fFormatSettings = std::make_unique<TDatabaseIniFile>(QString(), QStringLiteral("userconfig"));
    fBankSettings = std::make_unique<TDatabaseIniFile>(QString(), QStringLiteral("userconfig"));
    fUserSettings = std::make_unique<TDatabaseIniFile>(QString(), QStringLiteral("userconfig"));
    fUserBankSettings = std::make_unique<TDatabaseIniFile>(QString(), QStringLiteral("userconfig"));
}

TDefaults::~TDefaults()
{
    // The owning typed lists free their objects in Clear; the bands are freed by their lists.
    Flags.Clear();
    QuestionStatus.Clear();
    FormatStyles.Clear();
}

// Column families are left out because their number of members depends on the settings.
// SaveSelectionSettings writes those separately, through ColumnMembers.
std::vector<TShowType *> TDefaults::StandardColumns() const
{
    std::vector<TShowType *> columns;
    for (const TListColumn &column : ListColumns())
        if (!column.IsFamily())
            columns.push_back(Column(column));
    return columns;
}

// The administrator flag decides what the save methods may store and whether SetDeletedVisible has
// an effect, so this must run before either. The name given here goes to Audit; the root of the
// user's settings comes from LastUser, which this does not touch.
void TDefaults::SetCurrentUser(const QString &userName, bool administrator)
{
    fCurrentUserName = userName;
    fAdministrator = administrator;
}

// For a user who is not an administrator the call changes nothing and raises nothing.
void TDefaults::SetDeletedVisible(bool value)
{
    if (fAdministrator)
        fDeletedVisible = value;
}

// Sets the field at every call, which is why LoadSettings calls it and drops the result.
TDatabaseType TDefaults::DatabaseType()
{
    fDatabaseType = dtMSDE;
    return fDatabaseType;
}

QString TDefaults::DocumentsFolder() const
{
    return GetMyDocumentsFolder(true);
}

// An empty folder means the documents folder. Whether the folder exists is not tested here;
// CheckedFolder does that when the bank is loaded.
void TDefaults::SetImportFolder(const QString &folder)
{
    fImportFolder = folder.isEmpty() ? DocumentsFolder() : WithSeparator(folder);
}

void TDefaults::SetExportFolder(const QString &folder)
{
    fExportFolder = folder.isEmpty() ? DocumentsFolder() : WithSeparator(folder);
}

QString TDefaults::TempFilesDir() const
{
    // A folder set in fTempFilesDir wins. Otherwise the path is the user's cache folder plus
    // AppName, so AppName must be set first, as the constructor does. The folder may not exist
    // yet: AddToLog creates it before writing.
    if (!fTempFilesDir.isEmpty())
        return WithSeparator(fTempFilesDir);
    // Per user, so that no other account can read or plant the log.
    return WithSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)) + AppName +
           QLatin1Char('/');
}

QString TDefaults::HelpFile() const
{
    // The file is looked for beside the program. An empty result tells the caller that no help is
    // installed, so it need not test the path again.
    const QString file = WithSeparator(QCoreApplication::applicationDirPath()) + AppName + QStringLiteral(".chm");
    return QFileInfo::exists(file) ? file : QString();
}

QString TDefaults::UserGuide() const
{
    const QString file =
        WithSeparator(QCoreApplication::applicationDirPath()) + AppName + QStringLiteral(" User Guide.pdf");
    return QFileInfo::exists(file) ? file : QString();
}

QString TDefaults::VersionNo() const
{
    return TOvVersionInfo().ProductVersion();
}

// ---------------------------------------------------------------------------------------------------------------

void TDefaults::InitMachineSettings()
{
    // Documents of Word format are handled by an office suite here.
    CanUseWord = !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
    // The locale's separator as the format settings read it: a blank or a quoted literal is no date separator
    // (the C locale's short format spells the month out between blanks).
    const QString separator = FormatSettingsFromLocale(QLocale::system()).DateSeparator;
    // The order day, month, year is fixed and only the separator follows the locale: "/" gives
    // dd/mm/yyyy and "." gives dd.mm.yyyy. Here mm is the month; AddToLog writes minutes as nn.
    DateFormat = QStringLiteral("dd") + separator + QStringLiteral("mm") + separator + QStringLiteral("yyyy");
    ComputerName = QSysInfo::machineHostName().left(15);
    // This name is the root of the machine settings, so it has to be known before
    // LoadMachineSettings runs and must come out the same at the next start, or the stored values
    // are not found.
    WindowsName = LeftWhole(OperatingSystemUser(), 80);
}

void TDefaults::LoadSettings(bool refresh)
{
    InitMachineSettings();
    DatabaseType();
    DataDir = GetAppDataFolder(true);
    IniFilesDir = DataDir;
    // Without a connection the method ends with the local values set (names, date format,
    // folders), and the stored settings keep what the object already holds.
    if (!Connected)
        return;
    // Each ini object needs its connection before a load method calls ChangeRoot on it.
    for (TDatabaseIniFile *ini : {fMachineSettings.get(), fGlobalSettings.get(), fFormatSettings.get(),
                                  fBankSettings.get(), fUserSettings.get(), fUserBankSettings.get()})
        ini->SetConnection(fConnectionName);
    // The order matters. The user and user-bank loads take their roots from LastUser and LastBank,
    // which the machine scope should have settled by then. The global load resets the vocabulary
    // to its starting texts, so it must precede the bank load, or it would wipe out the bank's own
    // labels.
    LoadMachineSettings(refresh);
    LoadUserSettings(refresh);
    LoadUserBankSettings(refresh);
    LoadGlobalSettings(refresh);
    LoadBankSettings(refresh);
    LoadFormatStyles(refresh);
}

// Print styles are not part of this: they are stored when SaveFormatStyles is called. The bank
// scope is left out for a user who is not an administrator or when no bank is open.
void TDefaults::SaveSettings()
{
    InitMachineSettings();
    IniFilesDir = TempFilesDir();
    SaveMachineSettings();
    SaveUserSettings();
    SaveUserBankSettings();
    SaveGlobalSettings();
    if (fAdministrator && !LastBank.isEmpty())
        SaveBankSettings();
}

// --- machine scope ---------------------------------------------------------------------------------------------

void TDefaults::LoadMachineSettings(bool refresh)
{
    TDatabaseIniFile &ini = *fMachineSettings;
    // When ChangeRoot returns false the load stops and the held values stay. The other scopes'
    // loads follow the same pattern.
    if (!ini.ChangeRoot(WindowsName, refresh))
        return;
    ReadSettings(*this, ini, TSettingScope::Machine);
}

void TDefaults::SaveMachineSettings()
{
    TDatabaseIniFile &ini = *fMachineSettings;
    // SaveSettings works out WindowsName again just before this. If the root is a different name,
    // or nothing was loaded, writing would store one account's values under another, so nothing is
    // written.
    if (ini.Root() != WindowsName || WindowsName.isEmpty())
        return;
    WriteSettings(*this, ini, TSettingScope::Machine, TSettingWrite::Always);
    ini.UpdateFile();
}

// --- user scope ------------------------------------------------------------------------------------------------

void TDefaults::LoadUserSettings(bool refresh)
{
    if (LastUser.isEmpty())
        return;
    TDatabaseIniFile &ini = *fUserSettings;
    if (!ini.ChangeRoot(LastUser, refresh))
        return;
    // The store for window settings is optional, and a null pointer skips it. It shares this ini
    // object and therefore the user's root, so it can be called only after ChangeRoot has
    // succeeded.
    if (IFormSettingsStore *forms = ProgramServices().FormSettings)
        forms->Load(ini);
    ReadSettings(*this, ini, TSettingScope::User);
}

void TDefaults::SaveUserSettings()
{
    TDatabaseIniFile &ini = *fUserSettings;
    // If the settings were loaded for user A and LastUser has since become B, the root is still A
    // and nothing is written; B's settings must be loaded before they can be saved.
    if (LastUser.isEmpty() || ini.Root() != LastUser)
        return;
    // The windows write into the same ini object before UpdateFile, so that one update covers both
    // their values and the user's settings.
    if (IFormSettingsStore *forms = ProgramServices().FormSettings)
        forms->Save(ini);
    WriteSettings(*this, ini, TSettingScope::User, TSettingWrite::Always);
    ini.UpdateFile();
}

// --- user-bank scope -------------------------------------------------------------------------------------------

void TDefaults::LoadUserBankSettings(bool refresh)
{
    if (LastUser.isEmpty() || LastBank.isEmpty())
        return;
    TDatabaseIniFile &ini = *fUserBankSettings;
    // The root is the two names joined: user U1 with bank B7 gives U1B7. SaveUserBankSettings
    // builds the same text for its test, so a change to one must be made in the other, or the
    // saves stop.
    if (!ini.ChangeRoot(LastUser + LastBank, refresh))
        return;
    ReadSettings(*this, ini, TSettingScope::UserBank);
}

void TDefaults::SaveUserBankSettings()
{
    TDatabaseIniFile &ini = *fUserBankSettings;
    if (LastUser.isEmpty() || LastBank.isEmpty() || ini.Root() != LastUser + LastBank)
        return;
    WriteSettings(*this, ini, TSettingScope::UserBank, TSettingWrite::Always);
    ini.UpdateFile();
}

// --- global scope ----------------------------------------------------------------------------------------------

void TDefaults::ApplyVocabularyDefaults()
{
    // These three labels are not in kVocabulary, so they get a starting text here but no fall-back
    // in LoadBankSettings.
    BankLabel = QStringLiteral("Bank");
    ExamLabel = QStringLiteral("Examination");
    ManifestLabel = QStringLiteral("Manifest");
    for (const TVocabulary &label : kVocabulary)
        this->*label.field = Q(label.initial);
}

// Starts from defaultFont and reads each property with the value held so far as its default, so a
// key that is not stored keeps the default font's value. Without an ini file the result is
// defaultFont itself.
void TDefaults::GetFont(TFont &font, TDatabaseIniFile *iniFile, const TFont &defaultFont, const QString &settingName)
{
    font = defaultFont;
    if (!iniFile)
        return;
    const QString &s = settingName;
    font.Charset = iniFile->ReadInteger(s, QStringLiteral("Charset"), font.Charset);
    font.Color = iniFile->ReadInteger(s, QStringLiteral("Colour"), font.Color);
    font.Name = iniFile->ReadString(s, QStringLiteral("Name"), font.Name);
    font.Size = iniFile->ReadInteger(s, QStringLiteral("Size"), font.Size);
    // The default's style bits are kept aside while Style is rebuilt from zero, because a stored
    // "false" must be able to clear a bit. With a bold default, no Bold key and Italic stored as
    // true, the result is bold and italic.
    const int before = font.Style;
    font.Style = 0;
    if (iniFile->ReadBool(s, QStringLiteral("Bold"), (before & fsBold) != 0))
        font.Style |= fsBold;
    if (iniFile->ReadBool(s, QStringLiteral("Italic"), (before & fsItalic) != 0))
        font.Style |= fsItalic;
    if (iniFile->ReadBool(s, QStringLiteral("Underline"), (before & fsUnderline) != 0))
        font.Style |= fsUnderline;
    if (iniFile->ReadBool(s, QStringLiteral("StrikeOut"), (before & fsStrikeOut) != 0))
        font.Style |= fsStrikeOut;
}

void TDefaults::SetFont(TDatabaseIniFile *iniFile, const QString &settingName, const TFont &font)
{
    // The key names must stay the same as those GetFont reads, "Colour" included; a key spelt
    // differently on one side would silently load as the default.
    if (!iniFile)
        return;
    const QString &s = settingName;
    iniFile->WriteInteger(s, QStringLiteral("Charset"), font.Charset);
    iniFile->WriteInteger(s, QStringLiteral("Colour"), font.Color);
    iniFile->WriteString(s, QStringLiteral("Name"), font.Name);
    iniFile->WriteInteger(s, QStringLiteral("Size"), font.Size);
    iniFile->WriteBool(s, QStringLiteral("Bold"), font.Bold());
    iniFile->WriteBool(s, QStringLiteral("Italic"), font.Italic());
    iniFile->WriteBool(s, QStringLiteral("Underline"), font.Underline());
    iniFile->WriteBool(s, QStringLiteral("StrikeOut"), font.StrikeOut());
}

void TDefaults::LoadGlobalSettings(bool refresh)
{
    TDatabaseIniFile &ini = *fGlobalSettings;
    // One fixed root serves all users. SaveGlobalSettings tests for the same text.
    if (!ini.ChangeRoot(QStringLiteral("TLHV"), refresh))
        return;
    // The bank's label keys read these where the bank stores none.
    ApplyVocabularyDefaults();
    ReadSettings(*this, ini, TSettingScope::Global);
    // A stored 0 or a negative number becomes 1, so there is at least one language.
    Languages = std::max(1, Languages);
    // Any number other than LogonEnforceOffCode counts as on, so an unknown code errs towards
    // asking for a log-on. A missing key reads as 0 and goes through the same comparison.
    ForceLogon = ini.ReadInteger(QStringLiteral("Logon"), QStringLiteral("Enforce"), 0) != LogonEnforceOffCode;
    // Each font falls back to fDefaultFont key by key, not to one of the other fonts.
    GetFont(Font, &ini, fDefaultFont, QStringLiteral("Font"));
    GetFont(QuestionFont, &ini, fDefaultFont, QStringLiteral("QuestionFont"));
    GetFont(ItemFont, &ini, fDefaultFont, QStringLiteral("ItemFont"));
    const QString pm = QStringLiteral("PageMargin");
    PageMargin.Left = ini.ReadInteger(pm, QStringLiteral("Left"), 50);
    PageMargin.Right = ini.ReadInteger(pm, QStringLiteral("Right"), 50);
    PageMargin.Top = ini.ReadInteger(pm, QStringLiteral("Top"), 50);
    PageMargin.Bottom = ini.ReadInteger(pm, QStringLiteral("Bottom"), 50);
    LoadStatuses(ini);
}

void TDefaults::SaveGlobalSettings()
{
    TDatabaseIniFile &ini = *fGlobalSettings;
    if (ini.Root() != QLatin1String("TLHV"))
        return;
    // What is written here belongs to everyone, so changes another user makes to it in memory are
    // not stored. The last WriteSettings of this method, with TSettingWrite::Always, runs for any
    // user.
    if (fAdministrator) {
        WriteSettings(*this, ini, TSettingScope::Global, TSettingWrite::Administrator);
        ini.WriteInteger(QStringLiteral("Logon"), QStringLiteral("Enforce"),
                         ForceLogon ? LogonEnforceOnCode : LogonEnforceOffCode);
        SetFont(&ini, QStringLiteral("Font"), Font);
        SetFont(&ini, QStringLiteral("QuestionFont"), QuestionFont);
        SetFont(&ini, QStringLiteral("ItemFont"), ItemFont);
        const QString pm = QStringLiteral("PageMargin");
        ini.WriteInteger(pm, QStringLiteral("Left"), PageMargin.Left);
        ini.WriteInteger(pm, QStringLiteral("Right"), PageMargin.Right);
        ini.WriteInteger(pm, QStringLiteral("Top"), PageMargin.Top);
        ini.WriteInteger(pm, QStringLiteral("Bottom"), PageMargin.Bottom);
        ini.UpdateFile();
    }
    // AddQuestionStatus may be used by someone who is not an administrator. The flag it sets lets
    // the status list through this once and is cleared after, so that later saves by that user
    // leave the statuses alone.
    if (fAdministrator || fAutoAddStatus) {
        SaveStatuses(ini);
        fAutoAddStatus = false;
        ini.UpdateFile();
    }
    WriteSettings(*this, ini, TSettingScope::Global, TSettingWrite::Always);
    ini.UpdateFile();
}

// --- statuses --------------------------------------------------------------------------------------------------

void TDefaults::LoadStatuses(TDatabaseIniFile &ini)
{
    const QString section = QStringLiteral("Question Status");
    StatusCount = ini.ReadInteger(section, QStringLiteral("Count"), 0);
    QuestionStatus.Clear();
    // StatusCount below 1 means the bare letters A to Z are in use. They are added without a
    // TStatusType, so code that walks the list must expect a null from Items. With a count of 1 or
    // more the entries are named statuses that carry their numbers.
    if (StatusCount < 1) {
        for (const QString &letter : LetterStatuses())
            QuestionStatus.Add(letter);
        return;
    }
    for (const auto &[key, value] : ini.SectionPairs(section)) {
        // The count shares the section with the statuses, whose keys are their numbers, so it has
        // to be skipped.
        if (key == QLatin1String("Count"))
            continue;
        bool ok = false;
        const int number = key.trimmed().toInt(&ok);
        if (!ok) {
            // One unreadable row must not cost every user the global settings.
            AddToLog(QStringLiteral("Question status \"%1\" ignored: its number \"%2\" is not a whole number.")
                         .arg(value, key));
            continue;
        }
        auto status = std::make_unique<TStatusType>();
        status->sNumber = number;
        status->sName = value;
        QuestionStatus.AddObject(value, std::move(status));
    }
}

void TDefaults::SaveStatuses(TDatabaseIniFile &ini)
{
    const QString section = QStringLiteral("Question Status");
    // Erasing first removes statuses that are no longer in the list. With the letters in use the
    // section stays empty, and the next load reads a count of 0 and returns to the letters.
    ini.EraseSection(section);
    if (StatusCount <= 0)
        return;
    // The length of the list is stored, not StatusCount, which may be higher when LoadStatuses
    // passed over an unreadable row.
    ini.WriteInteger(section, QStringLiteral("Count"), QuestionStatus.Count());
    for (int i = 0; i < QuestionStatus.Count(); ++i)
        if (const TStatusType *status = QuestionStatus.Items(i))
            ini.WriteString(section, QString::number(status->sNumber), status->sName);
}

// The first named status replaces the whole letter list: adding "Draft" to A to Z leaves just
// "Draft" with number 1. A second one is appended with the next free number. Nothing is stored
// until SaveGlobalSettings runs.
void TDefaults::AddQuestionStatus(const QString &name)
{
    int number = 0;
    if (StatusCount <= 0) {
        QuestionStatus.Clear();
        number = 1;
        // The count may be negative here; starting from 0 makes the increment below give 1.
        StatusCount = 0;
    } else {
        number = NextStatusNo();
    }
    auto status = std::make_unique<TStatusType>();
    status->sNumber = number;
    status->sName = name;
    QuestionStatus.AddObject(name, std::move(status));
    ++StatusCount;
    fAutoAddStatus = true;
}

int TDefaults::NextStatusNo() const
{
    if (StatusCount <= 0)
        return 1;
    // The highest number counts, not the length of the list, as the numbers may have gaps: 1 and 5
    // give 6, whereas the length would give 3 and later run into 5.
    int highest = 0;
    for (int i = 0; i < QuestionStatus.Count(); ++i)
        if (const TStatusType *status = QuestionStatus.Items(i))
            highest = std::max(highest, status->sNumber);
    return highest + 1;
}

QStringList TDefaults::LetterStatuses()
{
    QStringList letters;
    for (char c = 'A'; c <= 'Z'; ++c)
        letters << QString(QLatin1Char(c));
    return letters;
}

QStringList TDefaults::StatusNames() const
{
    if (StatusCount < 1)
        return LetterStatuses();
    QStringList names;
    for (int i = 0; i < QuestionStatus.Count(); ++i)
        names << QuestionStatus[i];
    return names;
}

int TDefaults::GetUserStatusNo(const QString &text) const
{
    const QString trimmed = text.trimmed();
    // A single capital letter is turned into its place in the alphabet without looking at the
    // list: "C" gives 3. A single small letter matches neither branch and gives 0.
    if (trimmed.size() == 1 && !text.isEmpty() && text.at(0) >= QLatin1Char('A') && text.at(0) <= QLatin1Char('Z'))
        return text.at(0).unicode() - 'A' + 1;
    // Longer text is compared with the status names regardless of case. The loop does not stop at
    // a match, so of two equal names the later one's number is returned; 0 means no such status.
    if (trimmed.size() >= 2 && QuestionStatus.Count() > 0) {
        int result = 0;
        for (int i = 0; i < QuestionStatus.Count(); ++i) {
            const TStatusType *status = QuestionStatus.Items(i);
            if (status && status->sName.compare(text, Qt::CaseInsensitive) == 0)
                result = status->sNumber;
        }
        return result;
    }
    return 0;
}

QString TDefaults::GetUserStatusText(int number) const
{
    if (QuestionStatus.Count() == 0)
        return QString();
    // The reverse of the letter rule in GetUserStatusNo: 3 gives "C", and a number outside 1 to 26
    // gives an empty text.
    if (StatusCount < 1)
        return number >= 1 && number <= 26 ? QString(QLatin1Char(char('A' + number - 1))) : QString();
    QString result;
    for (int i = 0; i < QuestionStatus.Count(); ++i) {
        const TStatusType *status = QuestionStatus.Items(i);
        if (status && status->sNumber == number)
            result = status->sName;
    }
    return result;
}

// --- bank scope ------------------------------------------------------------------------------------------------

QString TDefaults::CheckedFolder(const QString &stored) const
{
    // An empty value or a lone backslash stands for no folder. A stored folder that does not exist
    // on this computer is also replaced by the documents folder, without a message.
    if (stored == QLatin1String("\\") || stored.isEmpty())
        return DocumentsFolder();
    const QString folder = WithSeparator(stored);
    return QDir(folder).exists() ? folder : DocumentsFolder();
}

void TDefaults::LoadBands(TDatabaseIniFile &ini)
{
    fFacilityDesc.Clear();
    fDiscrimDesc.Clear();
    // A band's description is the key, and its value is the upper bound in thousandths and a
    // colour: "200,7" gives an upper bound of 0.2 and colour 7. A bank that stores no bands gets
    // the four below.
    const auto facility = ini.SectionPairs(QStringLiteral("Facility"));
    if (facility.empty()) {
        const struct {
            const char *d;
            float lower, upper;
            int colour;
        } defaults[] = {
            {"Difficult", 0.0f, 0.2f, 7}, {"Low", 0.2f, 0.5f, 2}, {"High", 0.5f, 0.8f, 3}, {"Easy", 0.8f, 1.0f, 7}};
        for (const auto &d : defaults)
            fFacilityDesc.Add(std::make_unique<TFacilityRange>(TFacilityRange{Q(d.d), d.lower, d.upper, d.colour}));
    } else {
        for (const auto &[key, value] : facility) {
            const QStringList parts = value.split(QLatin1Char(','));
            bool ok = false;
            const int bound = parts.value(0).trimmed().toInt(&ok);
            // A value without a comma is accepted and takes colour 1; one whose colour is present
            // but unreadable is rejected with the test below.
            int colour = 1;
            bool colourOk = true;
            if (parts.size() > 1)
                colour = parts.at(1).trimmed().toInt(&colourOk);
            // Any entry of the overview's 56-colour palette.
            if (!ok || !colourOk || colour < 0 || colour > 55) {
                AddToLog(
                    QStringLiteral("Facility band \"%1\" ignored: \"%2\" is not a bound and colour.").arg(key, value));
                continue;
            }
            fFacilityDesc.Add(std::make_unique<TFacilityRange>(TFacilityRange{key, 0, bound / 1000.0f, colour}));
        }
    }
    // Just the upper bounds are stored. After sorting, each band starts where the one before ends:
    // bounds 500 and 200 become 0 to 0.2 and 0.2 to 0.5. The chain closes over any band that was
    // ignored.
    fFacilityDesc.Sort();
    for (int i = 0; i < fFacilityDesc.Count(); ++i)
        fFacilityDesc.Items(i)->Lower = i == 0 ? 0.0f : fFacilityDesc.Items(i - 1)->Upper;

    // These bands store a bound alone and get colour 1. There are no default ones: an empty
    // section leaves the list empty.
    for (const auto &[key, value] : ini.SectionPairs(QStringLiteral("Discrimination"))) {
        bool ok = false;
        const int bound = value.trimmed().toInt(&ok);
        if (!ok) {
            AddToLog(QStringLiteral("Discrimination band \"%1\" ignored: \"%2\" is not a bound.").arg(key, value));
            continue;
        }
        fDiscrimDesc.Add(std::make_unique<TFacilityRange>(TFacilityRange{key, 0, bound / 1000.0f, 1}));
    }
    // Rows come back in no promised order, so the chain of lower bounds is built after sorting.
    fDiscrimDesc.Sort();
    // The lowest band starts at -1 rather than 0, as discrimination can be negative.
    for (int i = 0; i < fDiscrimDesc.Count(); ++i)
        fDiscrimDesc.Items(i)->Lower = i == 0 ? -1.0f : fDiscrimDesc.Items(i - 1)->Upper;
}

void TDefaults::LoadBankSettings(bool refresh)
{
    TDatabaseIniFile &ini = *fBankSettings;
    if (!ini.ChangeRoot(CurrentBankName(), refresh))
        return;
    ReadSettings(*this, ini, TSettingScope::Bank);
    fImportFolder =
        CheckedFolder(ini.ReadString(QStringLiteral("Import"), QStringLiteral("Folder"), DocumentsFolder()));
    fExportFolder =
        CheckedFolder(ini.ReadString(QStringLiteral("Export"), QStringLiteral("Folder"), DocumentsFolder()));
    // Set after ReadSettings, so that 4 holds whatever was read before.
    ObjectiveLevels = 4;

    Flags.Clear();
    // No count is stored: reading ends at the first number without a name. With Name0, Name1 and
    // Name3 stored, two flags are loaded, so the names must be written without gaps.
    for (int n = 0;; ++n) {
        const QString description = ini.ReadString(QStringLiteral("Flag"), QStringLiteral("Name%1").arg(n), QString());
        if (description.isEmpty())
            break;
        const bool visible = ini.ReadBool(QStringLiteral("Flag"), QStringLiteral("View%1").arg(n), true);
        Flags.AddObject(description, std::make_unique<TFlagType>(description, visible));
    }

    LoadBands(ini);
    // Comes after the bank's other values because the column families take their number of members
    // from this object.
    LoadSelectionSettings(&ini);

    // Fall-backs before the field registry is rebuilt, so its captions never take an empty label.
    for (const TVocabulary &label : kVocabulary)
        FallBack(this->*label.field, label.fallBack);
    if (IFieldRegistry *registry = ProgramServices().FieldRegistry)
        registry->Rebuild(*this);
}

void TDefaults::SaveBankSettings()
{
    TDatabaseIniFile &ini = *fBankSettings;
    // SetBank calls this without testing anything, so the conditions have to be here: with no bank
    // open yet, or for a user who is not an administrator, leaving a bank stores nothing of this
    // scope.
    if (!fAdministrator || LastBank.isEmpty() || ini.Root() != LastBank)
        return;
    WriteSettings(*this, ini, TSettingScope::Bank, TSettingWrite::Always);
    ini.WriteString(QStringLiteral("Import"), QStringLiteral("Folder"), fImportFolder);
    ini.WriteString(QStringLiteral("Export"), QStringLiteral("Folder"), fExportFolder);
    for (int n = 0; n < Flags.Count(); ++n) {
        const TFlagType *flag = Flags.Items(n);
        // A flag without an object behind it is stored under its list text and as visible.
        ini.WriteString(QStringLiteral("Flag"), QStringLiteral("Name%1").arg(n), flag ? flag->fDescription : Flags[n]);
        ini.WriteBool(QStringLiteral("Flag"), QStringLiteral("View%1").arg(n), flag ? flag->fVisible : true);
    }
    // A flag removed since loading must not leave its old name behind to be read back.
    for (int n = Flags.Count(); ini.ValueExists(QStringLiteral("Flag"), QStringLiteral("Name%1").arg(n)); ++n) {
        ini.DeleteKey(QStringLiteral("Flag"), QStringLiteral("Name%1").arg(n));
        ini.DeleteKey(QStringLiteral("Flag"), QStringLiteral("View%1").arg(n));
    }
    // The description is the key, so a renamed or removed band would otherwise stay beside the new
    // ones and be loaded again.
    ini.EraseSection(QStringLiteral("Facility"));
    for (int i = 0; i < fFacilityDesc.Count(); ++i) {
        const TFacilityRange *r = fFacilityDesc.Items(i);
        // Rounding is needed because the bound is held as a float: 0.7 is held as slightly less,
        // times 1000 gives 699.99999, and cutting that off would store 699. The bound would then
        // move although nobody changed it.
        ini.WriteString(QStringLiteral("Facility"), r->Description,
                        QStringLiteral("%1,%2").arg(qint64(std::nearbyint(double(r->Upper) * 1000))).arg(r->Colour));
    }
    ini.EraseSection(QStringLiteral("Discrimination"));
    for (int i = 0; i < fDiscrimDesc.Count(); ++i) {
        const TFacilityRange *r = fDiscrimDesc.Items(i);
        ini.WriteString(QStringLiteral("Discrimination"), r->Description,
                        QString::number(qint64(std::nearbyint(double(r->Upper) * 1000))));
    }
    SaveSelectionSettings(&ini); // ends with UpdateFile
}

// --- selection and columns -------------------------------------------------------------------------------------

void TDefaults::LoadSelectionSettings(TDatabaseIniFile *iniFile)
{
    // Without an ini file the selection settings are reset instead of read, and the columns below
    // are passed the same null pointer.
    if (iniFile)
        ReadSettings(*this, *iniFile, TSettingScope::Selection);
    else
        ResetSettings(*this, TSettingScope::Selection);

    for (const TListColumn &column : ListColumns()) {
        if (!column.IsFamily()) {
            TShowType &setting = *Column(column);
            setting.LoadFromIni(iniFile, *this);
            // Set after loading, so that the column's own definition decides where it is offered.
            setting.sCalledFrom = column.OfferedTo;
            continue;
        }
        auto &family = ColumnMembers(column);
        // Standard columns are changed in place, but the members of a family are destroyed and
        // made again. A pointer to a member taken before this call must not be used after it.
        family.clear();
        for (int n = 0, count = column.Members(*this); n < count; ++n) {
            auto setting = column.NewSetting(n);
            setting->LoadFromIni(iniFile, *this);
            setting->sCalledFrom = column.OfferedTo;
            family.push_back(std::move(setting));
        }
    }
}

void TDefaults::SetColumns(TDatabaseIniFile *iniFile)
{
    for (const TShowType *column : StandardColumns())
        column->SaveToIni(iniFile);
}

void TDefaults::SaveSelectionSettings(TDatabaseIniFile *iniFile)
{
    // The ini file must not be null here, unlike in LoadSelectionSettings. SaveBankSettings relies
    // on this method to call UpdateFile at its end.
    WriteSettings(*this, *iniFile, TSettingScope::Selection, TSettingWrite::Always);
    SetColumns(iniFile);
    for (const TListColumn &column : ListColumns())
        if (column.IsFamily())
            for (const auto &member : ColumnMembers(column))
                member->SaveToIni(iniFile);
    CategoryLevels = int(ColumnCategories().size());
    iniFile->UpdateFile();
}

// --- opening a bank --------------------------------------------------------------------------------------------

void TDefaults::SetBank(const QString &fileName, TQuestionNaming naming)
{
    // When the bank is already the current one, nothing is saved or read again and QuestionLabel
    // stays as it is.
    if (fileName == LastBank)
        return;
    // The bank being left keeps what its windows stored in memory (its list columns among them, and the user's own
    // settings of the bank, such as the category shown last); loading the next bank's scopes replaces those values
    // in place.
    SaveBankSettings();
    SaveUserBankSettings();
    // Must stand between the saves and the loads: the saves compare their roots with the old
    // LastBank, and the user-bank load builds its root from the new one.
    SetBank(fileName);
    LoadBankSettings(false);
    LoadUserBankSettings(false);
    // Comes last because the bank load has just replaced both labels it chooses from.
    QuestionLabel = naming == TQuestionNaming::Stations ? StationLabel : QuestLabel;
}

void TDefaults::SetBank(const QString &fileName)
{
    LastBank = fileName;
    // Stored at once, rather than at the next SaveSettings.
    SaveMachineSettings();
}

// --- print styles ----------------------------------------------------------------------------------------------

void TDefaults::LoadFormatStyles(bool refresh)
{
    TDatabaseIniFile &ini = *fFormatSettings;
    if (!ini.ChangeRoot(QStringLiteral("Format"), refresh))
        return;
    FormatStyles.Clear();
    const QString styles = QStringLiteral("Styles");
    const int count = ini.ReadInteger(styles, QStringLiteral("Count"), 0);
    for (int n = 1; n <= count; ++n) {
        auto style = std::make_unique<TFormat>();
        // The name has to be set before LoadFromFile, which is given nothing else to tell it which
        // style to read. Styles are numbered from 1, unlike flags, and a missing name for number 2
        // becomes "Style 2".
        style->Name = ini.ReadString(styles, QStringLiteral("Name %1").arg(n), QStringLiteral("Style %1").arg(n));
        style->LoadFromFile(&ini);
        // Copied first because moving the pointer into the list may empty style before its Name is
        // read.
        const QString name = style->Name;
        FormatStyles.AddObject(name, std::move(style));
    }
}

void TDefaults::SaveFormatStyles()
{
    TDatabaseIniFile &ini = *fFormatSettings;
    if (ini.Root() != QLatin1String("Format"))
        return;
    // Every section under this root is erased, so that a renamed or deleted style leaves none of
    // its values behind. The styles still held in memory are then written afresh.
    for (const QString &section : ini.ReadSections())
        ini.EraseSection(section);
    const QString styles = QStringLiteral("Styles");
    ini.WriteInteger(styles, QStringLiteral("Count"), FormatStyles.Count());
    int n = 1;
    for (; n <= FormatStyles.Count(); ++n) {
        TFormat *style = FormatStyles.Items(n - 1);
        style->SaveToFile(&ini);
        ini.WriteString(styles, QStringLiteral("Name %1").arg(n), style->Name);
    }
    for (; !ini.ReadString(styles, QStringLiteral("Name %1").arg(n), QString()).isEmpty(); ++n)
        ini.DeleteKey(styles, QStringLiteral("Name %1").arg(n));
    ini.UpdateFile();
}

// --- searches --------------------------------------------------------------------------------------------------

std::unique_ptr<TDatabaseIniFile> TDefaults::TemporarySettings(const QString &root, const QString &sectionFilter) const
{
    // A separate ini object for each call lets any bank's searches be read or written without
    // moving fBankSettings off its root, which would stop SaveBankSettings from saving.
    auto ini = std::make_unique<TDatabaseIniFile>(fConnectionName, QStringLiteral("userconfig"));
    ini->SetSectionFilter(sectionFilter);
    ini->SetRoot(root);
    return ini;
}

QString TDefaults::SearchSection(const QString &presetName)
{
    // The unnamed search lives in "Search" and a preset called Recent in "Search_Recent".
    // GetSearchPresets depends on this prefix.
    return presetName.isEmpty() ? QStringLiteral("Search") : QStringLiteral("Search_") + presetName;
}

void TDefaults::GetSearch(const QString &bankFileName, const QString &presetName)
{
    // Cleared before anything is read, so that rows of an earlier search do not remain when this
    // one has none.
    FullSearch.clear();
    const QString section = SearchSection(presetName);
    auto ini = TemporarySettings(bankFileName, TDatabaseIniFile::LikeLiteral(section));
    SearchStyle = ReadEnum(*ini, section, QStringLiteral("Style"), ssNumber, ssNew);
    SearchData = ini->ReadString(section, QStringLiteral("Data"), QString());
    // Field rows are stored just for a full search, as in SetSearch.
    if (SearchStyle != ssFull)
        return;
    for (int n = 0;; ++n) {
        const QString field = ini->ReadString(section, QStringLiteral("Field%1").arg(n), QString());
        // The first empty field name ends the rows, so a row stored with an empty sField hides
        // those after it.
        if (field.isEmpty())
            break;
        TSearchType row;
        row.sField = field;
        row.sCompare = ini->ReadString(section, QStringLiteral("Compare%1").arg(n), QString());
        row.sStart = ini->ReadString(section, QStringLiteral("Start%1").arg(n), QString());
        row.sEnd = ini->ReadString(section, QStringLiteral("End%1").arg(n), QString());
        row.sJoin = ini->ReadString(section, QStringLiteral("Join%1").arg(n), QString());
        FullSearch.push_back(row);
    }
}

void TDefaults::SetSearch(const QString &bankFileName, const QString &presetName)
{
    const QString section = SearchSection(presetName);
    auto ini = TemporarySettings(bankFileName, TDatabaseIniFile::LikeLiteral(section));
    // Without erasing, a search cut from five rows to two would be read back with the old third to
    // fifth rows.
    ini->EraseSection(section);
    ini->WriteInteger(section, QStringLiteral("Style"), SearchStyle);
    ini->WriteString(section, QStringLiteral("Data"), SearchData);
    if (SearchStyle == ssFull) {
        for (size_t n = 0; n < FullSearch.size(); ++n) {
            const TSearchType &row = FullSearch[n];
            ini->WriteString(section, QStringLiteral("Field%1").arg(n), row.sField);
            ini->WriteString(section, QStringLiteral("Compare%1").arg(n), row.sCompare);
            ini->WriteString(section, QStringLiteral("Start%1").arg(n), row.sStart);
            ini->WriteString(section, QStringLiteral("End%1").arg(n), row.sEnd);
            ini->WriteString(section, QStringLiteral("Join%1").arg(n), row.sJoin);
        }
    }
    ini->UpdateFile();
}

void TDefaults::DeleteSearch(const QString &bankFileName, const QString &presetName)
{
    // An empty name would lead SearchSection to "Search", and the unnamed search would be deleted
    // in place of a preset.
    if (presetName.isEmpty())
        return;
    const QString section = SearchSection(presetName);
    auto ini = TemporarySettings(bankFileName, TDatabaseIniFile::LikeLiteral(section));
    ini->EraseSection(section);
    ini->UpdateFile();
}

int TDefaults::GetSearchPresets(const QString &bankFileName, TStringList &list) const
{
    const QString prefix = QStringLiteral("Search_");
    // The filter is a LIKE pattern, in which an underscore matches any character; the prefix
    // therefore goes through LikeLiteral, and only the added percent sign is meant as a wildcard.
    auto ini = TemporarySettings(bankFileName, TDatabaseIniFile::LikeLiteral(prefix) + QLatin1Char('%'));
    list.Clear();
    for (const QString &section : ini->ReadSections())
        if (section.startsWith(prefix, Qt::CaseInsensitive) && section.size() > prefix.size())
            list.Add(section.mid(prefix.size()));
    return list.Count();
}

QString TDefaults::GetFormat(const QString &bankFileName) const
{
    auto ini = TemporarySettings(bankFileName, QStringLiteral("Preview"));
    return ini->ReadString(QStringLiteral("Preview"), QStringLiteral("Format"), QString());
}

// --- captions, log and audit -----------------------------------------------------------------------------------

QString TDefaults::GetCellValueName(TOverviewCellValue value) const
{
    switch (value) {
    case ocvFacility:
        return QStringLiteral("Facility");
    case ocvPassMark:
        return PassMarkLabel;
    case ocvEbel:
        return QStringLiteral("Ebel Score");
    case ocvCCT:
        return CCTScoreLabel;
    case ocvDiscrimination:
        return QStringLiteral("Discrimination");
    }
    // Reached when a value outside the list is cast to the enum or a new one is added without a
    // case above.
    throw std::invalid_argument(("Unknown CellValue: " + std::to_string(static_cast<int>(value))).c_str());
}

QString TDefaults::GetColumnSelectorCaption(int kind) const
{
    QString caption = QStringLiteral("Select");
    switch (kind) {
    case cfQnChild:
        caption += QLatin1Char(' ') + QuestionLabel;
        break;
    case cfExamQnChild:
        caption += QLatin1Char(' ') + ExamLabel;
        break;
    case cfPreview:
        caption += QLatin1Char(' ') + QuestionLabel + QStringLiteral(" Selector");
        break;
    default:
        break;
    }
    QString bankName;
    if (!LastBank.isEmpty()) {
        // The hook may be unset or know no name for the bank; the caption then shows LastBank.
        // With the hook giving "Biology", cfQnChild and the label "Question", the result reads:
        // Select Question columns for "Biology".
        bankName = BankNameHook ? BankNameHook(LastBank) : QString();
        if (bankName.isEmpty())
            bankName = LastBank;
    }
    return caption + QStringLiteral(" columns for \"") + bankName + QLatin1Char('"');
}

void TDefaults::AddToLog(const QString &text)
{
    // The whole log is kept in memory and the file is written anew at each call, so frequent
    // logging costs more as the log grows.
    LogFile.Add(FormatDateTime(DateFormat + QStringLiteral(" hh:nn:ss.zzz"), Now()) + QLatin1Char(' ') + text);
    const QString folder = TempFilesDir();
    try {
        // mkpath also succeeds for a folder that exists, so the owner-only permissions are applied
        // again at each call.
        if (QDir().mkpath(folder))
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        LogFile.SaveToFile(folder + QStringLiteral("thlog.txt"), teUTF8);
    } catch (const Exception &e) {
        // The log is a diagnostic; failing to write it must not fail what was being logged.
        qWarning("thlog.txt not written: %s", e.what());
    }
}

void TDefaults::Audit(const QString &text, const QString &bankName, int examNo)
{
    // Nothing is recorded unless auditing is switched on and a hook is set. The user named is the
    // one last given to SetCurrentUser.
    if (AuditEnabled && AuditHook)
        AuditHook(text, fCurrentUserName, bankName, examNo);
}

// ---------------------------------------------------------------------------------------------------------------

namespace
{
// Not owned: whoever sets a replacement keeps it alive while it is in use and deletes it
// afterwards.
TDefaults *gReplacement = nullptr;
}

TDefaults &TDefaultsHandle::Get() const
{
    if (gReplacement)
        return *gReplacement;
    // Built at the first call that finds no replacement, not at program start. If a replacement is
    // set before that, the real object is not created until it is needed.
    static TDefaults instance;
    return instance;
}

// Returns the earlier replacement, or null for none, so that the caller can put it back and nested
// replacements undo in turn. The pointer has no lock, so the swap must not happen while another
// thread uses Defaults.
TDefaults *TDefaultsHandle::Replace(TDefaults *replacement)
{
    TDefaults *previous = gReplacement;
    gReplacement = replacement;
    return previous;
}

TDefaultsHandle Defaults;
