#pragma once
// What the selected-questions dialog does to its working list of questions, without its widgets: the order, the
// entries added from a search of the selector and removed, the copy to the program's question clipboard, the
// enabling rules of its commands, writing the list into a new examination, printing it (preview, printer, rich
// text, CSV per style) and exporting it through the question export dialog while every question stays locked.
// It opens no window itself: the print's options come from the window, and what it has to say comes back in its
// outcome or goes to the prompts the window gives.
#include "document/PrintDefs.h"
#include "exam/ExamPrint.h"

#include <QString>

#include <functional>
#include <vector>

class IPrompts;
class QWidget;
class TBank;
class TDisplayQuestionList;
class TExam;
class TQuestion;
class TUser;

struct TQnSelectionActions {
    bool View = false, Up = false, Down = false, Add = false, Remove = false, Copy = false, Print = false,
         Export = false, Save = false;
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
    // The entries written in list order into the output the options name (chosen in the print-options dialog by
    // the window): the report to show, the files written, and why nothing was when it was not.
    TPrintOutcome Print(TBank *bank, const TReportOptions &options,
                        const std::function<void(const QString &)> &status = {});
    // Locks every entry, hands the lockable ones to the export dialog and marks them locked for export when the
    // dialog wrote a QTI package with its lock box on; every lock is held until then. The prompts are asked
    // about a question another user edits. False when nothing was exported.
    // print writes the outputs the export window leaves to its opener (rich text, CSV) through this list's print.
    bool Export(IPrompts &prompts, QWidget *owner, TBank *bank, TUser *user,
                const std::function<void(const QString &)> &status = {},
                const std::function<TWorkOutcome(TForcedOutput output, const QString &file)> &print = {});

private:
    static void MarkLockedForExport(const std::vector<TQuestion *> &questions, TUser *user);

    TDisplayQuestionList *fQuestions;
};
