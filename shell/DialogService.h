#pragma once
// Every modal question, message, file or folder choice and the please-wait window go through one service, so
// that a test can answer them from a script and see what was asked. Production code never shows a
// QMessageBox or QFileDialog itself; only TQtDialogService does.
#include <QFlags>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class QDialog;
class QMessageBox;
class QWidget;

// The class library's modal results; QDialog::exec returns them unchanged.
enum TModalResult : int {
    mrNone = 0,
    mrOK = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrClose = 11
};

enum TMsgDlgType : int { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : int {
    mbNone = 0,
    mbYes = 0x0001,
    mbNo = 0x0002,
    mbOK = 0x0004,
    mbCancel = 0x0008,
    mbAbort = 0x0010,
    mbRetry = 0x0020,
    mbIgnore = 0x0040,
    mbAll = 0x0080,
    mbNoToAll = 0x0100,
    mbYesToAll = 0x0200,
    mbHelp = 0x0400,
    mbClose = 0x0800
};
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)

// The modal result a button gives (mbHelp gives none, it never closes the box).
int ModalResultOfButton(TMsgDlgBtn button);
// The class library's choice when the caller names no default: OK, else Yes, else Retry.
TMsgDlgBtn DefaultButtonFor(TMsgDlgButtons buttons);
// The button that Escape presses: Cancel, else No, else OK.
TMsgDlgBtn CancelButtonFor(TMsgDlgButtons buttons);
// "Warning", "Error", "Information", "Confirm", or the application's name for mtCustom.
QString MessageCaption(TMsgDlgType type);

struct TMessageRequest {
    QString Text;
    TMsgDlgType Type = mtInformation;
    TMsgDlgButtons Buttons = mbOK;
    TMsgDlgBtn DefaultButton = mbNone; // mbNone: DefaultButtonFor(Buttons)
    int HelpContext = 0;
    QWidget *Owner = nullptr;
    QString Title; // empty: the caption of the message type
    // A button's own caption in place of the standard one ("&Save" for mbYes); its modal result stays the same.
    QMap<int, QString> Captions;
};

struct TInputRequest {
    QString Caption;
    QString Prompt;
    QString Text;            // the starting text
    bool DigitsOnly = false; // the edit accepts the digits 0-9 only
    bool Masked = false;     // the edit shows no typed character, for a secret
    QWidget *Owner = nullptr;
};

enum class TFileDialogKind { Open, Save, Folder };

struct TFileRequest {
    TFileDialogKind Kind = TFileDialogKind::Open;
    QString Title;
    QString InitialDir;
    QString FileName;
    QString Filter;      // Qt form: "Text files (*.txt);;All files (*)"
    int FilterIndex = 1; // the filter shown first, counted from 1
    QString DefaultExt;
    bool AllowMultiSelect = false;
    bool OverwritePrompt = false;
    QWidget *Owner = nullptr;
};

struct TFileAnswer {
    bool Accepted = false;
    QStringList Files; // one entry unless multi-select; the folder for TFileDialogKind::Folder
    int FilterIndex = 1;
};

class IDialogService
{
public:
    virtual ~IDialogService() = default;
    // The modal result of the button pressed.
    virtual int MessageDlg(const TMessageRequest &request) = 0;
    // True with the edited text on OK.
    virtual bool InputQuery(const TInputRequest &request, QString &text) = 0;
    virtual TFileAnswer ChooseFile(const TFileRequest &request) = 0;
    // Shows one of the program's own dialogs modally and returns its modal result.
    virtual int ExecDialog(QDialog &dialog) = 0;
    // Shows a window that stays up while work goes on (the please-wait window).
    virtual void ShowModeless(QWidget &window) = 0;
    // Lets pending events (a Cancel click, a repaint) through during a long operation.
    virtual void ProcessEvents() = 0;
};

// The real service on Qt's dialogs.
class TQtDialogService : public IDialogService
{
public:
    int MessageDlg(const TMessageRequest &request) override;
    bool InputQuery(const TInputRequest &request, QString &text) override;
    TFileAnswer ChooseFile(const TFileRequest &request) override;
    int ExecDialog(QDialog &dialog) override;
    void ShowModeless(QWidget &window) override;
    void ProcessEvents() override;

    // The boxes as they are shown, for the real service and for looking at them.
    static std::unique_ptr<QMessageBox> BuildMessageBox(const TMessageRequest &request);
    static std::unique_ptr<QDialog> BuildInputDialog(const TInputRequest &request);
};

// The service in use: TQtDialogService unless one was installed.
IDialogService &DialogService();
// Installs a service (nullptr goes back to the real one) and returns the one it replaced, which the caller
// puts back. The service is not owned.
IDialogService *SetDialogService(IDialogService *service);

// The width a window needs for its title bar to show `caption` whole: the desktop adds the program's name and
// sets it in a bolder font beside the window's icon and buttons.
int TitleBarWidth(const QWidget &window, const QString &caption);

// Delphi's filter text ("Text files|*.txt;*.log|All files|*.*") in Qt's form.
QString QtFilterFromDelphi(const QString &filter);
