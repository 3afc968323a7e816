#pragma once
// One response of a station checklist item: a row of boxes on the mark sheet with its own rating scale (the
// texts and scores of the boxes), marking rules, importance group and border. A station's special responses
// (item number -1) are the same rows without an item.
#include "model/Item.h"
#include "richtext/FindReplaceOptions.h"
#include "util/StringList.h"
#include "util/TLHVDefs.h"

#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

class TRecordset;
class TQuestion;
class TOSCEStation;

enum TOSCEResponseScoring : int { orsNormal, orsDisabled };

// The comma-text columns of items and responses hold at most this many characters.
inline constexpr int OSCEMaxListText = 250;

// A number of a stored rating scale. Scales are shared through the database, so they are written with "."
// whatever the user's locale; lines written by a comma-decimal workstation in the past still read in that
// locale's form. False for a line that is no number.
bool ReadScaleNumber(const QString &line, double &value);
// Four decimals with ".", the form every rescaled line is stored in.
QString WriteScaleNumber(double value);
// The comma text of a list for a column of OSCEMaxListText characters; raises EDatabaseError naming the column
// when it is longer, because a cut would split an entry and put the score and text lists out of step.
QString CheckedListText(const TStringList &list, const QString &column);

class TCustomOSCEResponse : public TCustomItemBase
{
public:
    TCustomOSCEResponse();
    ~TCustomOSCEResponse() override;
    TCustomOSCEResponse(const TCustomOSCEResponse &) = delete;
    TCustomOSCEResponse &operator=(const TCustomOSCEResponse &) = delete;

    // From another response every stored setting (not the layout stamps or the dataset binding); from a station
    // the defaults of a new response.
    virtual void Assign(const TCustomOSCEResponse *source);
    virtual void Assign(const TOSCEStation *station);
    virtual bool Compare(const TCustomOSCEResponse *other) const;
    virtual bool FindResponse(TRecordset *table, int number, int responseNo, int itemNo, int language, int version);
    virtual bool LoadFromFile(TRecordset *table);
    virtual void CreateResponse(int responseNo);
    // Writes the current row; the caller has put the dataset into insert or edit mode and posts it.
    virtual void SaveToFile(TRecordset *table);

    // Rescales the scale so that the highest score becomes maxScore.
    void SetScores(float maxScore);
    // The report and the search are the same for item responses and special responses.
    void FindReplace(const QString &findText, const QString &replaceText, bool &found, TFindReplaceOptions options);
    void PrintScores(TQuestion *question);

    // Forgets the recordset the response was last read from or written to, once that recordset ends.
    void ReleaseTable() { fTable = nullptr; }

    float HighestScore() const;
    float LowestScore() const;
    bool ScoringEnabled() const { return fScoring != orsDisabled; }

