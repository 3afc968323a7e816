#pragma once
// The rows of a question CSV export, one string list per question style: questions of different styles have
// different columns, so each style becomes a file of its own. Line 0 of a list is its heading row when it
// carries the heading marker.
#include "util/StringList.h"
#include "util/TLHVDefs.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <exception>
#include <functional>

class TQuestionStyleList
{
public:
    TStringList &operator[](TQuestionStyle style) { return fLists[Slot(style)]; }
    const TStringList &operator[](TQuestionStyle style) const { return fLists[Slot(style)]; }

    // The object that marks line 0 as the heading row.
    static void *HeadingMarker() { return reinterpret_cast<void *>(std::intptr_t(1)); }
    static bool IsHeadingRow(const TStringList &list) { return !list.IsEmpty() && list.Objects(0) == HeadingMarker(); }

    int NonEmptyCount() const;
    // Where the list of a style goes: the chosen file itself when it is the only list to write, else the chosen
    // name with its extension replaced by a blank, the style caption (made fit for a file name) and ".csv".
    static QString StyleFileName(const QString &fileName, TQuestionStyle style);
    // Removes the chosen file and every style file an earlier export of that name may have left.
    static void DeleteFiles(const QString &fileName);
    // Writes a list to its target; the default saves it as a CSV file there.
    using TWriter = std::function<void(const QString &target, const TStringList &rows)>;
    // A file that could not be written, and what stopped it.
    using TFailure = std::function<void(const QString &target, const std::exception &error)>;
    // Writes every non-empty list (none for the styles without texts) through write. A file that cannot be
    // written goes to failed, for the caller to report in its own words, and the others are still written.
    // Gives the files written.
    QStringList SaveToFiles(const QString &fileName, const TFailure &failed, const TWriter &write = {}) const;

private:
    static std::size_t Slot(TQuestionStyle style);
    std::array<TStringList, QuestionStyleCount> fLists;
};
