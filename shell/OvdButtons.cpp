/*
 * Lays the buttons out at the right of a fixed-height row and turns clicks into actions on the
 * form that holds them. That form is looked up through the parent chain at each click, so the row
 * may sit at any depth inside it. Without such a form a click does nothing here, though other
 * slots connected to the buttons still run.
 */
#include "shell/OvdButtons.h"

#include "shell/BaseForm.h"
#include "shell/FormBuilder.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>

TfraButtons::TfraButtons(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("fraButtons"));
    resize(451, 50);
    setFixedHeight(50);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);

    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setFixedSize(240, 50);
    const TFormBuilder buttons(pnlButtons);
    btnOK = buttons.Button(QStringLiteral("btnOK"), QStringLiteral("&OK"), TFormBuilder::adOnFocus);
    btnOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    btnOK->setGeometry(16, 9, 93, 30);
    btnOK->setDefault(true);
    btnCancel = buttons.Button(QStringLiteral("btnCancel"), QStringLiteral("&Cancel"), TFormBuilder::adOnFocus);
    btnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    btnCancel->setGeometry(128, 9, 93, 30);
    btnCancel->setProperty("cancelButton", true);
    layout->addWidget(pnlButtons);

    // Help has a panel of its own, so hiding that panel lets the stretch move the other two
    // buttons to the right edge.
    pnlHelp = new QWidget(this);
    pnlHelp->setObjectName(QStringLiteral("pnlHelp"));
    pnlHelp->setFixedSize(107, 50);
    btnHelp = TFormBuilder(pnlHelp).Button(QStringLiteral("btnHelp"), QStringLiteral("&Help"));
    btnHelp->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    btnHelp->setGeometry(3, 9, 93, 30);
    layout->addWidget(pnlHelp);

    connect(btnOK, &QPushButton::clicked, this, &TfraButtons::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfraButtons::btnCancelClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfraButtons::btnHelpClick);
}

void TfraButtons::SetReadOnly(bool readOnly)
{
    btnOK->setVisible(!readOnly);
    // Leaving stays possible in either mode, even if Cancel was disabled before. Captioned
    // "&Close", it still ends a modal form with mrCancel.
    btnCancel->setEnabled(true);
    btnCancel->setText(readOnly ? QStringLiteral("&Close") : QStringLiteral("&Cancel"));
}

// Climbs from the direct parent and returns the nearest TfrmBase, or null when there is none.
TfrmBase *TfraButtons::OwnerForm() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *form = qobject_cast<TfrmBase *>(w))
            return form;
    return nullptr;
}

// A modal result closes only a form that is shown modally; elsewhere the click is for the form's own handler.
void TfraButtons::btnOKClick()
{
    if (QDialog *form = OwnerForm(); form && form->isModal())
        form->done(mrOK);
}

void TfraButtons::btnCancelClick()
{
    if (QDialog *form = OwnerForm(); form && form->isModal())
        form->done(mrCancel);
}

void TfraButtons::btnHelpClick()
{
    // Unlike OK and Cancel, Help also works on a form that is not modal.
    if (TfrmBase *form = OwnerForm())
        form->ShowHelpForForm();
}
