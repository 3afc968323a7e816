#pragma once
// The one object that holds every setting of the program: vocabulary labels, interface options, list columns,
// question statuses, statistics bands, print styles, saved searches and who is logged on. Its values live in
// table userconfig under six roots (scopes), each held by its own TDatabaseIniFile; a scope is re-read only
// when its root changes or a refresh is asked for, and saving writes only the keys that changed.
#include "data/DatabaseIniFile.h"
#include "data/Format.h"
#include "data/ListColumns.h"
#include "data/SettingEntries.h"
#include "data/ShowType.h"
#include "data/SortableList.h"
#include "util/StringList.h"
#include "util/TLHVDefs.h"
#include "util/TypedStringList.h"

#include <QString>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

enum TDatabaseType : int { dtParadox, dtMSDE, dtNone };
enum TLanguage : int { lnEnglish, lnGerman, lnSpanish, lnFrench, lnItalian, lnPortuguese };
enum TTextStyle : int { tsPlain, tsRTF, tsHTML };
enum TImportMethod : int { imQuillmar, imWord, imQTI, imExcel };
enum TOverviewCellValue : int { ocvFacility, ocvPassMark, ocvEbel, ocvCCT, ocvDiscrimination };
enum TWindowState : int { wsNormal, wsMinimized, wsMaximized };
enum TSearchStyle : int { ssNone, ssFull, ssNumber, ssCategory, ssKeyword, ssNew };
// How a bank's questions are named in the program's texts: questions, or (a bank of stations) with the station
// label. The style classes above this layer say which a style's bank is.
enum class TQuestionNaming { Questions, Stations };

// Logon/Enforce holds one of these; anything but the off code means log-on is required.
constexpr int LogonEnforceOnCode = 738;
constexpr int LogonEnforceOffCode = 592;

// One user-defined question flag.
class TFlagType
{
public:
    TFlagType(const QString &description = QString(), bool visible = true)
        : fDescription(description), fVisible(visible)
    {
    }
    QString fDescription;
    bool fVisible = true;
    const QString &Description() const { return fDescription; }
    bool Visible() const { return fVisible; }
};

// One named band of a statistic: a value v is in the band when Lower < v <= Upper.
struct TFacilityRange {
    QString Description;
    float Lower = 0;
    float Upper = 0;
    int Colour = 1; // index 0-55 into the bank overview's palette
};

// Bands sorted by their upper bound; owns its bands.
class TStatsList : public TSortableList
{
public:
    ~TStatsList() override { Clear(); }
    int Compare(const void *item1, const void *item2) const override;
    TFacilityRange *Items(int index) const { return static_cast<TFacilityRange *>(TSortableList::Items(index)); }
    void Add(std::unique_ptr<TFacilityRange> range) { TSortableList::Add(range.release()); }
    void Clear();
};

// One user-defined question status.
struct TStatusType {
    int sNumber = 0;
    QString sName;
};

// One condition of a full search.
struct TSearchType {
    QString sField;
    QString sCompare;
    QString sStart;
    QString sEnd;
    QString sJoin;
};

class TDefaults
{
public:
    TDefaults();
    TDefaults(const TDefaults &) = delete;
    TDefaults &operator=(const TDefaults &) = delete;
    ~TDefaults();

    // --- orchestration ---
    void LoadSettings(bool refresh);
    void SaveSettings();
    void InitMachineSettings();
    void LoadMachineSettings(bool refresh);
    void LoadUserSettings(bool refresh);
    void LoadUserBankSettings(bool refresh);
    void LoadGlobalSettings(bool refresh);
    void LoadBankSettings(bool refresh);
    void LoadFormatStyles(bool refresh);
    void SaveMachineSettings();
    void SaveUserSettings();
    void SaveUserBankSettings();
    void SaveGlobalSettings();
    void SaveBankSettings();
    void SaveFormatStyles();
    void LoadSelectionSettings(TDatabaseIniFile *iniFile);
    void SaveSelectionSettings(TDatabaseIniFile *iniFile);
    void SetColumns(TDatabaseIniFile *iniFile);

    // Opening a bank: on another file name than LastBank, switches the bank and user-bank scopes and picks the
    // question label as the bank's questions are named (by its default question style). Nothing happens for the
    // bank already open.
    void SetBank(const QString &fileName, TQuestionNaming naming);
    // Records the file name as LastBank and saves the machine scope.
    void SetBank(const QString &fileName);

