/*
 * Puts the connection's questions to the user as dialogs of the dialog service. AskPassword builds
 * a masked input box and hands back what was typed; ShowSqlWarning needs just an OK.
 */
#include "shell/ConnectionPrompts.h"

#include "data/DbConnection.h"
#include "shell/DialogService.h"

#include <QDialog>
#include <QLineEdit>

bool TConnectionPrompts::AskPassword(const QString &host, const QString &database, const QString &user,
                                     QString &password)
{
    TInputRequest request;
    request.Caption = QStringLiteral("PostgreSQL Password");
    // The words used for an empty host or user serve the prompt alone; the arguments stay as they
    // are.
    const QString server = host.isEmpty() ? QStringLiteral("localhost") : host;
    const QString who = user.isEmpty() ? QStringLiteral("your user") : user;
    request.Prompt = QStringLiteral("Password of %1 for the database %2 on %3").arg(who, database, server);
    if (const QString notice = PasswordFileNotice(); !notice.isEmpty())
        request.Prompt += "\n" + notice.trimmed();
    request.Masked = true;
    // Run through the dialog service like every other window, so it can be driven where no one types.
    const std::unique_ptr<QDialog> dialog = TQtDialogService::BuildInputDialog(request);
    dialog->setObjectName(QStringLiteral("dlgPgPassword"));
    if (DialogService().ExecDialog(*dialog) != mrOK)
        return false;
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("edtInput"));
    // Written only after OK, so a cancelled prompt leaves the caller's password untouched. The
    // edit is emptied at once, before the dialog is destroyed at the return.
    password = edit->text();
    edit->clear();
    return true;
}

void TConnectionPrompts::ShowSqlWarning(const QString &text)
{
    TMessageRequest request;
    request.Text = text;
    request.Type = mtWarning;
    request.Buttons = mbOK;
    DialogService().MessageDlg(request);
}
