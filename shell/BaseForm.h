#pragma once
// The base of every window: help contexts computed from the form key and a sub-context, read-only mode, the
// message boxes (through the dialog service) and docking into a panel. It is a QDialog so that any window can
// be shown modally and closed with a modal result, as every window of the program could be.
#include "shell/DialogService.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

struct QMetaObject;

// Shows the help topic of a context; set by the program once its help viewer exists. Without one, help requests
// do nothing.
using THelpHandler = std::function<void(int helpContext)>;
void SetHelpHandler(THelpHandler handler);
void ShowHelpContext(int helpContext);

// Whether the command line switches help designer mode on: an argument "/h" of its own. Matching " /h" anywhere in
// the joined command line would also switch it on for any file argument under /home.
bool CommandLineHasHelpDesignerSwitch(const QStringList &arguments);

class TfrmBase : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBase(QWidget *owner = nullptr);
    ~TfrmBase() override;

    const QString &Purpose() const { return fPurpose; }
    void SetPurpose(const QString &purpose) { fPurpose = purpose; }
    bool FormReadOnly() const { return fFormReadOnly; }
    // Stores the flag and walks the form and everything it holds.
    virtual void SetFormReadOnly(bool readOnly);

    // The key for help contexts and saved settings: the class name unless a form says otherwise.
    virtual QString GetFormKey() const;
    // Purpose unless a form says otherwise (per page, per mode).
    virtual QString GetHelpSubContext(QWidget *control) const;
    virtual void AdjustHelpControl(QWidget *&control) const;
    // Edits (line, text and spin edits) become read-only; tables, trees, combo boxes, buttons, check boxes, radio
    // buttons and actions are disabled; anything else is left alone.
    virtual void SetComponentReadOnly(QObject *component, bool readOnly);
    // A component that needs its own treatment is handled here; the base handles the OK / Cancel / Help frame.
    virtual void HandleComponentReadOnly(QObject *component, bool readOnly, bool &handled);
    // Walks component and every object it holds. With classes, SetComponentReadOnly runs once for each listed
    // class the component derives from.
    virtual void SetComponentsReadOnly(QObject *component, bool readOnly,
                                       const QList<const QMetaObject *> &classes = {});
    virtual int GetHelpContext(QWidget *control);
    // Places the form inside parent: filling it, without a border.
    virtual void Embed(QWidget *parent);

    void ShowHelpForForm();
    bool ShowHelpForWinControl(QWidget *control);
    // The form key, and "_" with the sub-context when there is one.
    QString GetHashBase(QWidget *control) const;
    static bool IsHelpDesignerMode();

    // A help context of 0 or less is replaced by the form's own.
    int MessageDlg(const QString &text, TMsgDlgType type, int helpContext, TMsgDlgButtons buttons);
    int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgBtn defaultButton, int helpContext,
                   TMsgDlgButtons buttons);
    // The help context comes from the form class's key and the sub-context.
    static int MessageDlg(const QString &text, TMsgDlgType type, const QString &subContext,
                          const QMetaObject *formClass, TMsgDlgButtons buttons);
    static int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgBtn defaultButton, const QString &subContext,
                          const QMetaObject *formClass, TMsgDlgButtons buttons);
    // The class name, "_" and the sub-context when both are there; the sub-context alone without a class.
    static QString GetHelpContextHashBase(const QMetaObject *formClass, const QString &subContext);
    // In help designer mode lets the help author read (and change) the context; otherwise returns it unchanged.
    static int HelpDesignerPrompt(const QString &hashBase, int helpContext);

    // Asks for a whole number (digits only); true only on OK with an integer, which then becomes value.
    bool InputNumber(const QString &caption, const QString &prompt, int &value);
    static bool InputQueryStretch(const QString &caption, const QString &prompt, QString &text);

    // The result the form is closing with (mrNone while open).
    int ModalResult() const { return fModalResult; }

public slots:
    // Closing goes through CloseQuery first; a refusal keeps the window open.
    void done(int result) override;
    // Escape and the window's close button mean Cancel, as users of dialogs expect.
    void reject() override;

protected:
    // Whether the form may close now; ModalResult() holds the result it would close with.
    virtual bool CloseQuery();
    void keyPressEvent(QKeyEvent *event) override;
    // A window never opens larger than the screen's available area, whatever its texts ask for.
    void showEvent(QShowEvent *event) override;

private:
    QString fPurpose;
    bool fFormReadOnly = false;
    int fModalResult = mrNone;
};
