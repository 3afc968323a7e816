#pragma once
// The questions view's print and preview of one question (or one person's sheet of a station) through a hidden,
// read-only question editor, and the export, import and selection commands that hand questions to other windows.
// The examination views and the export dialog drive the print and preview without the view being shown; a
// print holds the question's edit lock unless it is the export's, whose questions are locked already.
#include "bankui/HigherWindows.h"
#include "document/PrintDefs.h"

#include <QString>

class TBank;
class TfrmQuestionChild;
class TfrmQuestionEdit;
class TQuestion;

class TQuestionViewPrint
{
public:
    explicit TQuestionViewPrint(TfrmQuestionChild &view) : fView(view) {}

    // Offers the commands to the view's actions and its sheet menus; the export, import and selection windows
    // come from the program's higher windows, and one that is not there leaves its command disabled with its
    // hint.
    void Register();

    // Language 0, or the person sheet 0 candidate, 1 examiner, 2 role player; the editor's print result, 0 when
    // nothing was printed.
    int PrintQuestion(int language);
    // The current question written to file as the export's rich text or CSV (through the print options, which
    // the output fills in), under the export's locks; the print's result.
    int ExportQuestion(TForcedOutput output, const QString &file);
    void PreviewQuestion(int language);

    // Hands the view's bank and category to the import window, the category pane's edits saved first; after an
    // import the pane and the list are read again.
    void ImportQuestions();

    // Locks and checks the selected questions, then hands them to the export window.
    void ExportQuestions();

private:
    QString Label() const;
    void SetStatus(const QString &text) const;
    // The current question's stored row loaded into the question; false (status set) when it is missing.
    bool LoadCurrent(TQuestion &question) const;
    // The hidden editor set up on the loaded question for the language, the examination's view of it applied.
    void PrepareEditor(TfrmQuestionEdit &editor, TQuestion &question, int language, TForcedOutput output,
                       const QString &file) const;
    int Print(int language, TForcedOutput output, const QString &file);

    TfrmQuestionChild &fView;
};
