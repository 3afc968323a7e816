#include "data/Defaults.h"
#include "data/ProgramServices.h"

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

const QString kLabels = QStringLiteral("Labels");

QString WithSeparator(QString folder)
{
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString OperatingSystemUser()
{
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

template <typename E> E ReadEnum(TDatabaseIniFile &ini, const QString &s, const QString &k, E current, int last)
{
    const int value = ini.ReadInteger(s, k, current);
    return value >= 0 && value <= last ? static_cast<E>(value) : current;
}

// Keeps the held value when the stored one is empty after loading.
void FallBack(QString &label, const char *fallBack)
{
    if (label.isEmpty())
        label = QString::fromUtf8(fallBack);
}

struct TLabelKey {
    QString TDefaults::*field;
    const char *key;
    const char *initial;
    bool held; // the key default is the value held at that moment
    const char *fallBack;
};

// The bank labels in their stored order (Station .. StructuralQA).
const TLabelKey kBankLabels[] = {
    {&TDefaults::StationLabel, "Station", "Station", true, "Station"},
    {&TDefaults::QuestLabel, "Question", "Question", true, "Question"},
    {&TDefaults::CategoryLabel, "Category", "Category", true, "Category"},
    {&TDefaults::ItemLabel, "Item", "Item", true, "Item"},
    {&TDefaults::OptionLabel, "Option", "Option", true, "Option"},
    {&TDefaults::TestQnLabel, "Test Question", "Marker", true, "Test Question"},
    {&TDefaults::OmitLabel, "Omit", "Omit", true, "Omit"},
    {&TDefaults::DomainLabel, "Domain", "Domain", false, "Domain"},
    {&TDefaults::CourseLabel, "Course", "Course", false, "Course"},
    {&TDefaults::SkillLabel, "Skill", "Skill", false, "Skill"},
    {&TDefaults::SubjectLabel, "Subject", "Subject", false, "Subject"},
    {&TDefaults::ObjectiveLabel, "Objective", "Objective", false, "Objective"},
    {&TDefaults::CorrectLabel, "Correct", "Correct Response", true, "Correct Response"},
    {&TDefaults::SynopsisLabel, "Synopsis", "Synopsis", false, "Synopsis"},
    {&TDefaults::CrossRefLabel, "CrossRef", "Cross Reference", false, "Cross Reference"},
    {&TDefaults::PersonnelLabel, "Personnel", "Personnel", false, "Personnel"},
    {&TDefaults::EquipmentLabel, "Equipment", "Equipment", false, "Equipment"},
    {&TDefaults::PassMarkLabel, "Pass Mark", "Pass Mark", false, "Pass Mark"},
    {&TDefaults::CCTScoreLabel, "CCT Score", "CCT Score", false, "CCT Score"},
    {&TDefaults::PosFeedbackLabel, "Positive Feedback", "Positive Feedback", false, "Positive Feedback"},
    {&TDefaults::NegFeedbacklabel, "Negative Feedback", "Negative Feedback", false, "Negative Feedback"},
    {&TDefaults::StatsSubjectLabel, "Statistics Subject", "Subject", false, "Subject"},
    {&TDefaults::StatsFilterLabel, "Statistics Filter", "Filter", false, "Filter"},
    {&TDefaults::WriterCodeLabel, "WriterCode", "Writer Code", false, "Writer Code"},
    {&TDefaults::AccessNoLabel, "AccessNo", "Access Number", false, "Access Number"},
    {&TDefaults::Stage2RefLabel, "Stage2Ref", "Stage 2 Reference", false, "Stage 2 Reference"},
    {&TDefaults::ProofReadingQALabel, "ProofReadingQA", "Proof Reading Quality Assurance", false,
     "Proof Reading Quality Assurance"},
    {&TDefaults::SyllabusQALabel, "SyllabusQA", "Syllabus/Objective Quality Assurance", false,
     "Syllabus/Objective Quality Assurance"},
    {&TDefaults::StructuralQALabel, "StructuralQA", "Legal/Structural Quality Assurance", false,
     "Legal/Structural Quality Assurance"},
};

struct TBoolKey {
    bool TDefaults::*field;
    const char *key;
};

const TBoolKey kQAShowKeys[] = {
    {&TDefaults::ShowWriterCode, "ShowWriterCode"}, {&TDefaults::ShowAccessNo, "ShowAccessNo"},
    {&TDefaults::ShowStage2Ref, "ShowStage2Ref"},   {&TDefaults::ShowProofReadingQA, "ShowProofReadingQA"},
    {&TDefaults::ShowSyllabusQA, "ShowSyllabusQA"}, {&TDefaults::ShowStructuralQA, "ShowStructuralQA"},
};

struct TPreviewBool {
    bool TDefaults::*field;
    const char *key;
    bool defaultValue;
};
struct TPreviewInt {
    int TDefaults::*field;
    const char *key;
};

const TPreviewBool kPreviewBools[] = {
    {&TDefaults::PreviewText, "Text", true},
    {&TDefaults::PreviewCorrect, "Correct", false},
    {&TDefaults::PreviewCorrectLeft, "Correct Pos", false},
    {&TDefaults::PreviewCategory, "Category", false},
    {&TDefaults::PreviewStats, "Stats", false},
    {&TDefaults::PreviewFacility, "Facility", false},
    {&TDefaults::PreviewFacilityDesc, "Facility Desc", false},
    {&TDefaults::PreviewPoint, "Point", false},
    {&TDefaults::PreviewPointDesc, "Point Desc", false},
    {&TDefaults::PreviewLinkedQns, "Linked Questions", false},
};
const TPreviewInt kPreviewInts[] = {
    {&TDefaults::PreviewExams, "Exams"},
    {&TDefaults::PreviewTopMargin, "Top Margin"},
    {&TDefaults::PreviewSpaces, "Spaces"},
    {&TDefaults::PreviewQnItemSpaces, "Item Spaces"},
    {&TDefaults::PreviewOptionSpaces, "Option Spaces"},
};

struct TSelectionKey {
    bool TDefaults::*flag;
    const char *flagKey;
    bool flagDefault;
    int TDefaults::*width;
    const char *widthKey;
    int widthDefault;
};

// In the stored order; Category and Category Width sit after Feedback in each group.
const TSelectionKey kSelection[] = {
    {&TDefaults::SelectionNumber, "Number", true, &TDefaults::SelectionNumberWidth, "Number Width", 100},
    {&TDefaults::SelectionTitle, "Title", true, &TDefaults::SelectionTitleWidth, "Title Width", 500},
    {&TDefaults::SelectionBankName, "Bank Name", false, &TDefaults::SelectionBankNameWidth, "Bank Name Width", 100},
    {&TDefaults::SelectionCourse, "Course", false, &TDefaults::SelectionCourseWidth, "Course Width", 100},
    {&TDefaults::SelectionSkill, "Skill", false, &TDefaults::SelectionSkillWidth, "Skill Width", 100},
    {&TDefaults::SelectionSubject, "Subject", false, &TDefaults::SelectionSubjectWidth, "Subject Width", 200},
    {&TDefaults::SelectionObjective, "Objective", false, &TDefaults::SelectionObjectiveWidth, "Objective Width", 200},
    {&TDefaults::SelectionFeedback, "Feedback", false, &TDefaults::SelectionFeedbackWidth, "Feedback Width", 200},
    {&TDefaults::SelectionTimesUsed, "Times Used", false, &TDefaults::SelectionTimesUsedWidth, "Times Used Width", 100},
    {&TDefaults::SelectionLastUsed, "Last Used", false, &TDefaults::SelectionLastUsedWidth, "Last Used Width", 100},
    {&TDefaults::SelectionLastFacility, "Last Facility", false, &TDefaults::SelectionLastFacilityWidth,
     "Last Facility Width", 100},
    {&TDefaults::SelectionLastDiscrimination, "Last Discrimination", false,
     &TDefaults::SelectionLastDiscriminationWidth, "Last Discrimination Width", 100},
    {&TDefaults::SelectionMeanFacility, "Mean Facility", false, &TDefaults::SelectionMeanFacilityWidth,
     "Mean Facility Width", 100},
    {&TDefaults::SelectionMeanBiserial, "Mean Biserial", false, &TDefaults::SelectionMeanBiserialWidth,
     "Mean Biserial Width", 100},
    {&TDefaults::SelectionMeanDiscrimination, "Mean Discrimination", false,
     &TDefaults::SelectionMeanDiscriminationWidth, "Mean Discrimination Width", 100},
    {&TDefaults::SelectionStatus, "Status", false, &TDefaults::SelectionStatusWidth, "Status Width", 100},
    {&TDefaults::SelectionItemCount, "Item Count", false, &TDefaults::SelectionItemCountWidth, "Item Count Width", 100},
    {&TDefaults::SelectionSelectedCount, "Selected Count", false, &TDefaults::SelectionSelectedCountWidth,
     "Selected Count Width", 100},
    {&TDefaults::SelectionAvailableCount, "Available Count", false, &TDefaults::SelectionAvailableCountWidth,
     "Available Count Width", 100},
};
constexpr int kSelectionCategoryAfter = 7; // index of Feedback

QString Q(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

int TStatsList::Compare(const void *item1, const void *item2) const
{
    const float a = static_cast<const TFacilityRange *>(item1)->Upper;
    const float b = static_cast<const TFacilityRange *>(item2)->Upper;
    return a < b ? -1 : (a > b ? 1 : 0);
}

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
    ColumnNumber = std::make_unique<TShowType>(QStringLiteral("number"), ctInteger);
    ColumnTitle = std::make_unique<TShowType>(QStringLiteral("title"), ctString);
    ColumnStatus = std::make_unique<TShowType>(QStringLiteral("userst"), ctString);
    ColumnCrossRef = std::make_unique<TShowType>(QStringLiteral("crossref"), ctString);
    ColumnStyle = std::make_unique<TShowType>(QStringLiteral("style"), ctString);
    ColumnCourse = std::make_unique<TShowType>(QStringLiteral("course"), ctString);
    ColumnSkill = std::make_unique<TShowType>(QStringLiteral("skill"), ctString);
    ColumnSubject = std::make_unique<TShowType>(QStringLiteral("subject_memo"), ctString);
    ColumnObjective = std::make_unique<TShowType>(QStringLiteral("objective"), ctString);
    ColumnFeedback = std::make_unique<TShowType>(QStringLiteral("feedback"), ctString);
    ColumnSynopsis = std::make_unique<TShowType>(QStringLiteral("synopsis"), ctString);
    ColumnWriterCode = std::make_unique<TShowType>(QStringLiteral("writercode"), ctString);
    ColumnAccessNo = std::make_unique<TShowType>(QStringLiteral("accessno"), ctString);
    ColumnStage2Ref = std::make_unique<TShowType>(QStringLiteral("stage2ref"), ctString);
    ColumnProofReadingQA = std::make_unique<TShowType>(QStringLiteral("proofreadingqa"), ctString);
    ColumnSyllabusQA = std::make_unique<TShowType>(QStringLiteral("syllabusqa"), ctString);
    ColumnStructuralQA = std::make_unique<TShowType>(QStringLiteral("structuralqa"), ctString);
    ColumnTimesUsed = std::make_unique<TShowType>(QStringLiteral("timesused"), ctInteger);
    ColumnLastUsed = std::make_unique<TShowType>(QStringLiteral("lastused"), ctDate);
    ColumnFacility = std::make_unique<TShowType>(QStringLiteral("facility"), ctReal);
    ColumnBiserial = std::make_unique<TShowType>(QStringLiteral("biserial"), ctReal);
    ColumnDiscrimination = std::make_unique<TShowType>(QStringLiteral("discrimination"), ctReal);
    ColumnMeanFacility = std::make_unique<TShowType>(QStringLiteral("meanfacility"), ctReal);
    ColumnMeanBiserial = std::make_unique<TShowType>(QStringLiteral("meanbiserial"), ctReal);
    ColumnMeanDiscrimination = std::make_unique<TShowType>(QStringLiteral("meandiscrimination"), ctReal);
    ColumnItemCount = std::make_unique<TShowType>(QStringLiteral("itemcount"), ctInteger);
    ColumnSelectedItems = std::make_unique<TShowType>(QStringLiteral("selecteditems"), ctInteger);
    ColumnAvailableItems = std::make_unique<TShowType>(QStringLiteral("availableitems"), ctInteger);
    ColumnTestQn = std::make_unique<TShowType>(QStringLiteral("testqn"), ctBoolean);
    ColumnBankNo = std::make_unique<TShowType>(QStringLiteral("bankno"), ctInteger);
    ColumnBankName = std::make_unique<TShowType>(QStringLiteral("bankname"), ctString);
    for (TShowType *c : {ColumnItemCount.get(), ColumnSelectedItems.get(), ColumnAvailableItems.get()})
        c->sCalledFrom = CalledFromBit(cfPreview);
    for (TShowType *c : {ColumnTestQn.get(), ColumnBankNo.get(), ColumnBankName.get()})
        c->sCalledFrom = CalledFromBit(cfExamQnChild);

    fDefaultFont = TFont(QStringLiteral("Arial"), 12);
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

std::vector<TShowType *> TDefaults::StandardColumns() const
{
    return {ColumnNumber.get(),
            ColumnTitle.get(),
            ColumnStatus.get(),
            ColumnCrossRef.get(),
            ColumnStyle.get(),
            ColumnCourse.get(),
            ColumnSkill.get(),
            ColumnSubject.get(),
            ColumnObjective.get(),
            ColumnFeedback.get(),
            ColumnSynopsis.get(),
            ColumnWriterCode.get(),
            ColumnAccessNo.get(),
            ColumnStage2Ref.get(),
            ColumnProofReadingQA.get(),
            ColumnSyllabusQA.get(),
            ColumnStructuralQA.get(),
            ColumnTimesUsed.get(),
            ColumnLastUsed.get(),
            ColumnFacility.get(),
            ColumnBiserial.get(),
            ColumnDiscrimination.get(),
            ColumnMeanFacility.get(),
            ColumnMeanBiserial.get(),
            ColumnMeanDiscrimination.get(),
            ColumnItemCount.get(),
            ColumnSelectedItems.get(),
            ColumnAvailableItems.get(),
            ColumnTestQn.get(),
            ColumnBankNo.get(),
            ColumnBankName.get()};
}

void TDefaults::SetCurrentUser(const QString &userName, bool administrator)
{
    fCurrentUserName = userName;
    fAdministrator = administrator;
}

void TDefaults::SetDeletedVisible(bool value)
{
    if (fAdministrator)
        fDeletedVisible = value;
}

TDatabaseType TDefaults::DatabaseType()
{
    fDatabaseType = dtMSDE;
    return fDatabaseType;
}

QString TDefaults::DocumentsFolder() const
{
    return GetMyDocumentsFolder(true);
}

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
    if (!fTempFilesDir.isEmpty())
        return WithSeparator(fTempFilesDir);
    // Per user, so that no other account can read or plant the log.
    return WithSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)) + AppName +
           QLatin1Char('/');
}

