#pragma once
// One question (or station) of a bank: its qn row, its question-level links (categories, keywords, linked and
// related questions, objectives), its change history and one text per language whose class belongs to the
// style. It reads and writes itself at numeric levels (1 header, 2 with objectives, 3 with categories, 30 light,
// 999 everything); a save runs in one transaction on the main connection.
#include "model/BaseQuestion.h"
#include "model/Category.h"
#include "model/Course.h"
#include "model/CustomQuestion.h"
#include "model/DamagedFields.h"
#include "model/ReportBuilder.h"
#include "richtext/FindReplaceOptions.h"
#include "util/Exceptions.h"
#include "util/StringList.h"
#include "util/TypedStringList.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

enum TQuestionState : int { qsCut, qsTest };
using TQuestionStates = unsigned; // bit n for member n

// The keyword or category (template group) through which an examination template chose an item.
class TSelectedItem
{
public:
    QString FKeyword;
    std::int32_t FCategory = -1;
};
using TSelectedItems = TStringListOf<TSelectedItem>;

using TBaseQuestionList = std::vector<std::unique_ptr<TCustomBaseQuestion>>;

class TBankRowsBatch;

// A save refused because it would file the question under a category that another user deleted after it was
// chosen; nothing of that save is stored. Category() is the category's number, for a window that shows its name.
class ECategoryGone : public EDatabaseError
{
public:
    ECategoryGone(int category, const QString &message) : EDatabaseError(message), fCategory(category) {}
    int Category() const { return fCategory; }

private:
    int fCategory;
};

class QSqlDatabase;

// Inside a write transaction, waits for and holds the links of a bank's question (its qnqn rows) until the
// transaction ends. Every writer of links takes them first, a question's by ascending number, so that two saves
// of questions linked to each other wait for one another instead of each holding a row the other waits for.
void LockQuestionLinks(QSqlDatabase &db, const QString &bank, int number);

class TQuestion : public TCustomQuestion
{
public:
    TQuestion();
    TQuestion(const QString &bankName, int version, int number);
    // Takes the key of the other question and loads it from the database.
    explicit TQuestion(const TQuestion *other);
    ~TQuestion() override;

    // --- persistence ---
    void Assign(const TQuestion *other);
    bool Compare(const TCustomQuestion *other) const override;
    bool LoadFromFile(TRecordset *table) override { return PartialLoadFromFile(table, llAll); }
    bool PartialLoadFromFile(TRecordset *table, int level) override
    {
        return PartialLoadFromFile(table, level, nullptr);
    }
    // The same, with the texts' rows taken from rows read for many questions at once wherever they hold this one's.
    bool PartialLoadFromFile(TRecordset *table, int level, TBankRowsBatch *rows);
    void PartialSaveToFile(TRecordset *table, int level) override;
    void SaveToFile(TRecordset *table) override { PartialSaveToFile(table, llAll); }
    void SaveToFile(TRecordset *table, const QString &bankName);
    void PartialSaveToFile(TRecordset *table, const QString &bankName, int level);
    virtual bool PartialLoadFromDatabase(const QString &bankName, int number, int level, int version);
    bool PartialLoadFromDatabase(int level) { return PartialLoadFromDatabase(fBankName, fNumber, level, fVersion); }
    virtual bool Undelete();
    // A question whose last load failed part-way holds incomplete lists; windows open it read-only and saving
    // it is refused.
    bool ReadOnly() const { return fLoadFailed || fStyleDamaged; }
    // The record names no style this program knows (NULL or a number outside the styles): the question loads
    // with its header only, is shown read-only and is never saved, so its style rows are not left behind.
    bool StyleDamaged() const { return fStyleDamaged; }
    // The stored rich texts and pictures the last load of the texts could not read: they were left empty, and
    // a save keeps their stored values while they stay empty.
    TDamagedFields &DamagedFields() { return fDamagedFields; }
    const TDamagedFields &DamagedFields() const { return fDamagedFields; }

