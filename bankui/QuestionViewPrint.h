#pragma once
// The questions view's print and preview of one question (or one person's sheet of a station) through a hidden,
// read-only question editor, and the export, import and selection commands that hand questions to other windows.
// The examination views and the export dialog drive the print and preview without the view being shown; a
// print holds the question's edit lock unless the export dialog, which locked the questions itself, forces RTF
// or CSV output.
#include <QString>

class TfrmQuestionChild;
class TfrmQuestionEdit;
class TQuestion;

class TQuestionViewPrint
{
public:
    explicit TQuestionViewPrint(TfrmQuestionChild &view) : fView(view) {}

    // Offers the commands to the view's actions and its sheet menus; the windows that are not in this version
    // leave theirs disabled with a hint that says so.
    void Register();

    // Language 0, or the person sheet 0 candidate, 1 examiner, 2 role player; the editor's print result, 0 when
    // nothing was printed.
    int PrintQuestion(int language);
    void PreviewQuestion(int language);

private:
    QString Label() const;
    void SetStatus(const QString &text) const;
    // The current question's stored row loaded into the question; false (status set) when it is missing.
    bool LoadCurrent(TQuestion &question) const;
    // The hidden editor set up on the loaded question for the language, the examination's view of it applied.
    void PrepareEditor(TfrmQuestionEdit &editor, TQuestion &question, int language) const;

    TfrmQuestionChild &fView;
};