QString TDefaults::HelpFile() const
{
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
    DateFormat = QStringLiteral("dd") + separator + QStringLiteral("mm") + separator + QStringLiteral("yyyy");
    ComputerName = QSysInfo::machineHostName().left(15);
    WindowsName = OperatingSystemUser().left(80);
}

void TDefaults::LoadSettings(bool refresh)
{
    InitMachineSettings();
    DatabaseType();
    DataDir = GetAppDataFolder(true);
    IniFilesDir = DataDir;
    if (!Connected)
        return;
    for (TDatabaseIniFile *ini : {fMachineSettings.get(), fGlobalSettings.get(), fFormatSettings.get(),
                                  fBankSettings.get(), fUserSettings.get(), fUserBankSettings.get()})
        ini->SetConnection(fConnectionName);
    LoadMachineSettings(refresh);
    LoadUserSettings(refresh);
    LoadUserBankSettings(refresh);
    LoadGlobalSettings(refresh);
    LoadBankSettings(refresh);
    LoadFormatStyles(refresh);
}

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
    if (!ini.ChangeRoot(WindowsName, refresh))
        return;
    ShowSidebar = ShowToolbar = ShowButtonText = true;
    const QString form = QStringLiteral("Form");
    ShowSidebar = ini.ReadBool(form, QStringLiteral("Sidebar"), true);
    ShowToolbar = ini.ReadBool(form, QStringLiteral("Toolbar"), true);
    ShowButtonText = ini.ReadBool(form, QStringLiteral("ButtonText"), true);
    MainTop = ini.ReadInteger(form, QStringLiteral("Top"), MainTop);
    MainLeft = ini.ReadInteger(form, QStringLiteral("Left"), MainLeft);
    MainHeight = ini.ReadInteger(form, QStringLiteral("Height"), MainHeight);
    MainWidth = ini.ReadInteger(form, QStringLiteral("Width"), MainWidth);
    MainWindowState = ReadEnum(ini, form, QStringLiteral("WindowState"), wsMaximized, wsMaximized);
    FeedbackHeight = ini.ReadInteger(form, QStringLiteral("Feedback Height"), FeedbackHeight);
    LastUser = ini.ReadString(QStringLiteral("Logon"), QStringLiteral("LastUser"), LastUser);
    LastBank = ini.ReadString(QStringLiteral("Logon"), QStringLiteral("LastBank"), LastBank);
    UseWord = ini.ReadBool(QStringLiteral("Editor"), QStringLiteral("Word"), UseWord);
}