    // --- operations ---
    void CreateQuestion(const TQuestionBankDefaults *bank);
    void CreateQuestion(const TCustomBank *bank);
    // Loads the question's bank into bank (a new bank's values when it cannot be found) and gives every text the
    // bank's values for the scores it leaves unset, as every report and export shows them.
    void GetBankDefaultScores(TCustomBank &bank);
    // Gives every text the values of a bank read before for the scores it leaves unset.
    void TakeBankDefaultScores(const TQuestionBankDefaults &defaults);
    // Purges a question and everything that belongs to it from one bank, in one transaction.
    void Delete(TRecordset *questionTable, const QString &bankName, TQuestionStyle style, int number);
    // Writes one single true/false question per item of a multiple true/false question into the new bank's
    // question table, numbered from nextNumber, in one transaction; other style pairs write nothing. Returns the
    // failures (empty when everything was written); nextNumber ends past the last number used.
    QStringList Convert(const TCustomBank *newBank, TRecordset *newTable, int &nextNumber, TQuestionStyle newStyle,
                        TQuestionStyle oldStyle);
    // An empty user means the logged-on user; a moment of 0 means now. Returns the line added at the top.
    QString AddChange(const QString &user, const QString &comment, TDateTime moment = 0);
    QString AddChange(const QString &user, const QString &timeText, const QString &dateText, const QString &comment);
    // The line AddChange puts at the top of the history, for a writer that adds it to stored rows itself.
    static QString ChangeLine(const QString &user, const QString &timeText, const QString &dateText,
                              const QString &comment);
    void FindReplace(const QString &findText, const QString &replaceText, bool &found, TFindReplaceOptions options);
    TStringList &GetChanges() { return fChanges; }

    // --- summaries ---
    virtual float GetMeanFacility();
    virtual float GetMeanBiserial();
    virtual float GetMeanDiscrimination();
    QString GetMeanFacilityString();
    QString GetMeanBiserialString();
    QString GetMeanDiscriminationString();
    // Reads the question's statistics rows: times used, last facility and point-biserial, last used date.
    QString GetLastUsedDate();
    int TimesUsed();
    float LastFacility();
    float LastBiserial();
    float LastDiscrimination();
    void SetLastDiscrimination(float v) { fLastDiscrimination = v; }
    const QString &LastUsedDate() const { return FLastUsedDate; }
    int GetItemCount() const;
    int ItemCount() const { return GetItemCount(); }
    void SaveLatestStats(TQnStats *stats);
    static QString FloatString(float value);
    static QString IntegerString(int value);
    static QString FormatNumber(TNumberStyle style, int number, const QString &separator);
    QString GetObjective(const QString &kind) const;
    // Whether GetObjective knows the kind (course, skill, subject, objective, in any case); it gives nothing else.
    static bool IsObjectiveKind(const QString &kind);
    // Adds "label:<TAB>name" for the node and each node of its first-child chain, the label by level.
    static void AddCourse(TStringList &list, const TCourse *node, int level);
    // The feedback of the current language read from the style's text table; empty when there is none.
    bool GetFeedbackText(const QString &bankName, TQuestionStyle style, QByteArray &feedback) const;
    // The pictures of a rich text written with the prefix into the temporary folder "qti" in the picture type of
    // the ExportImageStyle setting, and deleted again: their file names as one comma text (empty without any).
    QString SaveTextImages(const QByteArray &text, const QString &prefix) const;
    // The pictures of the current-language text written into the temporary folder "hotspots": the full path of
    // the first one, empty when the text has none. The caller deletes the file.
    QString GetHotSpotTempImage() const;
    virtual TStringList &GetSubTestList();
    QString GetSubTest(int index);
    int SubTestCount() const { return fSubTestList.Count(); }
    QString GetUserStatusString() const;
    void SetUserStatusString(const QString &value);
    virtual void ClearCategories();
    // Frees a tree of objective nodes held as the objects of a list and empties the list.
    static void ClearList(TStringListOf<TCourse> &list);