    // The Qt connection the settings are read from (the main connection unless set otherwise).
    const QString &ConnectionName() const { return fConnectionName; }
    void SetConnectionName(const QString &name) { fConnectionName = name; }
    bool Connected = false;

    // The logged-on user as far as settings need it; the user model fills this at log-on.
    void SetCurrentUser(const QString &userName, bool administrator);
    const QString &CurrentUserName() const { return fCurrentUserName; }
    bool IsAdministrator() const { return fAdministrator; }

    // --- helpers ---
    void GetFont(TFont &font, TDatabaseIniFile *iniFile, const TFont &defaultFont, const QString &settingName);
    void SetFont(TDatabaseIniFile *iniFile, const QString &settingName, const TFont &font);
    QString GetCellValueName(TOverviewCellValue value) const;
    QString GetColumnSelectorCaption(int kind) const;
    QString GetFormat(const QString &bankFileName) const;
    void AddToLog(const QString &text);
    // Writes one audit line for the logged-on user through AuditHook when auditing is on (AuditEnabled).
    void Audit(const QString &text, const QString &bankName, int examNo);

    void AddQuestionStatus(const QString &name);
    // What every status list offers: the stored statuses in order, or the letters "A" to "Z" while none is
    // stored.
    QStringList StatusNames() const;
    // The 26 statuses "A" to "Z" that stand in while no status is stored.
    static QStringList LetterStatuses();
    int NextStatusNo() const;
    int GetUserStatusNo(const QString &text) const;
    QString GetUserStatusText(int number) const;

    void GetSearch(const QString &bankFileName, const QString &presetName);
    void SetSearch(const QString &bankFileName, const QString &presetName);
    void DeleteSearch(const QString &bankFileName, const QString &presetName);
    int GetSearchPresets(const QString &bankFileName, TStringList &list) const;

    // --- computed ---
    QString CurrentBankName() const { return LastBank.isEmpty() ? QStringLiteral("Labels") : LastBank; }
    QString CourseObjectiveLabel() const { return CourseLabel + QLatin1Char(' ') + ObjectiveLabel; }
    bool DeletedVisible() const { return fDeletedVisible && fAdministrator; }
    void SetDeletedVisible(bool value);
    int FacilityDescCount() const { return fFacilityDesc.Count(); }
    int DiscrimDescCount() const { return fDiscrimDesc.Count(); }
    TFacilityRange *FacilityDesc(int index) const { return fFacilityDesc.Items(index); }
    TFacilityRange *DiscrimDesc(int index) const { return fDiscrimDesc.Items(index); }
    TFacilityRange *GetFacilityDesc(int index) const { return FacilityDesc(index); }
    const TStatsList &FacilityDescList() const { return fFacilityDesc; }
    const TStatsList &DiscrimDescList() const { return fDiscrimDesc; }
    TStatsList &FacilityDescList() { return fFacilityDesc; }
    TStatsList &DiscrimDescList() { return fDiscrimDesc; }
    bool ShowQuestionStatus() const { return ColumnStatus()->sVisible; }
    bool ShowTestQns() const { return ColumnTestQn()->sVisible; }
    bool MultipleObjectives() const { return ObjectivesTable; }
    TDatabaseType DatabaseType();
    QString TempFilesDir() const;
    void SetTempFilesDir(const QString &folder) { fTempFilesDir = folder; }
    QString HelpFile() const;
    QString UserGuide() const;
    QString VersionNo() const;
    const QString &ImportFolder() const { return fImportFolder; }
    void SetImportFolder(const QString &folder);
    const QString &ExportFolder() const { return fExportFolder; }
    void SetExportFolder(const QString &folder);
    // The product folder in the user's documents, with its trailing separator.
    QString DocumentsFolder() const;
    const QString &DatabaseName() const { return Connection; }

    // The settings objects of the scopes.
    TDatabaseIniFile &MachineSettings() { return *fMachineSettings; }
    TDatabaseIniFile &GlobalSettings() { return *fGlobalSettings; }
    TDatabaseIniFile &FormatSettings() { return *fFormatSettings; }
    TDatabaseIniFile &BankSettings() { return *fBankSettings; }
    TDatabaseIniFile &UserSettings() { return *fUserSettings; }
    TDatabaseIniFile &UserBankSettings() { return *fUserBankSettings; }

    // --- hooks within this layer; the layers above are reached through data/ProgramServices.h ---
    // The display name of a bank from its file name; empty when it cannot be found.
    std::function<QString(const QString &)> BankNameHook;
    // Writes one audit line: text, user name, bank name, examination number.
    std::function<void(const QString &, const QString &, const QString &, int)> AuditHook;

