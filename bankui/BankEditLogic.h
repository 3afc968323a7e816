#pragma once
// The rules of the bank details and save-as dialogs that need no widget: the internal name made from a name, and
// which controls the details dialog shows, with which captions, for a bank's default question style.
#include "util/TLHVDefs.h"

#include <QString>

class TDefaults;

// Trimmed, upper case, without control characters, blanks and ASCII punctuation; longer than 8 characters, the
// first 4 and the last 4 joined. "Cardiology 2nd Year" gives "CARDYEAR".
QString InternalBankName(const QString &text);

struct TBankEditLayout {
    bool ItemNumberingVisible = true; // item numbering, its separator and the number of items
    bool NoItemsEnabled = false;
    bool NoOptionsVisible = false;
    bool CorrectVisible = false, IncorrectVisible = false, VoidVisible = false;
    bool BordersVisible = false;
    // The number of items is set to 0 for the style.
    bool NoItemsZero = false;
    // A new bank of the style takes these three scores; otherwise its scores stay.
    bool SetsNewBankScores = false;
    float NewBankScores[3] = {0, 0, 0};
    QString QuestionLabel; // the question label the settings take for the style
    QString StyleCaption, QnNumberingCaption, ItemNumberingCaption, NoItemsCaption, NoOptionsCaption;
    QString CorrectCaption, IncorrectCaption, VoidCaption, BordersCaption;
};

TBankEditLayout BankEditLayout(TQuestionStyle style, const TDefaults &defaults);

// The entries of the numbering lists; entry i is number style i + 1.
QStringList BankNumberingEntries();