    // --- report building ---
    void ClearTabs();
    void SetTabs(const std::vector<int> &values);
    void CheckNewPage(int lineCount);
    void AddParagraph(const QString &title, const QString &text, unsigned options);
    void AddParagraph(const QString &title, const TRichDocument &text, unsigned options);
    // Appends the question's report to the rich edit through the report the document layer installed.
    void PrintToFile(TOvRichEdit &richEdit, const TReportOptions &options);
    IReportBuilder *RichEdit() const { return fRichEdit; }
    void SetRichEdit(IReportBuilder *v) { fRichEdit = v; }
    const std::array<int, 11> &Tabs() const { return fTabs; }
    int LogX() const { return fLogX; }
    void SetLogX(int v) { fLogX = v; }
    int LineHeight() const { return fLineHeight; }
    void SetLineHeight(int v) { fLineHeight = v; }
    int PageBottom() const { return fPageBottom; }
    std::function<void(int)> &NewPageProc() { return fNewPageProc; }

    // --- exports (built by the document layer) ---
    // Appends the CSV rows of this question to the list of its style, keeping the heading row at line 0.
    void ExportToFile(TOvRichEdit &richEdit, TQuestionStyleList &strings, const TReportOptions &options);
    // Shows the question in the delivery layout in the user's browser.
    void VarelPreview(const TReportOptions &options);

    // --- examination selection ---
    void ApplySelectedItems(bool merge, const TSelectedItems *items = nullptr);
    virtual void AssignSelection(const TQuestion *other);

    // --- properties ---
    TQuestionStyle Style() const { return fStyle; }
    // Another style empties the texts.
    void SetStyle(TQuestionStyle v);
    int UserStatus() const { return fUserStatus; }
    void SetUserStatus(int v) { fUserStatus = v; }
    TExportStatus ExportStatus() const { return fExportStatus; }
    void SetExportStatus(TExportStatus v) { fExportStatus = v; }
    TQnExamStatus ExamStatus() const { return fExamStatus; }
    void SetExamStatus(TQnExamStatus v) { fExamStatus = v; }
    const QString &CrossRef() const { return fCrossRef; }
    void SetCrossRef(const QString &v) { fCrossRef = v; }
    const QString &WriterCode() const { return fWriterCode; }
    void SetWriterCode(const QString &v) { fWriterCode = v; }
    const QString &AccessNo() const { return fAccessNo; }
    void SetAccessNo(const QString &v) { fAccessNo = v; }
    const QString &Stage2Ref() const { return fStage2Ref; }
    void SetStage2Ref(const QString &v) { fStage2Ref = v; }
    const QString &ProofReadingQA() const { return fProofReadingQA; }
    void SetProofReadingQA(const QString &v) { fProofReadingQA = v; }
    const QString &SyllabusQA() const { return fSyllabusQA; }
    void SetSyllabusQA(const QString &v) { fSyllabusQA = v; }
    const QString &StructuralQA() const { return fStructuralQA; }
    void SetStructuralQA(const QString &v) { fStructuralQA = v; }
    std::uint32_t Flags() const { return fFlags; }
    void SetFlags(std::uint32_t v) { fFlags = v; }
    bool GetFlag(int bit) const { return (fFlags >> (unsigned(bit) % 32u)) & 1u; }
    void SetFlag(int bit, bool value);
    TQuestionStates State() const { return fState; }
    void SetState(TQuestionStates v) { fState = v; }
    TBaseQuestionList &Texts() { return fTexts; }
    const TBaseQuestionList &Texts() const { return fTexts; }
    // The text of a language as the style's base class; nullptr when there is none.
    TBaseQuestion *Text(int language) const;
    TStringList &Categories() { return fCategories; }
    TStringListOf<TCategory> &FullCategories() { return fFullCategories; }
    TStringList &Keywords() { return fKeywords; }
    TStringList &Linked() { return fLinked; }
    TStringList &Related() { return fRelated; }
    TStringList &OldCategories() { return fOldCategories; }
    TStringList &OldLinked() { return fOldLinked; }
    TStringList &OldRelated() { return fOldRelated; }
    TStringListOf<TCourse> &Objectives() { return fObjectives; }
    const TStringListOf<TCourse> &Objectives() const { return fObjectives; }
    TStringList *ItemList() const { return fItemList; }
    void SetItemList(TStringList *v) { fItemList = v; }
    const QString &Tollhaven() const { return fTollhaven; }
    bool Copying() const { return fCopying; }
    bool PVUEExport() const { return fPVUEExport; }
    void SetPVUEExport(bool v) { fPVUEExport = v; }
    bool Hotspots() const { return fHotspots; }
    int CurrentItem() const { return fCurrentItem; }
    void SetCurrentItem(int v) { fCurrentItem = v; }
    TStringList &SubTestList() { return fSubTestList; }
    TSelectedItems &SelectedItems() { return fSelectedItems; }
    const TSelectedItems &SelectedItems() const { return fSelectedItems; }
    TStringList &OmittedItems() { return fOmittedItems; }
    int LoadedLevel() const { return fLoadedLevel; }