    // The values below are what the object holds before its first load. What a missing stored key reads as,
    // and where each stored one is kept, is in data/SettingEntries.cpp.

    // --- identity and machine ---
    QString AppName;
    QString ComputerName;
    QString WindowsName;

    // --- vocabulary (bank scope unless noted) ---
    QString BankLabel, ExamLabel, ManifestLabel; // global scope
    QString StationLabel, QuestLabel, CategoryLabel, ItemLabel, OptionLabel, TestQnLabel, OmitLabel;
    QString QuestionLabel; // not stored: StationLabel or QuestLabel by the open bank's style
    QString CorrectLabel, SynopsisLabel, CrossRefLabel, PersonnelLabel, EquipmentLabel, PassMarkLabel;
    QString CCTScoreLabel, PosFeedbackLabel, NegFeedbacklabel, StatsSubjectLabel, StatsFilterLabel;
    bool ShowStatsSubject = false, ShowStatsFilter = false, ObjectivesTable = false;
    QString DomainLabel, CourseLabel, SkillLabel, SubjectLabel, ObjectiveLabel;
    int ObjectiveLevels = 0;
    TStringListOf<TFlagType> Flags;
    QString WriterCodeLabel, AccessNoLabel, Stage2RefLabel, ProofReadingQALabel, SyllabusQALabel, StructuralQALabel;
    bool ShowWriterCode = false, ShowAccessNo = false, ShowStage2Ref = false, ShowProofReadingQA = false;
    bool ShowSyllabusQA = false, ShowStructuralQA = false;

    // --- machine scope ---
    bool ShowSidebar = false, ShowToolbar = false, ShowButtonText = false;
    QString DateFormat;
    int MainTop = 0, MainLeft = 0, MainHeight = 0, MainWidth = 0, FeedbackHeight = 0;
    TWindowState MainWindowState = wsNormal;
    bool ForceLogon = false;
    QString LastUser;
    QString LastBank;
    bool UseWord = false;
    bool CanUseWord = false;
    int UserLevel = 0;
    QString DataDir, IniFilesDir;
    QString Connection; // the connection string of the data link

    // --- global scope ---
    bool BackupCompression = false, BackupInit = false;
    // The most connections a user's read of a long list opens beside the user's own, on each server: an
    // administrator lowers it where the server's sessions are few for the users who share it.
    int ReadingConnections = 7;
    // How long a lock outlives the last sign of life of the program that holds it, in seconds; the program
    // renews it several times within that while it runs.
    int LockLeaseSeconds = 300;
    int Languages = 0, Language = 0;
    TLanguage ExportLanguage = lnEnglish;
    TTextStyle ExportTextStyle = tsPlain;
    int ExportImageStyle = 0;
    TImportMethod ImportMethod = imQuillmar;
    bool CopyFeedback = false, AngoffMean = false;
    TFont Font, QuestionFont, ItemFont;
    TRect PageMargin;
    bool LockQuestions = false, ChangeStatus = false;
    QString LockStatus, UnlockStatus, TestQnStatus;
    bool CategorySort = false, QuestionTitle = false, QuestionValidate = false, ShowFeedback = false;
    bool ShowItemKeywords = false, DropDownLists = false, ShowOmit = false, ShowManifests = false;
    bool QuestionTitleFromQuestionText() const { return QuestionTitle; }
    bool SkipNullStats = false, IgnoreEmptyText = false, AuditEnabled = false, ShowBankNo = false;
    int CompressAction = 0, CompressSize = 0;       // large rich-text policy: mode and threshold in KB
    int QTIImportOptions = 0, QTIExportOptions = 0; // bit masks of the QTI option values
    int StatusCount = 0;
    TStringListOf<TStatusType> QuestionStatus;
    bool CheckStatus = false;
    QString LiveStatus;
    double LiveFacilityLow = NAN, LiveFacilityHigh = NAN, LiveBiserial = NAN;
    QString ReviewStatus, NewQuestionStatus;