void TDefaults::SaveMachineSettings()
{
    TDatabaseIniFile &ini = *fMachineSettings;
    if (ini.Root() != WindowsName || WindowsName.isEmpty())
        return;
    const QString form = QStringLiteral("Form");
    ini.WriteBool(form, QStringLiteral("Sidebar"), ShowSidebar);
    ini.WriteBool(form, QStringLiteral("Toolbar"), ShowToolbar);
    ini.WriteBool(form, QStringLiteral("ButtonText"), ShowButtonText);
    ini.WriteInteger(form, QStringLiteral("Top"), MainTop);
    ini.WriteInteger(form, QStringLiteral("Left"), MainLeft);
    ini.WriteInteger(form, QStringLiteral("Height"), MainHeight);
    ini.WriteInteger(form, QStringLiteral("Width"), MainWidth);
    ini.WriteInteger(form, QStringLiteral("WindowState"), MainWindowState);
    ini.WriteInteger(form, QStringLiteral("Feedback Height"), FeedbackHeight);
    ini.WriteBool(QStringLiteral("Editor"), QStringLiteral("Word"), UseWord);
    ini.WriteString(QStringLiteral("Logon"), QStringLiteral("LastUser"), LastUser);
    ini.WriteString(QStringLiteral("Logon"), QStringLiteral("LastBank"), LastBank);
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
    if (IFormSettingsStore *forms = ProgramServices().FormSettings)
        forms->Load(ini);
    SortBanks = ini.ReadString(QStringLiteral("Sort"), QStringLiteral("Banks"), QStringLiteral("name ASC"));
    SortExams = ini.ReadString(QStringLiteral("Sort"), QStringLiteral("Exams"), QStringLiteral("examno ASC"));
    AskBeforeClose = ini.ReadBool(QStringLiteral("Display"), QStringLiteral("AskBeforeClose"), false);
    LockExportQuestions = ini.ReadBool(QStringLiteral("Export"), QStringLiteral("LockQuestions"), false);
    FindText = ini.ReadString(QStringLiteral("Find"), QStringLiteral("FindText"), QString());
    ReplaceText = ini.ReadString(QStringLiteral("Find"), QStringLiteral("ReplaceText"), QString());
    FindReplaceOptions = ini.ReadInteger(QStringLiteral("Find"), QStringLiteral("Options"), 0);
}

