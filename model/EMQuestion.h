#pragma once
// The extended matching style: a lead-in, one shared list of options and several stems (items). A stem has one
// answer (an option counted from 1, 0 = none) or, when it allows several, one response per option telling
// whether that option is correct and what marking it scores. Stored answer: the option for a single-answer stem,
// minus the largest number of answers for a stem with several.
#include "model/EMStats.h"
#include "model/StyleVisitor.h"
#include "model/ThreeScores.h"

class TStatsRowsBatch;

class TEMOption
{
public:
    TEMOption() = default;
    virtual ~TEMOption() = default;

    virtual void Assign(const TEMOption *other);
    virtual void FindReplace(const QString &findText, const QString &replaceText, bool &found,
                             TFindReplaceOptions options);
    bool Compare(const TEMOption *other) const;
    void CreateOption(int optionNo) { fOptionNo = optionNo; }
    bool FindOption(TRecordset *table, int questionNo, int version, int language, int optionNo);
    bool LoadFromFile(TRecordset *table);
    void SaveToFile(TRecordset *table);

    TH_TF_PROPERTY(QString, BankName)
    TH_TF_PROPERTY(int, Language)
    TH_TF_PROPERTY(int, Number)
    TH_TF_PROPERTY(int, OptionNo)
    TH_TF_PROPERTY(int, Version)
    const QByteArray &Text() const { return fText; }
    void SetText(const QByteArray &v) { fText = v; }
    TStringList &ImageFileList() { return fImageFileList; }
    TRecordset *Table() const { return fTable; }
    void SetTable(TRecordset *v) { fTable = v; }

private:
    void Columns(TStyleColumns &c);

    QString fBankName;
    TStringList fImageFileList;
    std::int32_t fLanguage = 0;
    std::int32_t fNumber = 0;
    std::int32_t fOptionNo = 0;
    TRecordset *fTable = nullptr;
    QByteArray fText;
    std::int32_t fVersion = 0;
};

using TEMOptionList = std::vector<std::unique_ptr<TEMOption>>;

class TEMResponse
{
public:
    TEMResponse() = default;
    virtual ~TEMResponse() = default;

    // Copies nothing unless the other object is a response.
    virtual void Assign(const TEMResponse *other);
    virtual bool FindResponse(TRecordset *responseTable, int questionNo, int version, int language, int itemNo,
                              int respNo);
    virtual bool LoadFromFile(TRecordset *responseTable);
    virtual void SaveToFile(TRecordset *responseTable);
    virtual bool Compare(const TEMResponse *other) const;
    virtual void CreateResponse(int responseNo);
    void GetDefaultScores(const TQuestionBankDefaults &bank);
    void SetDefaultScores(const TQuestionBankDefaults &bank);

    TH_TF_PROPERTY(QString, BankName)
    TH_TF_PROPERTY(bool, Correct)
    TH_TF_PROPERTY(int, ItemNo)
    TH_TF_PROPERTY(int, Language)
    TH_TF_PROPERTY(float, MarkedScore)
    TH_TF_PROPERTY(float, NotMarkedScore)
    TH_TF_PROPERTY(int, Number)
    TH_TF_PROPERTY(int, ResponseNo)
    TH_TF_PROPERTY(int, Version)
    TRecordset *Table() const { return fTable; }
    void SetTable(TRecordset *v) { fTable = v; }

private:
    void Columns(TStyleColumns &c);

    QString fBankName;
    bool fCorrect = false;
    std::int32_t fItemNo = 0;
    std::int32_t fLanguage = 0;
    float fMarkedScore = 0;
    float fNotMarkedScore = 0;
    std::int32_t fNumber = 0;
    std::int32_t fResponseNo = 0;
    TRecordset *fTable = nullptr;
    std::int32_t fVersion = 0;
};

using TEMResponseList = std::vector<std::unique_ptr<TEMResponse>>;

class TEMItem : public TItem, public TThreeScores
{
public:
    TEMItem() = default;

    // --- the question editor ---
    void LoadEditorValues(TEditorValues &values, const TEditorContext &editor) override;
    void StoreEditorValues(const TEditorValues &values, const TEditorContext &editor) override;

    void Assign(const TCustomItem *other) override;
    bool Compare(const TCustomItem *other) const override;
    bool PartialLoadFromFile(TRecordset *table, int level) override;
    void CreateItem(int itemNo) override;
    void FindReplace(const QString &findText, const QString &replaceText, bool &found,
                     TFindReplaceOptions options) override;
    void SaveToFile(TRecordset *table) override;
    void GetDefaultScores(const TQuestionBankDefaults &bank);
    void SetDefaultScores(const TQuestionBankDefaults &bank);

