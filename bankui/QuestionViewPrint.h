#pragma once
// The questions view's print and preview of one question (or one person's sheet of a station) through a hidden,
// read-only question editor, and the export, import and selection commands that hand questions to other windows.
// The examination views and the export dialog drive the print and preview without the view being shown; a
// print holds the question's edit lock unless the export dialog, which locked the questions itself, forces RTF
// or CSV output.
#include <QString>

#include <functional>
#include <vector>

class TBank;
class TfrmQuestionChild;
class TfrmQuestionEdit;
class TQuestion;

// What the questions view hands to the question export window: the checked questions, loaded in full and
// locked for as long as the window is open.
struct TQuestionExportRequest {
    TBank *Bank = nullptr;
    TfrmQuestionChild *SenderForm = nullptr;
    bool FromExam = false;
    // Every question's style can go to QTI (single correct answer to extended matching).
    bool AllowQTI = true;
    // Every question is an essay, a short written answer or a station.
    bool AllowOSCE = true;
    // A station is among them: the window exports a station examination.
    bool OsceExam = false;
    bool MultipleQuestions = false;
    std::vector<TQuestion *> QuestionList; // the view's entries, in list order
};
// Shows the export window modally with the request; its modal result.
using TQuestionExportWindow = std::function<int(TQuestionExportRequest &)>;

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

    // The export command runs once the export window is there (nullptr: disabled again, saying why).
    void SetExportWindow(TQuestionExportWindow window);
    // Locks and checks the selected questions, then hands them to the export window.
    void ExportQuestions();

private:
    QString Label() const;
    void SetStatus(const QString &text) const;
    // The current question's stored row loaded into the question; false (status set) when it is missing.
    bool LoadCurrent(TQuestion &question) const;
    // The hidden editor set up on the loaded question for the language, the examination's view of it applied.
    void PrepareEditor(TfrmQuestionEdit &editor, TQuestion &question, int language) const;

    TfrmQuestionChild &fView;
    TQuestionExportWindow fExportWindow;
};
