#pragma once
// The list rules of the question editor without its widgets: adding, deleting and moving items and
// extended-matching options with the answer key kept on the entry it meant, the option count kept in step with
// the responses of multi-answer items, the damaged stored values kept with the entry they belong to, the one
// level of expansion of chosen linked or related questions, the order of the statistics history and removing one
// examination's statistics.
#include "util/DateTime.h"

#include <QString>
#include <QStringList>

#include <functional>

class TBaseQuestion;
class TEMQuestion;
class TQnStats;
class TQuestion;

class TQuestionEditLists
{
public:
    explicit TQuestionEditLists(TQuestion &question);

    // --- items of the text of `language` (numbers from 1) ---
    // Appends a new item of the style and gives its number.
    int AddItem(int language);
    // Removes item n; a single correct answer on it becomes none, one after it moves down by one.
    bool DeleteItem(int language, int n);
    // Exchanges item n with the one before (left) or after it; a single correct answer stays on its item.
    bool MoveItem(int language, int n, bool left);

    // --- options of an extended-matching text (numbers from 1) ---
    // The text of `language` as extended matching; nullptr for a text of another style.
    TEMQuestion *EMText(int language) const;
    // Appends an option; every multi-answer item gets a response for it.
    int AddOption(int language);
    // Removes option n with its response in every multi-answer item; single answers on it become none, later
    // ones move down by one.
    bool DeleteOption(int language, int n);
    // Exchanges option n with the one before (up) or after it, with the responses of multi-answer items and the
    // single answers that name either.
    bool MoveOption(int language, int n, bool up);
    // Adds or removes options at the end until the text has `count`, keeping every multi-answer item's responses
    // one per option.
    void SyncOptionCount(int language, int count);

    // --- linked and related questions ---
    // The chosen numbers followed by the links (linked or related, as linksOf gives them) of each chosen
    // question other than 0 and self, each number once; only the chosen ones are expanded.
    static QStringList ExpandChosen(const QStringList &chosen, int self,
                                    const std::function<QStringList(int number)> &linksOf);
    // The numbers to append to a list: chosen, not 0, not self, in neither list yet.
    static QStringList NewLinks(const QStringList &chosen, int self, const QStringList &linked,
                                const QStringList &related);

    // --- statistics history ---
    // Negative when a sorts before b in column `column`: 0 the newest date first (then the higher number),
    // 1 the lowest number first, any other the subject without case.
    static int CompareHistory(const TQnStats &a, const TQnStats &b, int column);
    // Removes from every text the last record of that date and examination number.
    void DeleteStats(TDateTime testDate, int testNo);

private:
    TBaseQuestion *Text(int language) const;

    TQuestion &fQuestion;
};
