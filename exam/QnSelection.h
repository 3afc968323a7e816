#pragma once
// The selected-questions dialog of the questions view's selection wizard: the questions a search of the selector
// found, in a list the user orders, views, trims and adds to, copies to the question clipboard, prints or writes
// as a report or CSV files, exports, and saves as a new examination. The list is the caller's and is changed in
// place; the dialog closes with Close only.
#include "exam/QnSelectionLogic.h"
#include "shell/BaseDialogForm.h"

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QToolBar;
class QTreeWidget;
class TBank;
class TDisplayQuestion;
class TDisplayQuestionList;
class TfraButtons;
class TovDataset;
class TUser;

class TfrmQnSelection : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmQnSelection(QWidget *owner = nullptr);
    ~TfrmQnSelection() override;

    TDisplayQuestionList *Questions() const { return fQuestions; }
    void SetQuestions(TDisplayQuestionList *questions);
    TovDataset *QuestionTable() const { return fQuestionTable; }
    void SetQuestionTable(TovDataset *table) { fQuestionTable = table; }
    TBank *SelectedBank() const { return fBank; }
    void SetSelectedBank(TBank *bank) { fBank = bank; }
    TUser *SelectedUser() const { return fUser; }
    void SetSelectedUser(TUser *user) { fUser = user; }
    bool ForceRTF() const { return fForceRTF; }
    void SetForceRTF(bool value) { fForceRTF = value; }
    bool ForceExport() const { return fForceExport; }
    void SetForceExport(bool value) { fForceExport = value; }
    const QString &ExportFile() const { return fExportFile; }
    void SetExportFile(const QString &file) { fExportFile = file; }
    // The display question of the focused row; nullptr when none is focused.
    TDisplayQuestion *Selected() const;

    // Add runs the question selector over the bank through this search, which fills the list it is given with
    // what was found (the chosen entries marked selected) and answers true on OK. Without one Add stays off.
    using TSelectorSearch = std::function<bool(TDisplayQuestionList &found)>;
    void SetSelectorSearch(TSelectorSearch search) { fSelectorSearch = std::move(search); }

    // One row per entry in list order; the row given (the first by default) is focused afterwards.
    void BuildRows(int focus = 0);
    void UpdateActions();
    // The main window, the tool bar and the buttons together; enabling applies the command rules.
    void EnableDialog(bool enabled);
    void MoveQuestion(int delta);

    // Commands, as the tool bar and the pop-up menu run them.
    void ViewQuestion();
    void AddQuestions();
    void RemoveQuestion();
    void CopyQuestions();
    void PrintQuestions();
    // The print path, with the outputs forced as the Force and ExportFile properties say.
    TWorkOutcome RunPrint();
    void ExportQuestions();
    void SaveAsExam();

    QTreeWidget *lvQuestions = nullptr;
    QToolBar *tbQuestions = nullptr;
    QMenu *pupQuestions = nullptr;
    TfraButtons *fraButtons = nullptr;
    QAction *actView = nullptr, *actUp = nullptr, *actDown = nullptr, *actAdd = nullptr, *actRemove = nullptr,
            *actCopy = nullptr, *actPrint = nullptr, *actExport = nullptr, *actSave = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    int FocusedRow() const;
    void SetStatus(const QString &text) const;

    TDisplayQuestionList *fQuestions = nullptr;
    std::unique_ptr<TQnSelectionLogic> fLogic;
    TovDataset *fQuestionTable = nullptr;
    TBank *fBank = nullptr;
    TUser *fUser = nullptr;
    bool fForceRTF = false, fForceExport = false;
    QString fExportFile;
    TSelectorSearch fSelectorSearch;
};