    bool EssentialPositive() const { return fEssentialPositive; }
    void SetEssentialPositive(bool v) { fEssentialPositive = v; }
    bool EssentialNegative() const { return fEssentialNegative; }
    void SetEssentialNegative(bool v) { fEssentialNegative = v; }
    bool PrintText() const { return fPrintText; }
    void SetPrintText(bool v) { fPrintText = v; }
    bool PrintScore() const { return fPrintScore; }
    void SetPrintScore(bool v) { fPrintScore = v; }
    bool PrintFirstOnly() const { return fPrintFirstOnly; }
    void SetPrintFirstOnly(bool v) { fPrintFirstOnly = v; }
    TBorder BorderStyle() const { return fBorderStyle; }
    void SetBorderStyle(TBorder v) { fBorderStyle = v; }
    const QByteArray &Text() const { return fText; }
    void SetText(const QByteArray &v) { fText = v; }
    const QByteArray &Feedback() const { return fFeedback; }
    void SetFeedback(const QByteArray &v) { fFeedback = v; }
    const QByteArray &NegFeedback() const { return fNegFeedback; }
    void SetNegFeedback(const QByteArray &v) { fNegFeedback = v; }
    TStringList &ScoreList() { return fScoreList; }
    const TStringList &ScoreList() const { return fScoreList; }
    TStringList &TextList() { return fTextList; }
    const TStringList &TextList() const { return fTextList; }
    void SetTextList(const TStringList &v);
    int ResponseNo() const { return fResponseNo; }
    void SetResponseNo(int v) { fResponseNo = v; }
    int Version() const { return fVersion; }
    void SetVersion(int v) { fVersion = v; }
    int ItemNo() const { return fItemNo; }
    void SetItemNo(int v) { fItemNo = v; }
    int Number() const { return fNumber; }
    void SetNumber(int v) { fNumber = v; }
    int Language() const { return fLanguage; }
    void SetLanguage(int v) { fLanguage = v; }
    int BoxSize() const { return fBoxSize; }
    void SetBoxSize(int v) { fBoxSize = v; }
    bool TakeLast() const { return fTakeLast; }
    void SetTakeLast(bool v) { fTakeLast = v; }
    bool MultiMark() const { return fMultiMark; }
    void SetMultiMark(bool v) { fMultiMark = v; }
    float Threshold() const { return fThreshold; }
    void SetThreshold(float v) { fThreshold = v; }
    float InitialScore() const { return fInitialScore; }
    void SetInitialScore(float v) { fInitialScore = v; }
    TBorderLine BorderLine() const { return fBorderLine; }
    void SetBorderLine(TBorderLine v) { fBorderLine = v; }
    TBorderLineWidth BorderWidth() const { return fBorderWidth; }
    void SetBorderWidth(TBorderLineWidth v) { fBorderWidth = v; }
    TResponseType Kind() const { return fKind; }
    void SetKind(TResponseType v) { fKind = v; }
    int Importance() const { return fImportance; }
    void SetImportance(int v) { fImportance = v; }
    TOSCEResponseScoring Scoring() const { return fScoring; }
    void SetScoring(TOSCEResponseScoring v) { fScoring = v; }
    bool Printing() const { return fPrinting; }
    void SetPrinting(bool v) { fPrinting = v; }
    int Page() const { return fPage; }
    void SetPage(int v) { fPage = v; }
    int LastArea() const { return fLastArea; }
    void SetLastArea(int v) { fLastArea = v; }
    int FirstArea() const { return fFirstArea; }
    void SetFirstArea(int v) { fFirstArea = v; }
    int LastResp() const { return fLastResp; }
    void SetLastResp(int v) { fLastResp = v; }
    int FirstResp() const { return fFirstResp; }
    void SetFirstResp(int v) { fFirstResp = v; }
    bool PreDefined() const { return fPreDefined; }
    void SetPreDefined(bool v) { fPreDefined = v; }
    const QString &BankName() const { return fBankName; }
    void SetBankName(const QString &v) { fBankName = v; }
    int ExamNo() const { return fExamNo; }
    void SetExamNo(int v) { fExamNo = v; }

protected:
    // The numbers of the scale, in list order.
    std::vector<double> ScaleNumbers() const;
    void Bind(TRecordset *table);

    bool fEssentialPositive = false;
    bool fEssentialNegative = false;
    bool fPrintText = false;
    bool fPrintScore = false;
    bool fPrintFirstOnly = false;
    TBorder fBorderStyle;
    QByteArray fText;
    QByteArray fFeedback;
    QByteArray fNegFeedback;
    TStringList fScoreList;
    TStringList fTextList;
    std::int32_t fResponseNo = 0;
    std::int32_t fVersion = 0;
    std::int32_t fItemNo = 0;
    std::int32_t fNumber = 0;
    std::int32_t fLanguage = 0;
    std::int32_t fBoxSize = 0;
    bool fTakeLast = false;
    bool fMultiMark = false;
    float fThreshold = 0;
    float fInitialScore = 0;
    TBorderLine fBorderLine = blNone;
    TBorderLineWidth fBorderWidth = blwNone;
    TResponseType fKind = rtNormal;
    std::int32_t fImportance = 0;
    TOSCEResponseScoring fScoring = orsNormal;
    bool fPrinting = false;
    std::int32_t fPage = 0;
    std::int32_t fLastArea = 0;
    std::int32_t fFirstArea = 0;
    std::int32_t fLastResp = 0;
    std::int32_t fFirstResp = 0;
    bool fPreDefined = false;
    TRecordset *fTable = nullptr;
    QString fDatabaseName;
    QString fTableName;
    QString fBankName;

private:
    std::int32_t fExamNo = 0;
};

// The class of a station's special responses.
class TOSCEResponse : public TCustomOSCEResponse
{
public:
    using TCustomOSCEResponse::TCustomOSCEResponse;
};

// An entry of a station's specials and grades as the response it is; nullptr for any other entry.
TCustomOSCEResponse *OSCEResponseOf(const std::unique_ptr<TCustomItemBase> &entry);

using TCustomOSCEResponseList = std::vector<std::unique_ptr<TCustomOSCEResponse>>;
