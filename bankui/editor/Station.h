#pragma once
// What the question editor does to a station beyond the values of its pages: the person sheets its station style
// gives, the responses an item gets from the response count, the tick-box columns of the examiner's and role
// player's sheets, the header border that goes back to following the bank, and what the borders, scores and
// responses dialogs are handed and give back. Works on the editor's question alone; saving it stays the caller's
// business.
#include "bankui/HigherWindows.h"
#include "util/TLHVDefs.h"

#include <functional>

#include <QString>
#include <QStringList>

class TCustomBank;
class TOSCEStation;
class TQuestion;

// How a dialog over a station went: whether its header or item was there, whether the dialog's values were taken,
// and the item's response count afterwards.
struct TStationDialogResult {
    bool Found = false;
    bool Accepted = false;
    int Responses = -1;
};

// The tick-box columns of one person sheet as the column headings dialog shows them.
struct TColumnHeadings {
    QString Caption;
    QStringList Headings;
    bool TickBox = false;
};

class TQuestionEditStation
{
public:
    TQuestionEditStation(TQuestion &question, const TCustomBank *bank);

    // Item itemNo (1-based) of sheet `language` gets `count` responses (a negative count is 0): new ones numbered
    // in the station's response numbering, the last ones removed. With all responses in one box the one left last
    // gets a bottom side, so the box stays closed. The station's response scores follow either way. Returns the
    // count reached; an item that is not there changes nothing and gives -1.
    int SetResponseCount(int language, int itemNo, int count, bool allBoxed);

    // How many responses item itemNo (1-based) of sheet `language` has; -1 when there is no such item.
    int ResponseCount(int language, int itemNo) const;

    // The question keeps the person sheets the station style at `styleIndex` gives: surplus sheets are dropped
    // with their items, missing ones created from the bank. An index that is no station style changes nothing.
    // Returns the number of sheets.
    int ApplyStationStyle(int styleIndex);

    // Only the examiner's (1) and the role player's (2) sheets have tick-box columns.
    static bool HasColumnHeadings(int language) { return language == 1 || language == 2; }
    // The station's columns for the sheet; they are station settings, kept with the candidate's sheet.
    TColumnHeadings ColumnHeadings(int language) const;
    void StoreColumnHeadings(int language, const TColumnHeadings &headings);

    // Header sides equal to the bank's are stored as following the bank.
    TBorder StoredHeaderBorder(TBorder sides) const;

    // The dialogs run over the header (itemNo 0) or item itemNo of sheet `language`. Each fills the request the
    // caller captioned with the values as they apply, inherited ones resolved, and takes back what an accepted
    // dialog gives unless the request is read-only.
    template <class R> using TDialog = std::function<bool(R &request)>;
    // The header's borders are kept with the candidate's sheet; sides that follow the bank show the bank's.
    TStationDialogResult EditBorders(int language, int itemNo, TStationBordersRequest request,
                                     const TDialog<TStationBordersRequest> &dialog);
    // The dialog changes a working copy of the sheet, which replaces the sheet when accepted. Response borders
    // that inherit resolve through the item, the settings' sheet and the bank.
    TStationDialogResult EditResponses(int language, int itemNo, int settingsLanguage, TStationResponsesRequest request,
                                       const TDialog<TStationResponsesRequest> &dialog);
    // The item's scores with the bank's defaults filled in; a cancelled dialog leaves the item exactly as it was,
    // unset scores included.
    TStationDialogResult EditScores(int language, int itemNo, TCustomBank *bank, TStationScoresRequest request,
                                    const TDialog<TStationScoresRequest> &dialog);

private:
    TOSCEStation *Sheet(int language) const;

    TQuestion &fQuestion;
    const TCustomBank *fBank;
};
