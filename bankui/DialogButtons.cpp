/*
 * Builds a dialog's button row through the form builder and wires Cancel to end the dialog with
 * mrCancel and Help to the form's help; no connection is made here for OK.
 */
#include "bankui/DialogButtons.h"

#include "shell/BaseForm.h"
#include "shell/FormBuilder.h"

#include <QBoxLayout>
#include <QPushButton>

QHBoxLayout *AddDialogButtons(QBoxLayout *layout, TfrmBase *dialog, QPushButton *&btnOK, QPushButton *&btnCancel,
                              QPushButton **btnHelp)
{
    const TFormBuilder form(dialog);
    QHBoxLayout *row = form.AddOkCancelRow(layout, QStringLiteral("OK"), QStringLiteral("Cancel"), btnOK, btnCancel);
    QObject::connect(btnCancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(mrCancel); });
    // A null btnHelp leaves the Help button out.
    if (btnHelp) {
        *btnHelp = form.AddButton(row, QStringLiteral("btnHelp"), QStringLiteral("&Help"));
        QObject::connect(*btnHelp, &QPushButton::clicked, dialog, [dialog] { dialog->ShowHelpForForm(); });
    }
    return row;
}
