#pragma once
// What the selected-questions dialog does to its working list of questions, without its widgets: the order, the
// entries added from a search of the selector and removed, the copy to the program's question clipboard, the
// enabling rules of its commands, writing the list into a new examination, printing it (preview, printer, rich
// text, CSV per style) and exporting it through the question export dialog while every question stays locked.
#include "document/PrintDefs.h"

#include <QString>

#include <functional>

class QWidget;
class TBank;
class TDisplayQuestionList;
class TExam;
class TUser;

struct TQnSelectionActions {
    bool View = false, Up = false, Down = false, Add = false, Remove = false, Copy = false, Print = false,
         Export = false, Save = false;
};

// What the dialog's Print takes besides the list.
struct TQnSelectionPrintRequest {
    TBank *Bank = nullptr;
    QWidget *Owner = nullptr;
    bool ForceRTF = false;
    bool ForceExport = false;
    QString ExportFile;
    std::function<void(const QString &)> Status;
};

class TQnSelectionLogic
{
public:
    // The list stays the caller's; it keeps its entries in the order the user gives them from now on.
    explicit TQnSelectionLogic(TDisplayQuestionList *questions);

    TDisplayQuestionList *Questions() const { return fQuestions; }
    int Count() const;

    // focused: the focused row, -1 for none.
    TQnSelectionActions Actions(int focused, bool mayCreateExam, bool canAdd, bool exportAvailable) const;
    // Changes places with the entry before (delta -1) or after (+1); the entry's new index, or -1 when it cannot
    // move.
    int Move(int index, int delta);
    // Deletes and frees the entry.
    void Remove(int index);
    // The selector's found list cut to its selected entries, and every one of them not yet listed moved over;
    // gives how many were added.
    int AddFound(TDisplayQuestionList &found);
    // Empties the program's question clipboard and fills it with copies of the entries.
    void CopyToClipboard() const;
    // The examination questions the list fills: one per question, the items of an extended-matching one.
    int ProposedQuestionCount() const;
    // Writes the entries in list order into the working copy of a stored examination after its last position,
    // skipping a bank question the examination already holds, each with its audit line; status is told the
    // progress. Gives how many were placed.
    int PlaceInExam(TExam &exam, const TBank &bank, const std::function<void(const QString &)> &status = {});
    // The print-options dialog and the output it asks for; false when nothing was written or shown.
    bool Print(const TQnSelectionPrintRequest &request);
    // Locks every entry, hands the lockable ones to the export dialog and marks them locked for export when the
    // dialog wrote a QTI package with its lock box on; every lock is held until then. False when nothing was
    // exported.
    bool Export(QWidget *owner, TBank *bank, TUser *user, const std::function<void(const QString &)> &status = {});

private:
    TDisplayQuestionList *fQuestions;
};