    // --- bank scope: preview, export and question list ---
    bool PreviewText = false, PreviewCorrect = false, PreviewCorrectLeft = false, PreviewCategory = false;
    bool PreviewStats = false, PreviewFacility = false, PreviewFacilityDesc = false, PreviewPoint = false;
    bool PreviewPointDesc = false, PreviewLinkedQns = false, PreviewComment = false;
    int PreviewExams = 0, PreviewTopMargin = 0, PreviewSpaces = 0, PreviewQnItemSpaces = 0, PreviewOptionSpaces = 0;
    QString SubTestField;
    int SubTestLevel = 0;
    QString FeedbackField;
    TTextStyle FeedbackTextStyle = tsPlain;
    bool ShowSubTests = false;
    bool ShowQuestionUsed = false, ShowCrossRef = false, ShowQuestionStyle = false, ShowBiserial = false;

    // --- print styles ---
    TStringListOf<TFormat> FormatStyles;

    // --- current search ---
    TSearchStyle SearchStyle = ssNone;
    QString SearchData;
    std::vector<TSearchType> FullSearch;

    // --- selection settings (bank scope, section "Selection"): defaults of the columns ---
    bool SelectionNumber = false, SelectionTitle = false, SelectionBankName = false, SelectionCourse = false;
    bool SelectionSkill = false, SelectionSubject = false, SelectionObjective = false, SelectionFeedback = false;
    bool SelectionTimesUsed = false, SelectionLastUsed = false, SelectionLastFacility = false;
    bool SelectionLastDiscrimination = false, SelectionMeanFacility = false, SelectionMeanBiserial = false;
    bool SelectionMeanDiscrimination = false, SelectionStatus = false, SelectionItemCount = false;
    bool SelectionSelectedCount = false, SelectionAvailableCount = false;
    int SelectionNumberWidth = 0, SelectionTitleWidth = 0, SelectionBankNameWidth = 0, SelectionCourseWidth = 0;
    int SelectionSkillWidth = 0, SelectionSubjectWidth = 0, SelectionObjectiveWidth = 0, SelectionFeedbackWidth = 0;
    int SelectionTimesUsedWidth = 0, SelectionLastUsedWidth = 0, SelectionLastFacilityWidth = 0;
    int SelectionLastDiscriminationWidth = 0, SelectionMeanFacilityWidth = 0, SelectionMeanBiserialWidth = 0;
    int SelectionMeanDiscriminationWidth = 0, SelectionStatusWidth = 0, SelectionItemCountWidth = 0;
    int SelectionSelectedCountWidth = 0, SelectionAvailableCountWidth = 0;
    QString SelectionCategory, SelectionCategoryWidth;
    int CategoryLevels = 0;

    // --- list columns: one setting per row of the column table (data/ListColumnTable.h), made, loaded and saved
    // from its rows; a family's members one per number ---
    TShowType *Column(const TListColumn &row, int n = 0) const { return fColumns.Of(row, n); }
    // By field name, a family's member by its prefix and number; null for a name no row knows.
    TShowType *Column(const QString &fieldName) const { return fColumns.Of(fieldName); }
    TColumnSettings::TMembers &ColumnMembers(const TListColumn &row) { return fColumns.Members(row); }
    const TColumnSettings::TMembers &ColumnMembers(const TListColumn &row) const { return fColumns.Members(row); }
    // The columns by the names the rest of the program knows them by.
    TShowType *ColumnNumber() const { return Named("number"); }
    TShowType *ColumnTitle() const { return Named("title"); }
    TShowType *ColumnStatus() const { return Named("userst"); }
    TShowType *ColumnCrossRef() const { return Named("crossref"); }
    TShowType *ColumnStyle() const { return Named("style"); }
    TShowType *ColumnCourse() const { return Named("course"); }
    TShowType *ColumnSkill() const { return Named("skill"); }
    TShowType *ColumnSubject() const { return Named("subject_memo"); }
    TShowType *ColumnObjective() const { return Named("objective"); }
    TShowType *ColumnFeedback() const { return Named("feedback"); }
    TShowType *ColumnSynopsis() const { return Named("synopsis"); }
    TShowType *ColumnWriterCode() const { return Named("writercode"); }
    TShowType *ColumnAccessNo() const { return Named("accessno"); }
    TShowType *ColumnStage2Ref() const { return Named("stage2ref"); }
    TShowType *ColumnProofReadingQA() const { return Named("proofreadingqa"); }
    TShowType *ColumnSyllabusQA() const { return Named("syllabusqa"); }
    TShowType *ColumnStructuralQA() const { return Named("structuralqa"); }
    TShowType *ColumnTimesUsed() const { return Named("timesused"); }
    TShowType *ColumnLastUsed() const { return Named("lastused"); }
    TShowType *ColumnFacility() const { return Named("facility"); }
    TShowType *ColumnBiserial() const { return Named("biserial"); }
    TShowType *ColumnDiscrimination() const { return Named("discrimination"); }
    TShowType *ColumnMeanFacility() const { return Named("meanfacility"); }
    TShowType *ColumnMeanBiserial() const { return Named("meanbiserial"); }
    TShowType *ColumnMeanDiscrimination() const { return Named("meandiscrimination"); }
    TShowType *ColumnItemCount() const { return Named("itemcount"); }
    TShowType *ColumnSelectedItems() const { return Named("selecteditems"); }
    TShowType *ColumnAvailableItems() const { return Named("availableitems"); }
    TShowType *ColumnTestQn() const { return Named("testqn"); }
    TShowType *ColumnBankNo() const { return Named("bankno"); }
    TShowType *ColumnBankName() const { return Named("bankname"); }
    TColumnSettings::TMembers &ColumnFlags() { return NamedMembers("flag"); }
    const TColumnSettings::TMembers &ColumnFlags() const { return NamedMembers("flag"); }
    TColumnSettings::TMembers &ColumnCategories() { return NamedMembers("category"); }
    const TColumnSettings::TMembers &ColumnCategories() const { return NamedMembers("category"); }
    // The columns that are no family, in the column table's order.
    std::vector<TShowType *> StandardColumns() const;

