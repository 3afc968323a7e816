#pragma once
// Borders of a clinical station: the header, each checklist item and the response boxes. A bank holds one as
// the defaults of its stations, a station one of its own whose Parent is the bank's while it loads or saves;
// the inherit values (a set holding bsDefault, blDefault, blwDefault, rbsDefault) stand for the parent's.
#include "richtext/THOSCETools.h" // BorderToColumn / ColumnToBorder: the stored form of a border set
#include "util/TLHVDefs.h"

class TovDataset;

class TOSCEBorderDetail
{
public:
    TOSCEBorderDetail() = default;
    TOSCEBorderDetail(const TOSCEBorderDetail &) = delete;
    TOSCEBorderDetail &operator=(const TOSCEBorderDetail &) = delete;
    virtual ~TOSCEBorderDetail() = default;

    virtual void Assign(const TOSCEBorderDetail *source);
    virtual bool Compare(const TOSCEBorderDetail *other) const;
    virtual bool LoadFromFile(TovDataset *dataset);
    virtual bool PartialLoadFromFile(TovDataset *dataset, int level);
    // Every setting becomes its inherit value, as for a new station.
    virtual void CreateQuestion();
    virtual void SaveToFile(TovDataset *dataset) const;

    TOSCEBorderDetail *Parent() const { return fParent; }
    void SetParent(TOSCEBorderDetail *parent) { fParent = parent; }

    TBorder HeaderBorder() const { return fHeaderBorder; }
    void SetHeaderBorder(TBorder value) { fHeaderBorder = value; }
    TBorderLine HeaderBorderLine() const { return fHeaderBorderLine; }
    void SetHeaderBorderLine(TBorderLine value) { fHeaderBorderLine = value; }
    TBorderLineWidth HeaderBorderWidth() const { return fHeaderBorderWidth; }
    void SetHeaderBorderWidth(TBorderLineWidth value) { fHeaderBorderWidth = value; }
    TBorder QuestionBorder() const { return fQuestionBorder; }
    void SetQuestionBorder(TBorder value) { fQuestionBorder = value; }
    TBorderLine QuestionBorderLine() const { return fQuestionBorderLine; }
    void SetQuestionBorderLine(TBorderLine value) { fQuestionBorderLine = value; }
    TBorderLineWidth QuestionBorderWidth() const { return fQuestionBorderWidth; }
    void SetQuestionBorderWidth(TBorderLineWidth value) { fQuestionBorderWidth = value; }
    TResponseBorderStyle ResponseBorder() const { return fResponseBorder; }
    void SetResponseBorder(TResponseBorderStyle value) { fResponseBorder = value; }
    TBorderLine RespBorderLine() const { return fRespBorderLine; }
    void SetRespBorderLine(TBorderLine value) { fRespBorderLine = value; }
    TBorderLineWidth RespBorderWidth() const { return fRespBorderWidth; }
    void SetRespBorderWidth(TBorderLineWidth value) { fRespBorderWidth = value; }

private:
    TOSCEBorderDetail *fParent = nullptr;
    TBorder fHeaderBorder;
    TBorderLine fHeaderBorderLine = blContinuous;
    TBorderLineWidth fHeaderBorderWidth = blwThin;
    TBorder fQuestionBorder;
    TBorderLine fQuestionBorderLine = blContinuous;
    TBorderLineWidth fQuestionBorderWidth = blwThin;
    TResponseBorderStyle fResponseBorder = rbsNone;
    TBorderLine fRespBorderLine = blContinuous;
    TBorderLineWidth fRespBorderWidth = blwThin;
};
