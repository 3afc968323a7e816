#pragma once
// Items of a question text (options, parts, stems). Every item table has the key columns bank, qnnumber, version,
// language and itemnumber, the rich texts text, feedback and negfeedback, and score (NULL = the bank's default).
#include "model/Category.h"
#include "model/EditorValues.h"
#include "model/LoadLevels.h"
#include "richtext/FindReplaceOptions.h"
#include "util/StringList.h"
#include "util/TLHVDefs.h"

#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

class TItemListsBatch;
class TRecordset;
class TStyleColumns;

enum TItemStatus : int { isNone, isOmit };

class TCustomItemBase
{
public:
    virtual ~TCustomItemBase() = default;
};

using TCustomItemList = std::vector<std::unique_ptr<TCustomItemBase>>;

class TCustomItem : public TCustomItemBase
{
public:
    TCustomItem() = default;

    // --- the question editor: the item's own values in and out of the editor's item page ---
    virtual void LoadEditorValues(TEditorValues &values, const TEditorContext &editor) = 0;
    virtual void StoreEditorValues(const TEditorValues &values, const TEditorContext &editor) = 0;

    virtual void Assign(const TCustomItem *other);
    virtual bool Compare(const TCustomItem *other) const;
    virtual bool FindItem(TRecordset *table, int number, int itemNo, int language, int version);
    virtual bool LoadFromFile(TRecordset *table) { return PartialLoadFromFile(table, llAll); }
    virtual bool PartialLoadFromFile(TRecordset *table, int level);
    virtual void CreateItem(int itemNo);
    virtual void FindReplace(const QString &findText, const QString &replaceText, bool &found,
                             TFindReplaceOptions options);
    virtual void SaveToFile(TRecordset *table);

    // Style hooks for the reports, exports and prints.
    // Whether an examination selected the item; only items kept with categories and keywords take part.
    virtual TQnExamStatus ExamStatus() const { return estNone; }
    virtual void SetExamStatus(TQnExamStatus) {}

    const QString &BankName() const { return fBankName; }
    void SetBankName(const QString &v) { fBankName = v; }
    const QByteArray &Feedback() const { return fFeedback; }
    void SetFeedback(const QByteArray &v) { fFeedback = v; }
    int ItemNo() const { return fItemNo; }
    void SetItemNo(int v) { fItemNo = v; }
    int Language() const { return fLanguage; }
    void SetLanguage(int v) { fLanguage = v; }
    const QByteArray &NegFeedback() const { return fNegFeedback; }
    void SetNegFeedback(const QByteArray &v) { fNegFeedback = v; }
    int Number() const { return fNumber; }
    void SetNumber(int v) { fNumber = v; }
    float Score() const { return fScore; }
    void SetScore(float v) { fScore = v; }
    TRecordset *Table() const { return fTable; }
    void SetTable(TRecordset *v) { fTable = v; }
    const QByteArray &Text() const { return fText; }
    void SetText(const QByteArray &v) { fText = v; }
    int Version() const { return fVersion; }
    void SetVersion(int v) { fVersion = v; }

protected:
    // The key columns of every item table (qnnumber, version, language, bank, itemnumber) and, when asked, the
    // rich texts.
    void KeyColumns(TStyleColumns &c, bool richTexts);

    QString fBankName;
    QByteArray fFeedback;
    std::int32_t fItemNo = 0;
    std::int32_t fLanguage = 0;
    QByteArray fNegFeedback;
    std::int32_t fNumber = 0;
    float fScore = NAN;
    TRecordset *fTable = nullptr;
    QByteArray fText;
    std::int32_t fVersion = 0;
};

class TItem : public TCustomItem
{
public:
    TItem();

    // --- the question editor: a plain item has no values beyond its text and feedback ---
    void LoadEditorValues(TEditorValues &, const TEditorContext &) override {}
    void StoreEditorValues(const TEditorValues &, const TEditorContext &) override {}
    ~TItem() override;

    void Assign(const TCustomItem *other) override;
    bool Compare(const TCustomItem *other) const override;
    bool PartialLoadFromFile(TRecordset *table, int level) override;
    void SaveToFile(TRecordset *table) override;

    TStringList &Categories() { return fCategories; }
    const TStringList &Categories() const { return fCategories; }
    TStringListOf<TCategory> &FullCategories() { return fFullCategories; }
    TStringList &Keywords() { return fKeywords; }
    const TStringList &Keywords() const { return fKeywords; }
    TStringList &ImageFileList() { return fImageFileList; }
    TQnExamStatus ExamStatus() const override { return fExamStatus; }
    void SetExamStatus(TQnExamStatus v) override { fExamStatus = v; }
    TItemStatus Status() const { return fStatus; }
    void SetStatus(TItemStatus v) { fStatus = v; }
    // The sub-test names, read again from the item's categories on every call.
    const TStringList &SubTestList();
    int SubTestCount() const { return fSubTestList.Count(); }
    // While set, a load takes the categories and keywords from the batch when it covers the item.
    void SetListsBatch(TItemListsBatch *batch) { fListsBatch = batch; }
    // While set, a save takes it that the item's stored categories and keywords are gone already.
    void SetListsCleared(bool cleared) { fListsCleared = cleared; }

protected:
    TStringList fCategories;
    TItemListsBatch *fListsBatch = nullptr;
    bool fListsCleared = false;
    TQnExamStatus fExamStatus = estNone;
    TStringListOf<TCategory> fFullCategories{true};
    TStringList fImageFileList;
    TStringList fKeywords;
    TItemStatus fStatus = isNone;
    TStringList fSubTestList;
};

// Rich-text helpers every text and item compares and searches with.
// Same size in bytes and the same visible text.
bool RichStreamsEqual(const QByteArray &a, const QByteArray &b);
// Find or replace inside a stored rich text; the stream is rewritten only when something was replaced.
void FindReplaceStream(QByteArray &stream, const QString &findText, const QString &replaceText, bool &found,
                       TFindReplaceOptions options);
// A category of the bank with its hierarchy (active ancestors and itself, root first); the entry is its path.
// With kept, a category another item of the same load added already is copied from the one kept there.
void AddFullCategory(TStringListOf<TCategory> &list, const QString &bank, int number, TItemListsBatch *kept = nullptr);
void CopyFullCategories(const TStringListOf<TCategory> &source, TStringListOf<TCategory> &target);
// Drops every "0" entry when the list holds more than one number (0 is "no category").
void RemoveNoCategory(TStringList &categories);