void TDefaults::SaveUserSettings()
{
    TDatabaseIniFile &ini = *fUserSettings;
    if (LastUser.isEmpty() || ini.Root() != LastUser)
        return;
    if (IFormSettingsStore *forms = ProgramServices().FormSettings)
        forms->Save(ini);
    ini.WriteString(QStringLiteral("Sort"), QStringLiteral("Banks"), SortBanks);
    ini.WriteString(QStringLiteral("Sort"), QStringLiteral("Exams"), SortExams);
    ini.WriteBool(QStringLiteral("Display"), QStringLiteral("AskBeforeClose"), AskBeforeClose);
    ini.WriteBool(QStringLiteral("Export"), QStringLiteral("LockQuestions"), LockExportQuestions);
    ini.WriteString(QStringLiteral("Find"), QStringLiteral("FindText"), FindText);
    ini.WriteString(QStringLiteral("Find"), QStringLiteral("ReplaceText"), ReplaceText);
    ini.WriteInteger(QStringLiteral("Find"), QStringLiteral("Options"), FindReplaceOptions);
    ini.UpdateFile();
}

// --- user-bank scope -------------------------------------------------------------------------------------------

void TDefaults::LoadUserBankSettings(bool refresh)
{
    if (LastUser.isEmpty() || LastBank.isEmpty())
        return;
    TDatabaseIniFile &ini = *fUserBankSettings;
    if (!ini.ChangeRoot(LastUser + LastBank, refresh))
        return;
    const QString s = QStringLiteral("Questions");
    OverviewFiltered = ini.ReadBool(s, QStringLiteral("Overview Filtered"), true);
    OverviewObjectives = ini.ReadBool(s, QStringLiteral("Overview Objectives"), true);
    OverviewCategories = ini.ReadBool(s, QStringLiteral("Overview Categories"), false);
    OverviewCellValue = ReadEnum(ini, s, QStringLiteral("Overview Cell Colour"), ocvFacility, ocvDiscrimination);
    OverviewDisplaySelected = ini.ReadBool(s, QStringLiteral("Overview Display Selected"), false);
    TemplateFiltered = ini.ReadBool(s, QStringLiteral("Template Filtered"), true);
    TemplateGrouping = ini.ReadBool(s, QStringLiteral("Template Grouping"), true);
    TemplateObjectives = ini.ReadBool(s, QStringLiteral("Template Objectives"), true);
    TemplateDisplaySelected = ini.ReadBool(s, QStringLiteral("Template Display Selected"), false);
    TemplateRandomQuestions = ini.ReadInteger(s, QStringLiteral("Template Random Questions"), 100);
    TemplateRecursiveGroups = ini.ReadBool(s, QStringLiteral("Template Recursive Groups"), false);
}

void TDefaults::SaveUserBankSettings()
{
    TDatabaseIniFile &ini = *fUserBankSettings;
    if (LastUser.isEmpty() || LastBank.isEmpty() || ini.Root() != LastUser + LastBank)
        return;
    const QString s = QStringLiteral("Questions");
    ini.WriteBool(s, QStringLiteral("Overview Filtered"), OverviewFiltered);
    ini.WriteBool(s, QStringLiteral("Overview Categories"), OverviewCategories);
    ini.WriteBool(s, QStringLiteral("Overview Objectives"), OverviewObjectives);
    ini.WriteInteger(s, QStringLiteral("Overview Cell Colour"), OverviewCellValue);
    ini.WriteBool(s, QStringLiteral("Overview Display Selected"), OverviewDisplaySelected);
    ini.WriteBool(s, QStringLiteral("Template Filtered"), TemplateFiltered);
    ini.WriteBool(s, QStringLiteral("Template Grouping"), TemplateGrouping);
    ini.WriteBool(s, QStringLiteral("Template Objectives"), TemplateObjectives);
    ini.WriteBool(s, QStringLiteral("Template Display Selected"), TemplateDisplaySelected);
    ini.WriteBool(s, QStringLiteral("Template Recursive Groups"), TemplateRecursiveGroups);
    ini.WriteInteger(s, QStringLiteral("Template Random Questions"), TemplateRandomQuestions);
    ini.UpdateFile();
}

// --- global scope ----------------------------------------------------------------------------------------------