    // For categories the user chose from the bank's tree, so each was there when chosen: raises ECategoryGone for
    // one the question is not yet filed under that another user has deleted since. Inside the save's write
    // transaction the categories it finds then stay until that transaction ends.
    void RefuseDeletedCategories() const;

protected:
    // Each reads from the version's lists when given them, else on its own.
    bool LoadCategories(TItemListsBatch *lists = nullptr);
    bool LoadKeywords(TItemListsBatch *lists = nullptr);
    bool LoadLinks(TItemListsBatch *lists = nullptr);
    TItemListsBatch &ListsBatch(std::unique_ptr<TItemListsBatch> &own, TItemListsBatch *lists) const;
    // Deletes the question's own categories (and, above level 2, keywords and objectives) before they are
    // written again; the Save... methods then only append.
    void ClearLists(int level);
    void SaveCategories();
    void SaveKeywords();
    void SaveLinks();
    // From the rows and trees of a load of many questions when given them, else on its own.
    bool LoadObjectives(TBankRowsBatch *batch = nullptr);
    void SaveObjectives();
    // The text of the current language (the Language setting).
    TBaseQuestion *CurrentText() const;
    // Raises EDatabaseError when a save at this level would rewrite rows the last load did not read.
    void CheckCanSave(int level) const;

    TStringList fChanges;
    TQuestionStyle fStyle = qsNone;
    std::int32_t fUserStatus = 0;
    TExportStatus fExportStatus = xstNone;
    TQnExamStatus fExamStatus = estNone;
    QString fCrossRef, fWriterCode, fAccessNo, fStage2Ref, fProofReadingQA, fSyllabusQA, fStructuralQA;
    std::uint32_t fFlags = 0;
    float fLastDiscrimination = NAN;
    TQuestionStates fState = 0;
    TBaseQuestionList fTexts;
    TStringList fCategories;
    TStringListOf<TCategory> fFullCategories{true};
    TStringList fKeywords;
    TStringList fLinked;
    TStringList fRelated;
    TStringList *fItemList = nullptr;
    TStringList fOldCategories, fOldLinked, fOldRelated;
    TStringListOf<TCourse> fObjectives{true};
    std::int32_t fTimesUsed = 0;
    float fLastFacility = NAN;
    float fLastBiserial = NAN;
    TRecordset *fCategoryTable = nullptr;
    TRecordset *fStatsTable = nullptr;
    std::int32_t fCurrentItem = -1;
    QString fTollhaven;
    bool fCopying = false;
    bool fPVUEExport = false;
    bool fHotspots = false;
    IReportBuilder *fRichEdit = nullptr;
    std::function<void(int)> fNewPageProc;
    std::int32_t fLogX = 0, fLineHeight = 0, fPageBottom = 0;
    std::array<int, 11> fTabs;
    TStringList fSubTestList;
    TSelectedItems fSelectedItems{true};
    TStringList fOmittedItems;
    std::int16_t fLoadedLevel = 0;
    QString FLastUsedDate;
    bool fLoadFailed = false;
    bool fStyleDamaged = false;
    TDamagedFields fDamagedFields;
};