    TH_TF_PROPERTY(int, Answer)
    TH_TF_PROPERTY(float, CCTScore)
    TH_TF_PROPERTY(float, EbelScore)
    TH_TF_PROPERTY(int, MaxAnswers)
    TH_TF_PROPERTY(bool, Multiple)
    TH_TF_PROPERTY(float, PassMark)
    TEMResponseList &Responses() { return fResponses; }
    const TEMResponseList &Responses() const { return fResponses; }
    int ResponsesRead() const { return fResponsesRead; }
    // While the question loads: the version's rows it read for all of its stems, or nullptr.
    void SetVersionRows(TStatsRowsBatch *rows) { fVersionRows = rows; }

private:
    TStatsRowsBatch *fVersionRows = nullptr;
    std::int32_t fAnswer = 0;
    float fCCTScore = NAN;
    float fEbelScore = NAN;
    std::int32_t fMaxAnswers = 0;
    bool fMultiple = false;
    float fPassMark = NAN;
    TEMResponseList fResponses;
    std::int32_t fResponsesRead = 0;
};

class TEMQuestion : public TBaseQuestion
{
public:
    // Takes the owner's item list: the question hands its list to a text before loading it, and creates the
    // text right then.
    explicit TEMQuestion(TQuestion *owner = nullptr);

    // --- the question editor ---
    void LoadEditorValues(TEditorPart part, TEditorValues &values, const TEditorContext &editor) override;
    void StoreEditorValues(TEditorPart part, const TEditorValues &values, const TEditorContext &editor) override;
    int EditorAnswer() const override { return 0; }
    void SetEditorAnswer(int) override {}
    std::optional<QByteArray> EditorNewItemText(int) const override { return std::nullopt; }

    void Assign(const TCustomBaseQuestion *other) override;
    bool PartialLoadFromFile(TRecordset *table, const QString &bankName, int level) override;
    void SaveToFile(TRecordset *table, const QString &bankName) override;
    float GetMaxScore() const override;
    std::optional<TAnswerScores> AnswerScores(int stem) const override;
    bool SetAnswerScores(int stem, const TAnswerScores &scores) override;
    float GetMeanFacility() override { return TBaseQuestion::GetMeanFacility(); }
    int GetAvailableCount() const override;
    bool Compare(const TCustomBaseQuestion *other) const override;
    void FindReplace(const QString &findText, const QString &replaceText, bool &found,
                     TFindReplaceOptions options) override;
    QString GetItemString(int itemNo) const override;
    QString GetFullItemString(int itemNo) const override;
    void CreateQuestion(const TQuestionBankDefaults *bank, int language) override;
    void GetDefaultScores(const TQuestionBankDefaults &bank) override;
    void SetDefaultScores(const TQuestionBankDefaults &bank) override;
    bool CheckMeanFacility(float low, float high) override;
    bool CheckMeanPointBiserial(float low) override;
    bool CheckMeanDiscrimination(float low) override;
    std::unique_ptr<TCustomItem> NewItem() const override { return std::make_unique<TEMItem>(); }

    QString GetOptionString(int optionNo) const;
    // A statistics entry's answer index as the label of the option it names (StatsAnswerLabel).
    QString GetStatsAnswerOptionString(int answer) const;
    QString GetFullOptionString(int optionNo) const;
    // Removes option index (from 0) with the matching response of every multi-answer stem; single answers that
    // named it become none and later ones move down, so every stem keeps pointing at the option it meant.
    void DeleteOption(int index);

    TEMItem *Stem(int index) const { return dynamic_cast<TEMItem *>(GetItem(index)); }
    TEMOption *Option(int index) const;

    TH_TF_PROPERTY(int, Columns)
    TH_TF_PROPERTY(int, Layout)
    TH_TF_PROPERTY(TNumberStyle, QnNumbering)
    TH_TF_PROPERTY(QString, QnSeparator)
    TStringList *ItemList() const { return fItemList; }
    void SetItemList(TStringList *v) { fItemList = v; }
    TEMOptionList &Options() { return fOptions; }
    const TEMOptionList &Options() const { return fOptions; }
    int OptionsRead() const { return fOptionsRead; }

protected:
    bool LoadLevelIsComplete(int level) const override;
    void StyleColumns(TStyleColumns &c) override;

private:
    // The stem means of the per-stem checks; which value each check averages.
    enum class TStemMean { Facility, Discrimination, PointBiserial };
    float StemMean(int stem, TStemMean kind);

    std::int32_t fColumns = 0;
    TStringList *fItemList = nullptr;
    std::int32_t fLayout = 0;
    TEMOptionList fOptions;
    std::int32_t fOptionsRead = 0;
    TNumberStyle fQnNumbering = nsNone;
    QString fQnSeparator;

public:
    // Style dispatch for the reports, exports, previews and prints.
    void Accept(TStyleTextVisitor<false> &visitor) override { visitor.Visit(*this); }
    void Accept(TStyleTextVisitor<true> &visitor) const override { visitor.Visit(*this); }
};

// Adds the style to the question style factory.
void RegisterEMStyle();