void TDefaults::ApplyVocabularyDefaults()
{
    BankLabel = QStringLiteral("Bank");
    ExamLabel = QStringLiteral("Examination");
    ManifestLabel = QStringLiteral("Manifest");
    for (const TLabelKey &label : kBankLabels)
        this->*label.field = Q(label.initial);
}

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
    if (!ini.ChangeRoot(QStringLiteral("TLHV"), refresh))
        return;
    ForceLogon = true;
    AuditEnabled = false;
    Languages = 1;
    Language = 0;
    ExportLanguage = lnEnglish;
    ImportMethod = imWord;
    fDeletedVisible = false;
    Font = QuestionFont = ItemFont = fDefaultFont;
    PageMargin = TRect{50, 50, 50, 50};
    ApplyVocabularyDefaults();

    BankLabel = ini.ReadString(kLabels, QStringLiteral("Bank"), QStringLiteral("Bank"));
    ExamLabel = ini.ReadString(kLabels, QStringLiteral("Exam"), QStringLiteral("Examination"));
    ManifestLabel = ini.ReadString(kLabels, QStringLiteral("Manifest"), QStringLiteral("Manifest"));
    CorrectLabel = ini.ReadString(kLabels, QStringLiteral("Correct"), QStringLiteral("Correct Response"));
    AuditEnabled = ini.ReadBool(QStringLiteral("Audit"), QStringLiteral("Enabled"), true);
    ForceLogon = ini.ReadInteger(QStringLiteral("Logon"), QStringLiteral("Enforce"), 0) != LogonEnforceOffCode;
    const QString db = QStringLiteral("Database");
    Languages = std::max(1, ini.ReadInteger(db, QStringLiteral("Languages"), 1));
    Language = ini.ReadInteger(db, QStringLiteral("Language"), 0);
    ExportLanguage = ReadEnum(ini, db, QStringLiteral("Export Language"), lnEnglish, lnPortuguese);
    ImportMethod = ReadEnum(ini, db, QStringLiteral("Import Method"), imWord, imExcel);
    fDeletedVisible = ini.ReadBool(db, QStringLiteral("DeletedVisible"), false);
    BackupCompression = ini.ReadBool(db, QStringLiteral("BackupCompression"), false);
    BackupInit = ini.ReadBool(db, QStringLiteral("BackupInit"), false);
    GetFont(Font, &ini, fDefaultFont, QStringLiteral("Font"));
    GetFont(QuestionFont, &ini, fDefaultFont, QStringLiteral("QuestionFont"));
    GetFont(ItemFont, &ini, fDefaultFont, QStringLiteral("ItemFont"));
    const QString pm = QStringLiteral("PageMargin");
    PageMargin.Left = ini.ReadInteger(pm, QStringLiteral("Left"), 50);
    PageMargin.Right = ini.ReadInteger(pm, QStringLiteral("Right"), 50);
    PageMargin.Top = ini.ReadInteger(pm, QStringLiteral("Top"), 50);
    PageMargin.Bottom = ini.ReadInteger(pm, QStringLiteral("Bottom"), 50);
    const QString qs = QStringLiteral("Questions");
    LockQuestions = ini.ReadBool(qs, QStringLiteral("Lock"), true);
    ChangeStatus = ini.ReadBool(qs, QStringLiteral("Change Status"), true);
    LockStatus = ini.ReadString(qs, QStringLiteral("Lock Status"), QStringLiteral("S"));
    UnlockStatus = ini.ReadString(qs, QStringLiteral("Unlock Status"), QStringLiteral("A"));
    TestQnStatus = ini.ReadString(qs, QStringLiteral("Test Question Status"), QStringLiteral("T"));
    NewQuestionStatus = ini.ReadString(qs, QStringLiteral("New Question Status"), QStringLiteral("A"));
    SkipNullStats = ini.ReadBool(qs, QStringLiteral("Skip Null Stats"), false);
    AngoffMean = ini.ReadBool(qs, QStringLiteral("AngoffMean"), false);
    ShowBankNo = ini.ReadBool(qs, QStringLiteral("Show Bank No"), true);
    CategorySort = ini.ReadBool(QStringLiteral("Category"), QStringLiteral("Sort"), false);
    const QString q = QStringLiteral("Question");
    QuestionTitle = ini.ReadBool(q, QStringLiteral("Title"), false);
    QuestionValidate = ini.ReadBool(q, QStringLiteral("Validate"), true);
    IgnoreEmptyText = ini.ReadBool(q, QStringLiteral("IgnoreEmptyText"), false);
    ShowFeedback = ini.ReadBool(q, QStringLiteral("Feedback"), false);
    ShowItemKeywords = ini.ReadBool(q, QStringLiteral("Item Keywords"), false);
    DropDownLists = ini.ReadBool(q, QStringLiteral("Drop Down"), false);
    ShowManifests = ini.ReadBool(QStringLiteral("Manifests"), QStringLiteral("Show"), false);
    const QString im = QStringLiteral("Import");
    CheckStatus = ini.ReadBool(im, QStringLiteral("Check"), false);
    LiveStatus = ini.ReadString(im, QStringLiteral("LiveStatus"), QString());
    LiveFacilityLow = ini.ReadFloatNaN(im, QStringLiteral("Live Facility Low"), NAN);
    LiveFacilityHigh = ini.ReadFloatNaN(im, QStringLiteral("Live Facility High"), NAN);
    LiveBiserial = ini.ReadFloatNaN(im, QStringLiteral("Live Biserial"), NAN);
    ReviewStatus = ini.ReadString(im, QStringLiteral("ReviewStatus"), QString());
    CopyFeedback = ini.ReadBool(im, QStringLiteral("CopyFeedback"), false);
    CompressAction = ini.ReadInteger(QStringLiteral("Compress"), QStringLiteral("Action"), 2);
    CompressSize = ini.ReadInteger(QStringLiteral("Compress"), QStringLiteral("Size"), 2048);
    LoadStatuses(ini);
    QTIImportOptions = ini.ReadInteger(im, QStringLiteral("QTI"), 0);
    QTIExportOptions = ini.ReadInteger(QStringLiteral("Export"), QStringLiteral("QTI"), 3);
}

void TDefaults::SaveGlobalSettings()
{
    TDatabaseIniFile &ini = *fGlobalSettings;
    if (ini.Root() != QLatin1String("TLHV"))
        return;
    if (fAdministrator) {
        ini.WriteString(kLabels, QStringLiteral("Bank"), BankLabel);
        ini.WriteString(kLabels, QStringLiteral("Exam"), ExamLabel);
        ini.WriteString(kLabels, QStringLiteral("Manifest"), ManifestLabel);
        ini.WriteBool(QStringLiteral("Audit"), QStringLiteral("Enabled"), AuditEnabled);
        ini.WriteInteger(QStringLiteral("Logon"), QStringLiteral("Enforce"),
                         ForceLogon ? LogonEnforceOnCode : LogonEnforceOffCode);
        const QString db = QStringLiteral("Database");
        ini.WriteInteger(db, QStringLiteral("Languages"), Languages);
        ini.WriteInteger(db, QStringLiteral("Language"), Language);
        ini.WriteBool(db, QStringLiteral("DeletedVisible"), fDeletedVisible);
        ini.WriteBool(db, QStringLiteral("BackupCompression"), BackupCompression);
        ini.WriteBool(db, QStringLiteral("BackupInit"), BackupInit);
        SetFont(&ini, QStringLiteral("Font"), Font);
        SetFont(&ini, QStringLiteral("QuestionFont"), QuestionFont);
        SetFont(&ini, QStringLiteral("ItemFont"), ItemFont);
        const QString pm = QStringLiteral("PageMargin");
        ini.WriteInteger(pm, QStringLiteral("Left"), PageMargin.Left);
        ini.WriteInteger(pm, QStringLiteral("Right"), PageMargin.Right);
        ini.WriteInteger(pm, QStringLiteral("Top"), PageMargin.Top);
        ini.WriteInteger(pm, QStringLiteral("Bottom"), PageMargin.Bottom);
        const QString qs = QStringLiteral("Questions");
        ini.WriteBool(qs, QStringLiteral("Lock"), LockQuestions);
        ini.WriteBool(qs, QStringLiteral("Change Status"), ChangeStatus);
        ini.WriteString(qs, QStringLiteral("Lock Status"), LockStatus);
        ini.WriteString(qs, QStringLiteral("Unlock Status"), UnlockStatus);
        ini.WriteString(qs, QStringLiteral("Test Question Status"), TestQnStatus);
        ini.WriteString(qs, QStringLiteral("New Question Status"), NewQuestionStatus);
        ini.WriteBool(qs, QStringLiteral("Skip Null Stats"), SkipNullStats);
        ini.WriteBool(qs, QStringLiteral("AngoffMean"), AngoffMean);
        ini.WriteBool(qs, QStringLiteral("Show Bank No"), ShowBankNo);
        ini.WriteBool(QStringLiteral("Category"), QStringLiteral("Sort"), CategorySort);
        const QString q = QStringLiteral("Question");
        ini.WriteBool(q, QStringLiteral("Title"), QuestionTitle);
        ini.WriteBool(q, QStringLiteral("Validate"), QuestionValidate);
        ini.WriteBool(q, QStringLiteral("IgnoreEmptyText"), IgnoreEmptyText);
        ini.WriteBool(q, QStringLiteral("Feedback"), ShowFeedback);
        ini.WriteBool(q, QStringLiteral("Item Keywords"), ShowItemKeywords);
        ini.WriteBool(q, QStringLiteral("Drop Down"), DropDownLists);
        ini.WriteBool(QStringLiteral("Manifests"), QStringLiteral("Show"), ShowManifests);
        const QString im = QStringLiteral("Import");
        ini.WriteBool(im, QStringLiteral("Check"), CheckStatus);
        ini.WriteString(im, QStringLiteral("LiveStatus"), LiveStatus);
        ini.WriteFloatNaN(im, QStringLiteral("Live Facility Low"), LiveFacilityLow);
        ini.WriteFloatNaN(im, QStringLiteral("Live Facility High"), LiveFacilityHigh);
        ini.WriteFloatNaN(im, QStringLiteral("Live Biserial"), LiveBiserial);
        ini.WriteString(im, QStringLiteral("ReviewStatus"), ReviewStatus);
        ini.WriteBool(im, QStringLiteral("CopyFeedback"), CopyFeedback);
        ini.WriteInteger(QStringLiteral("Compress"), QStringLiteral("Action"), CompressAction);
        ini.WriteInteger(QStringLiteral("Compress"), QStringLiteral("Size"), CompressSize);
        ini.UpdateFile();
    }
    if (fAdministrator || fAutoAddStatus) {
        SaveStatuses(ini);
        fAutoAddStatus = false;
        ini.UpdateFile();
    }
    ini.WriteInteger(QStringLiteral("Import"), QStringLiteral("QTI"), QTIImportOptions);
    ini.WriteInteger(QStringLiteral("Export"), QStringLiteral("QTI"), QTIExportOptions);
    ini.UpdateFile();
}

