/*
 * Fills a station's inherit markers with the bank's values and turns matching values back into
 * markers. Resolve runs before the settings are edited and Restore afterwards, both against the
 * same two bank detail objects. The overloaded helpers hold the rule for each kind of value: a
 * border set, a float score or an enum with its own default. The item queries use the same
 * helpers, so drawing and editing agree on what is inherited.
 */
#include "osce/StationInheritance.h"

#include "model/OSCEBorderDetail.h"
#include "model/OSCEItem.h"
#include "model/OSCEScoreDetail.h"

#include <cmath>

namespace
{

const TBorder kDefaultBorder{bsDefault};

// A set holding bsDefault is replaced as a whole; sides stored beside the marker are not merged
// with the bank's.
TBorder Resolved(TBorder own, TBorder bank)
{
    return own.Contains(bsDefault) ? bank : own;
}

TBorder Restored(TBorder own, TBorder bank)
{
    return own == bank ? kDefaultBorder : own;
}

// NaN is the marker here, so a stored 0 counts as a real score and is kept.
float Resolved(float own, float bank)
{
    return std::isnan(own) ? bank : own;
}

// An unset score compares unequal even to an unset bank score, so NaN is returned as it came in.
float Restored(float own, float bank)
{
    return own == bank ? TOSCEScoreDetail::NaN : own;
}

template <typename E> E Resolved(E own, E marker, E bank)
{
    return own == marker ? bank : own;
}

// Only equality counts: a value picked by hand that matches the bank's also becomes the marker,
// and later follows the bank.
template <typename E> E Restored(E own, E marker, E bank)
{
    return own == bank ? marker : own;
}

} // namespace

// Both arguments are kept by reference, so the bank's detail objects must outlive this object.
TStationInheritance::TStationInheritance(const TOSCEBorderDetail &bankBorder, const TOSCEScoreDetail &bankScore)
    : fBankBorder(bankBorder), fBankScore(bankScore)
{
}

void TStationInheritance::Resolve(TOSCEBorderDetail &border, TOSCEScoreDetail &score) const
{
    border.SetHeaderBorder(Resolved(border.HeaderBorder(), fBankBorder.HeaderBorder()));
    border.SetQuestionBorder(Resolved(border.QuestionBorder(), fBankBorder.QuestionBorder()));
    border.SetResponseBorder(Resolved(border.ResponseBorder(), rbsDefault, fBankBorder.ResponseBorder()));
    border.SetRespBorderLine(Resolved(border.RespBorderLine(), blDefault, fBankBorder.RespBorderLine()));
    border.SetRespBorderWidth(Resolved(border.RespBorderWidth(), blwDefault, fBankBorder.RespBorderWidth()));
    score.SetQnMaxScore(QnMaxScore(score));
    score.SetQnWeightedScore(QnWeightedScore(score));
    score.SetQnPassMark(QnPassMark(score));
}

void TStationInheritance::Restore(TOSCEBorderDetail &border, TOSCEScoreDetail &score) const
{
    border.SetHeaderBorder(Restored(border.HeaderBorder(), fBankBorder.HeaderBorder()));
    border.SetQuestionBorder(Restored(border.QuestionBorder(), fBankBorder.QuestionBorder()));
    border.SetResponseBorder(Restored(border.ResponseBorder(), rbsDefault, fBankBorder.ResponseBorder()));
    border.SetRespBorderLine(Restored(border.RespBorderLine(), blDefault, fBankBorder.RespBorderLine()));
    border.SetRespBorderWidth(Restored(border.RespBorderWidth(), blwDefault, fBankBorder.RespBorderWidth()));
    score.SetQnMaxScore(Restored(score.QnMaxScore(), fBankScore.QnMaxScore()));
    score.SetQnWeightedScore(Restored(score.QnWeightedScore(), fBankScore.QnWeightedScore()));
    score.SetQnPassMark(Restored(score.QnPassMark(), fBankScore.QnPassMark()));
}

// Two steps, because the station's own style may itself be rbsDefault. With the item and station
// both at rbsDefault the first step still yields rbsDefault, and the second takes the bank's.
TResponseBorderStyle TStationInheritance::ItemResponseBorder(const TOSCEItem &item,
                                                             const TOSCEBorderDetail &station) const
{
    const TResponseBorderStyle own = Resolved(item.RespBorderStyle(), rbsDefault, station.ResponseBorder());
    return Resolved(own, rbsDefault, fBankBorder.ResponseBorder());
}

float TStationInheritance::QnMaxScore(const TOSCEScoreDetail &station) const
{
    return Resolved(station.QnMaxScore(), fBankScore.QnMaxScore());
}

float TStationInheritance::QnWeightedScore(const TOSCEScoreDetail &station) const
{
    return Resolved(station.QnWeightedScore(), fBankScore.QnWeightedScore());
}

float TStationInheritance::QnPassMark(const TOSCEScoreDetail &station) const
{
    return Resolved(station.QnPassMark(), fBankScore.QnPassMark());
}
