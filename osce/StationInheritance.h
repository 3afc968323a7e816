#pragma once
// What a station's settings and its items inherit from the bank. A station stores an inherit marker (a border set
// holding bsDefault, rbsDefault, blDefault, blwDefault, an unset item score) wherever it takes the bank's value;
// the settings dialog shows real values only, so the markers are resolved before it opens and every value equal
// to the bank's becomes its marker again after OK.
#include "util/TLHVDefs.h"

class TOSCEBorderDetail;
class TOSCEItem;
class TOSCEScoreDetail;

class TStationInheritance
{
public:
    TStationInheritance(const TOSCEBorderDetail &bankBorder, const TOSCEScoreDetail &bankScore);

    // Every marker of the station replaced by the bank's value.
    void Resolve(TOSCEBorderDetail &border, TOSCEScoreDetail &score) const;
    // Every value equal to the bank's turned back into its marker.
    void Restore(TOSCEBorderDetail &border, TOSCEScoreDetail &score) const;

    // The response box style an item's boxes are drawn with: the item's own, else the station's, else the bank's.
    TResponseBorderStyle ItemResponseBorder(const TOSCEItem &item, const TOSCEBorderDetail &station) const;
    // The item scores in force: the station's when set, else the bank's.
    float QnMaxScore(const TOSCEScoreDetail &station) const;
    float QnWeightedScore(const TOSCEScoreDetail &station) const;
    float QnPassMark(const TOSCEScoreDetail &station) const;

private:
    const TOSCEBorderDetail &fBankBorder;
    const TOSCEScoreDetail &fBankScore;
};