// --- statuses --------------------------------------------------------------------------------------------------

void TDefaults::LoadStatuses(TDatabaseIniFile &ini)
{
    const QString section = QStringLiteral("Question Status");
    StatusCount = ini.ReadInteger(section, QStringLiteral("Count"), 0);
    QuestionStatus.Clear();
    if (StatusCount < 1) {
        for (const QString &letter : LetterStatuses())
            QuestionStatus.Add(letter);
        return;
    }
    for (const auto &[key, value] : ini.SectionPairs(section)) {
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
    ini.EraseSection(section);
    if (StatusCount <= 0)
        return;
    ini.WriteInteger(section, QStringLiteral("Count"), QuestionStatus.Count());
    for (int i = 0; i < QuestionStatus.Count(); ++i)
        if (const TStatusType *status = QuestionStatus.Items(i))
            ini.WriteString(section, QString::number(status->sNumber), status->sName);
}

void TDefaults::AddQuestionStatus(const QString &name)
{
    int number = 0;
    if (StatusCount <= 0) {
        QuestionStatus.Clear();
        number = 1;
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
    if (trimmed.size() == 1 && !text.isEmpty() && text.at(0) >= QLatin1Char('A') && text.at(0) <= QLatin1Char('Z'))
        return text.at(0).unicode() - 'A' + 1;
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
    if (stored == QLatin1String("\\") || stored.isEmpty())
        return DocumentsFolder();
    const QString folder = WithSeparator(stored);
    return QDir(folder).exists() ? folder : DocumentsFolder();
}

void TDefaults::LoadBands(TDatabaseIniFile &ini)
{
    fFacilityDesc.Clear();
    fDiscrimDesc.Clear();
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
    fFacilityDesc.Sort();
    for (int i = 0; i < fFacilityDesc.Count(); ++i)
        fFacilityDesc.Items(i)->Lower = i == 0 ? 0.0f : fFacilityDesc.Items(i - 1)->Upper;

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
    for (int i = 0; i < fDiscrimDesc.Count(); ++i)
        fDiscrimDesc.Items(i)->Lower = i == 0 ? -1.0f : fDiscrimDesc.Items(i - 1)->Upper;
}

void TDefaults::LoadBankSettings(bool refresh)
{
    TDatabaseIniFile &ini = *fBankSettings;
    if (!ini.ChangeRoot(CurrentBankName(), refresh))
        return;
    PreviewText = true;
    PreviewCorrect = true;
    fImportFolder = fExportFolder = DocumentsFolder();

    Language = ini.ReadInteger(QStringLiteral("Database"), QStringLiteral("Language"), Language);
    const QString ex = QStringLiteral("Export");
    ExportLanguage = ReadEnum(ini, ex, QStringLiteral("Language"), ExportLanguage, lnPortuguese);
    ExportTextStyle = ReadEnum(ini, ex, QStringLiteral("Text Style"), tsPlain, tsHTML);
    ExportImageStyle = ini.ReadInteger(ex, QStringLiteral("Image Style"), 0);
    ImportMethod = ReadEnum(ini, QStringLiteral("Import"), QStringLiteral("Import Method"), imWord, imExcel);
    fImportFolder = CheckedFolder(ini.ReadString(QStringLiteral("Import"), QStringLiteral("Folder"), fImportFolder));
    fExportFolder = CheckedFolder(ini.ReadString(ex, QStringLiteral("Folder"), fExportFolder));

    for (const TLabelKey &label : kBankLabels) {
        QString &field = this->*label.field;
        field = ini.ReadString(kLabels, Q(label.key), label.held ? field : Q(label.initial));
    }
    ObjectiveLevels = 4;
    ShowStatsSubject = ini.ReadBool(kLabels, QStringLiteral("Show Stats Subject"), false);
    ShowStatsFilter = ini.ReadBool(kLabels, QStringLiteral("Show Stats Filter"), false);
    for (const TBoolKey &b : kQAShowKeys)
        this->*b.field = ini.ReadBool(kLabels, Q(b.key), false);

    Flags.Clear();
    for (int n = 0;; ++n) {
        const QString description = ini.ReadString(QStringLiteral("Flag"), QStringLiteral("Name%1").arg(n), QString());
        if (description.isEmpty())
            break;
        const bool visible = ini.ReadBool(QStringLiteral("Flag"), QStringLiteral("View%1").arg(n), true);
        Flags.AddObject(description, std::make_unique<TFlagType>(description, visible));
    }

    ObjectivesTable = ini.ReadBool(QStringLiteral("Question"), QStringLiteral("Objectives"), ObjectivesTable);
    ShowOmit = ini.ReadBool(QStringLiteral("Questions"), QStringLiteral("Show Omit"), false);
    const QString pv = QStringLiteral("Preview");
    for (const TPreviewBool &b : kPreviewBools)
        this->*b.field = ini.ReadBool(pv, Q(b.key), b.defaultValue);
    PreviewComment = ini.ReadBool(pv, QStringLiteral("Comment"), false);
    for (const TPreviewInt &i : kPreviewInts)
        this->*i.field = ini.ReadInteger(pv, Q(i.key), 0);

    LoadBands(ini);

    SubTestField = ini.ReadString(ex, QStringLiteral("SubTest"), QStringLiteral("none"));
    SubTestLevel = ini.ReadInteger(ex, QStringLiteral("SubTestLevel"), 1);
    FeedbackField = ini.ReadString(ex, QStringLiteral("Feedback"), QStringLiteral("none"));
    FeedbackTextStyle = ReadEnum(ini, ex, QStringLiteral("Feedback Text"), tsPlain, tsHTML);
    ShowSubTests = ini.ReadBool(QStringLiteral("Exams"), QStringLiteral("SubTests"), true);
    const QString qs = QStringLiteral("Questions");
    ShowQuestionUsed = ini.ReadBool(qs, QStringLiteral("Show Last Used"), false);
    ShowCrossRef = ini.ReadBool(qs, QStringLiteral("Show Cross Ref"), false);
    ShowQuestionStyle = ini.ReadBool(qs, QStringLiteral("Show Style"), false);
    ShowBiserial = ini.ReadBool(qs, QStringLiteral("Show Biserial"), false);
    LoadSelectionSettings(&ini);

    // Fall-backs before the field registry is rebuilt, so its captions never take an empty label.
    for (const TLabelKey &label : kBankLabels)
        FallBack(this->*label.field, label.fallBack);
    if (IFieldRegistry *registry = ProgramServices().FieldRegistry)
        registry->Rebuild(*this);
}

void TDefaults::SaveBankSettings()
{
    TDatabaseIniFile &ini = *fBankSettings;
    if (!fAdministrator || LastBank.isEmpty() || ini.Root() != LastBank)
        return;
    ini.WriteInteger(QStringLiteral("Database"), QStringLiteral("Language"), Language);
    const QString ex = QStringLiteral("Export");
    ini.WriteInteger(ex, QStringLiteral("Language"), ExportLanguage);
    ini.WriteInteger(ex, QStringLiteral("Text Style"), ExportTextStyle);
    ini.WriteInteger(ex, QStringLiteral("Image Style"), ExportImageStyle);
    ini.WriteInteger(QStringLiteral("Import"), QStringLiteral("Import Method"), ImportMethod);
    ini.WriteString(QStringLiteral("Import"), QStringLiteral("Folder"), fImportFolder);
    ini.WriteString(ex, QStringLiteral("Folder"), fExportFolder);
    for (const TLabelKey &label : kBankLabels) {
        ini.WriteString(kLabels, Q(label.key), this->*label.field);
        if (label.field == &TDefaults::StatsFilterLabel) {
            ini.WriteBool(kLabels, QStringLiteral("Show Stats Subject"), ShowStatsSubject);
            ini.WriteBool(kLabels, QStringLiteral("Show Stats Filter"), ShowStatsFilter);
        }
    }
    for (const TBoolKey &b : kQAShowKeys)
        ini.WriteBool(kLabels, Q(b.key), this->*b.field);
    for (int n = 0; n < Flags.Count(); ++n) {
        const TFlagType *flag = Flags.Items(n);
        ini.WriteString(QStringLiteral("Flag"), QStringLiteral("Name%1").arg(n), flag ? flag->fDescription : Flags[n]);
        ini.WriteBool(QStringLiteral("Flag"), QStringLiteral("View%1").arg(n), flag ? flag->fVisible : true);
    }
    // A flag removed since loading must not leave its old name behind to be read back.
    for (int n = Flags.Count(); ini.ValueExists(QStringLiteral("Flag"), QStringLiteral("Name%1").arg(n)); ++n) {
        ini.DeleteKey(QStringLiteral("Flag"), QStringLiteral("Name%1").arg(n));
        ini.DeleteKey(QStringLiteral("Flag"), QStringLiteral("View%1").arg(n));
    }
    const QString qs = QStringLiteral("Questions");
    ini.WriteBool(qs, QStringLiteral("Show Last Used"), ShowQuestionUsed);
    ini.WriteBool(qs, QStringLiteral("Show Cross Ref"), ShowCrossRef);
    ini.WriteBool(qs, QStringLiteral("Show Style"), ShowQuestionStyle);
    ini.WriteBool(qs, QStringLiteral("Show Biserial"), ShowBiserial);
    ini.WriteBool(QStringLiteral("Question"), QStringLiteral("Objectives"), ObjectivesTable);
    ini.WriteBool(qs, QStringLiteral("Show Omit"), ShowOmit);
    const QString pv = QStringLiteral("Preview");
    for (const TPreviewBool &b : kPreviewBools)
        ini.WriteBool(pv, Q(b.key), this->*b.field);
    ini.WriteInteger(pv, QStringLiteral("Exams"), PreviewExams);
    ini.WriteBool(pv, QStringLiteral("Comment"), PreviewComment);
    for (const TPreviewInt &i : kPreviewInts)
        if (i.field != &TDefaults::PreviewExams)
            ini.WriteInteger(pv, Q(i.key), this->*i.field);
    ini.EraseSection(QStringLiteral("Facility"));
    for (int i = 0; i < fFacilityDesc.Count(); ++i) {
        const TFacilityRange *r = fFacilityDesc.Items(i);
        ini.WriteString(QStringLiteral("Facility"), r->Description,
                        QStringLiteral("%1,%2").arg(qint64(std::nearbyint(double(r->Upper) * 1000))).arg(r->Colour));
    }
    ini.EraseSection(QStringLiteral("Discrimination"));
    for (int i = 0; i < fDiscrimDesc.Count(); ++i) {
        const TFacilityRange *r = fDiscrimDesc.Items(i);
        ini.WriteString(QStringLiteral("Discrimination"), r->Description,
                        QString::number(qint64(std::nearbyint(double(r->Upper) * 1000))));
    }
    ini.WriteString(ex, QStringLiteral("SubTest"), SubTestField);
    ini.WriteInteger(ex, QStringLiteral("SubTestLevel"), SubTestLevel);
    ini.WriteString(ex, QStringLiteral("Feedback"), FeedbackField);
    ini.WriteInteger(ex, QStringLiteral("Feedback Text"), FeedbackTextStyle);
    ini.WriteBool(QStringLiteral("Exams"), QStringLiteral("SubTests"), ShowSubTests);
    SaveSelectionSettings(&ini); // ends with UpdateFile
}

// --- selection and columns -------------------------------------------------------------------------------------

void TDefaults::LoadSelectionSettings(TDatabaseIniFile *iniFile)
{
    const QString s = QStringLiteral("Selection");
    for (const TSelectionKey &k : kSelection) {
        this->*k.flag = iniFile ? iniFile->ReadBool(s, Q(k.flagKey), k.flagDefault) : k.flagDefault;
        this->*k.width = iniFile ? iniFile->ReadInteger(s, Q(k.widthKey), k.widthDefault) : k.widthDefault;
    }
    SelectionCategory =
        iniFile ? iniFile->ReadString(s, QStringLiteral("Category"), QStringLiteral("0")) : QStringLiteral("0");
    SelectionCategoryWidth = iniFile ? iniFile->ReadString(s, QStringLiteral("Category Width"), QStringLiteral("200"))
                                     : QStringLiteral("200");

    const std::vector<TShowType *> columns = StandardColumns();
    for (TShowType *column : columns)
        column->LoadFromIni(iniFile, *this);
    for (TShowType *c : {ColumnItemCount.get(), ColumnSelectedItems.get(), ColumnAvailableItems.get()})
        c->sCalledFrom = CalledFromBit(cfPreview);
    for (TShowType *c : {ColumnTestQn.get(), ColumnBankNo.get(), ColumnBankName.get()})
        c->sCalledFrom = CalledFromBit(cfExamQnChild);

    ColumnFlags.clear();
    for (int n = 0; n < Flags.Count(); ++n) {
        auto column = std::make_unique<TShowType>(QStringLiteral("flag%1").arg(n), ctBoolean);
        column->LoadFromIni(iniFile, *this);
        ColumnFlags.push_back(std::move(column));
    }
    ColumnCategories.clear();
    for (int n = 0; n < CategoryLevels; ++n) {
        auto column = std::make_unique<TShowType>(QStringLiteral("category%1").arg(n), ctString);
        column->LoadFromIni(iniFile, *this);
        column->sCalledFrom = CalledFromBit(cfPreview);
        ColumnCategories.push_back(std::move(column));
    }
}

void TDefaults::SetColumns(TDatabaseIniFile *iniFile)
{
    for (const TShowType *column : StandardColumns())
        column->SaveToIni(iniFile);
}

void TDefaults::SaveSelectionSettings(TDatabaseIniFile *iniFile)
{
    const QString s = QStringLiteral("Selection");
    for (int i = 0; i < int(std::size(kSelection)); ++i) {
        iniFile->WriteBool(s, Q(kSelection[i].flagKey), this->*kSelection[i].flag);
        if (i == kSelectionCategoryAfter)
            iniFile->WriteString(s, QStringLiteral("Category"), SelectionCategory);
    }
    for (int i = 0; i < int(std::size(kSelection)); ++i) {
        iniFile->WriteInteger(s, Q(kSelection[i].widthKey), this->*kSelection[i].width);
        if (i == kSelectionCategoryAfter)
            iniFile->WriteString(s, QStringLiteral("Category Width"), SelectionCategoryWidth);
    }
    SetColumns(iniFile);
    for (const auto &column : ColumnFlags)
        column->SaveToIni(iniFile);
    for (const auto &column : ColumnCategories)
        column->SaveToIni(iniFile);
    CategoryLevels = int(ColumnCategories.size());
    iniFile->UpdateFile();
}

// --- opening a bank --------------------------------------------------------------------------------------------

void TDefaults::SetBank(const QString &fileName, TQuestionStyle defaultQuestionStyle)
{
    if (fileName == LastBank)
        return;
    SetBank(fileName);
    LoadBankSettings(false);
    LoadUserBankSettings(false);
    QuestionLabel = defaultQuestionStyle == qsOSCE ? StationLabel : QuestLabel;
}

void TDefaults::SetBank(const QString &fileName)
{
    LastBank = fileName;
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
        style->Name = ini.ReadString(styles, QStringLiteral("Name %1").arg(n), QStringLiteral("Style %1").arg(n));
        style->LoadFromFile(&ini);
        const QString name = style->Name;
        FormatStyles.AddObject(name, std::move(style));
    }
}

void TDefaults::SaveFormatStyles()
{
    TDatabaseIniFile &ini = *fFormatSettings;
    if (ini.Root() != QLatin1String("Format"))
        return;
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
    auto ini = std::make_unique<TDatabaseIniFile>(fConnectionName, QStringLiteral("userconfig"));
    ini->SetSectionFilter(sectionFilter);
    ini->SetRoot(root);
    return ini;
}

QString TDefaults::SearchSection(const QString &presetName)
{
    return presetName.isEmpty() ? QStringLiteral("Search") : QStringLiteral("Search_") + presetName;
}

void TDefaults::GetSearch(const QString &bankFileName, const QString &presetName)
{
    FullSearch.clear();
    const QString section = SearchSection(presetName);
    auto ini = TemporarySettings(bankFileName, TDatabaseIniFile::LikeLiteral(section));
    SearchStyle = ReadEnum(*ini, section, QStringLiteral("Style"), ssNumber, ssNew);
    SearchData = ini->ReadString(section, QStringLiteral("Data"), QString());
    if (SearchStyle != ssFull)
        return;
    for (int n = 0;; ++n) {
        const QString field = ini->ReadString(section, QStringLiteral("Field%1").arg(n), QString());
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
        bankName = BankNameHook ? BankNameHook(LastBank) : QString();
        if (bankName.isEmpty())
            bankName = LastBank;
    }
    return caption + QStringLiteral(" columns for \"") + bankName + QLatin1Char('"');
}

void TDefaults::AddToLog(const QString &text)
{
    LogFile.Add(FormatDateTime(DateFormat + QStringLiteral(" hh:nn:ss.zzz"), Now()) + QLatin1Char(' ') + text);
    const QString folder = TempFilesDir();
    try {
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
    if (AuditHook)
        AuditHook(text, fCurrentUserName, bankName, examNo);
}

// ---------------------------------------------------------------------------------------------------------------

namespace
{
TDefaults *gReplacement = nullptr;
}

TDefaults &TDefaultsHandle::Get() const
{
    if (gReplacement)
        return *gReplacement;
    static TDefaults instance;
    return instance;
}

TDefaults *TDefaultsHandle::Replace(TDefaults *replacement)
{
    TDefaults *previous = gReplacement;
    gReplacement = replacement;
    return previous;
}

TDefaultsHandle Defaults;