    // --- user scope ---
    QString SortBanks, SortExams;
    bool AskBeforeClose = false, LockExportQuestions = false;
    QString FindText, ReplaceText;
    int FindReplaceOptions = 0; // bit n for option n, 1 to 24

    // --- user-bank scope ---
    bool OverviewDisplaySelected = false, OverviewFiltered = false, OverviewObjectives = false;
    bool OverviewCategories = false;
    TOverviewCellValue OverviewCellValue = ocvFacility;
    bool TemplateDisplaySelected = false, TemplateFiltered = false, TemplateGrouping = false;
    bool TemplateObjectives = false, TemplateRecursiveGroups = false;
    int TemplateRandomQuestions = 0;
    // The category the category pane showed last in the bank; the pane opens on it at the next start.
    int LastCategory = 0;
    // The categories the pane showed opened out in the bank, their numbers joined by commas; they are opened out
    // again at the next start.
    QString ExpandedCategories;

    TStringList LogFile;
    const TFont &DefaultFont() const { return fDefaultFont; }

private:
    // The stored settings' rows name the private fields they hold.
    friend const std::vector<TSettingEntry> &AllSettingEntries();

    void ApplyVocabularyDefaults();
    void LoadStatuses(TDatabaseIniFile &ini);
    void SaveStatuses(TDatabaseIniFile &ini);
    void LoadBands(TDatabaseIniFile &ini);
    std::unique_ptr<TDatabaseIniFile> TemporarySettings(const QString &root, const QString &sectionFilter) const;
    static QString SearchSection(const QString &presetName);
    QString CheckedFolder(const QString &stored) const;
    // The setting of the column whose row has that field, or a family's members; the names are the table's.
    TShowType *Named(const char *field) const { return fColumns.Of(*ListColumnNamed(QLatin1String(field))); }
    TColumnSettings::TMembers &NamedMembers(const char *field)
    {
        return fColumns.Members(*ListColumnNamed(QLatin1String(field)));
    }
    const TColumnSettings::TMembers &NamedMembers(const char *field) const
    {
        return fColumns.Members(*ListColumnNamed(QLatin1String(field)));
    }

    std::unique_ptr<TDatabaseIniFile> fBankSettings, fGlobalSettings, fMachineSettings, fFormatSettings, fUserSettings,
        fUserBankSettings;
    QString fConnectionName;
    QString fCurrentUserName;
    bool fAdministrator = false;
    bool fDeletedVisible = false;
    bool fAutoAddStatus = false;
    TDatabaseType fDatabaseType = dtNone;
    QString fImportFolder, fExportFolder;
    QString fTempFilesDir;
    TFont fDefaultFont;
    TStatsList fFacilityDesc, fDiscrimDesc;
    TColumnSettings fColumns;
};

// The program's one settings object, created on first use. Tests may put their own in its place.
class TDefaultsHandle
{
public:
    TDefaults *operator->() const { return &Get(); }
    TDefaults &operator*() const { return Get(); }
    TDefaults &Get() const;
    // Makes another object the global one (nullptr returns to the program's own); gives the previous one.
    TDefaults *Replace(TDefaults *replacement);
};
extern TDefaultsHandle Defaults;
