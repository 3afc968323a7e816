#include "bankui/DialogButtons.h"

#include "shell/BaseForm.h"
#include "shell/UIHelpers.h"

#include <QBoxLayout>
#include <QPushButton>

QHBoxLayout *AddDialogButtons(QBoxLayout *layout, TfrmBase *dialog, QPushButton *&btnOK, QPushButton *&btnCancel,
                              QPushButton **btnHelp)
{
    AddOkCancelRow(layout, dialog, QStringLiteral("OK"), QStringLiteral("Cancel"), btnOK, btnCancel);
    auto *row = static_cast<QHBoxLayout *>(layout->itemAt(layout->count() - 1)->layout());
    QObject::connect(btnCancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(mrCancel); });
    if (btnHelp) {
        *btnHelp = new QPushButton(QStringLiteral("&Help"), dialog);
        (*btnHelp)->setObjectName(QStringLiteral("btnHelp"));
        (*btnHelp)->setAutoDefault(false);
        row->addWidget(*btnHelp);
        QObject::connect(*btnHelp, &QPushButton::clicked, dialog, [dialog] { dialog->ShowHelpForForm(); });
    }
    return row;
}
