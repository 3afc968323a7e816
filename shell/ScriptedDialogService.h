#pragma once
// A dialog service for tests: it answers from a script, in order, and records every request (text, buttons,
// default button, help context, dialog name). Creating it installs it; destroying it puts back the service that
// was in use. A request for which the script holds no step, or a step of another kind, is answered with the
// cancelling answer and noted in Problems(), so a test sees it instead of hanging on a real dialog.
#include "shell/DialogService.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

class TScriptedDialogService : public IDialogService
{
public:
    enum class TKind { Message, Input, File, Dialog, Modeless };

    struct TRecord {
        TKind Kind = TKind::Message;
        QString Text;    // message text, input prompt, file dialog title
        QString Caption; // input caption, a message's own title, the dialog's window title
        TMsgDlgType Type = mtInformation;
        TMsgDlgButtons Buttons;
        TMsgDlgBtn DefaultButton = mbNone; // as the box would show it (the class library's choice when none given)
        int HelpContext = 0;
        QString InputText;   // the text an input box started with; a file dialog's file name
        QString InitialDir;  // the folder a file dialog opens in
        int FilterIndex = 1; // the filter a file dialog shows first
        bool DigitsOnly = false;
        TFileDialogKind FileKind = TFileDialogKind::Open;
        QString DialogName;          // objectName of the dialog or window
        QMap<int, QString> Captions; // a message's buttons captioned in place of their standard captions
    };

    TScriptedDialogService();
    ~TScriptedDialogService() override;
    TScriptedDialogService(const TScriptedDialogService &) = delete;
    TScriptedDialogService &operator=(const TScriptedDialogService &) = delete;

    // --- the script ---
    TScriptedDialogService &AnswerMessage(int modalResult);
    TScriptedDialogService &AnswerInput(bool ok, const QString &text = QString());
    TScriptedDialogService &AnswerFile(const QStringList &files, int filterIndex = 1);
    TScriptedDialogService &CancelFile();
    // The driver runs inside the dialog's own modal loop once it is shown; it clicks and types through object
    // names. A dialog the driver leaves open is closed with the cancelling result.
    TScriptedDialogService &DriveDialog(std::function<void(QDialog &)> driver);

    const std::vector<TRecord> &Requests() const { return fRecords; }
    const TRecord &Last() const { return fRecords.back(); }
    // Requests of one kind, in order.
    std::vector<TRecord> RequestsOf(TKind kind) const;
    int Remaining() const { return int(fSteps.size()); }
    const QStringList &Problems() const { return fProblems; }

    int MessageDlg(const TMessageRequest &request) override;
    bool InputQuery(const TInputRequest &request, QString &text) override;
    TFileAnswer ChooseFile(const TFileRequest &request) override;
    int ExecDialog(QDialog &dialog) override;
    void ShowModeless(QWidget &window) override;
    void ProcessEvents() override;

private:
    struct TStep {
        TKind Kind;
        int Result = mrNone;
        bool Accepted = false;
        QString Text;
        QStringList Files;
        int FilterIndex = 1;
        std::function<void(QDialog &)> Driver;
    };
    bool Take(TKind kind, TStep &step, const QString &what);

    std::deque<TStep> fSteps;
    std::vector<TRecord> fRecords;
    QStringList fProblems;
    IDialogService *fPrevious = nullptr;
};
