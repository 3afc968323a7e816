/*
 * Puts a question to the user and turns the button pressed, together with the tick box, into a
 * single or a "to all" answer. Execute shows the dialog modally, the button's click stores the
 * answer in fResult through Answer and closes the dialog, and Execute then returns fResult. The
 * setters only store their value while the dialog is hidden; UpdateLayout carries the fields over
 * to the widgets when it is shown. CheckExecute lets a loop pass its last answer back in, so a "to
 * all" given once can stand for later objects.
 */
#include "shell/YesNoToAll.h"

#include "shell/FormBuilder.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmYesNoToAll::TfrmYesNoToAll(QWidget *owner) : TfrmBase(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmYesNoToAll"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The dialog stays at its layout's size hint, so it follows a longer message or a hidden
    // button and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    lblMessage = build.Label(QStringLiteral("lblMessage"), fText);
    lblMessage->setWordWrap(true);
    lblMessage->setMinimumWidth(320);
    lblMessage->setContentsMargins(16, 16, 16, 8);
    layout->addWidget(lblMessage);

    chkDontAsk = build.Check(QStringLiteral("chkDontAsk"), QStringLiteral("Don't ask this question again"));
    auto *checkRow = new QHBoxLayout;
    checkRow->setContentsMargins(32, 16, 16, 16);
    checkRow->addWidget(chkDontAsk);
    layout->addLayout(checkRow);

    pnlButtons = build.Make<QWidget>(QStringLiteral("pnlButtons"));
    auto *buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(8, 0, 16, 12);
    buttons->setSpacing(16);
    buttons->addStretch(1);
    const TFormBuilder row(pnlButtons);
    btnYes = row.AddButton(buttons, QStringLiteral("btnYes"), QStringLiteral("&Yes"), TFormBuilder::adOnFocus);
    btnYes->setDefault(true);
    btnNo = row.AddButton(buttons, QStringLiteral("btnNo"), QStringLiteral("&No"), TFormBuilder::adOnFocus);
    btnNo->setProperty("cancelButton", true);
    btnSkip = row.AddButton(buttons, QStringLiteral("btnSkip"), QStringLiteral("&Skip"), TFormBuilder::adOnFocus);
    btnSkip->setProperty("cancelButton", true);
    for (QPushButton *button : {btnYes, btnNo, btnSkip})
        button->setMinimumSize(75, 27);
    layout->addWidget(pnlButtons);

    connect(btnYes, &QPushButton::clicked, this, [this] { Answer(ynYes, ynYesToAll); });
    connect(btnNo, &QPushButton::clicked, this, [this] { Answer(ynNo, ynNoToAll); });
    connect(btnSkip, &QPushButton::clicked, this, [this] { Answer(ynSkip, ynSkipAll); });
    connect(chkDontAsk, &QCheckBox::toggled, this, [this] { UpdateLayout(); });
    UpdateLayout();
}

void TfrmYesNoToAll::SetText(const QString &text)
{
    fText = text;
    if (isVisible())
        UpdateLayout();
}

void TfrmYesNoToAll::SetShowNo(bool value)
{
    fShowNo = value;
    if (isVisible())
        UpdateLayout();
}

void TfrmYesNoToAll::SetShowSkip(bool value)
{
    fShowSkip = value;
    if (isVisible())
        UpdateLayout();
}

void TfrmYesNoToAll::SetResult(TYesNoToAll value)
{
    // A value set while hidden lasts only until the dialog is shown, since setVisible resets it to
    // ynNone.
    fResult = value;
    if (isVisible())
        UpdateLayout();
}

void TfrmYesNoToAll::UpdateLayout()
{
    lblMessage->setText(fText);
    const bool toAll = chkDontAsk->isChecked();
    btnYes->setVisible(true);
    btnNo->setVisible(fShowNo);
    btnSkip->setVisible(fShowSkip);
    btnYes->setText(toAll ? QStringLiteral("&Yes to All") : QStringLiteral("&Yes"));
    btnNo->setText(toAll ? QStringLiteral("&No to All") : QStringLiteral("&No"));
    btnSkip->setText(toAll ? QStringLiteral("&Skip All") : QStringLiteral("&Skip"));
}

void TfrmYesNoToAll::setVisible(bool visible)
{
    // Only the change from hidden to shown starts a new question; a repeated show keeps the tick
    // and the answer. Without the reset, closing the dialog would return the answer to the
    // previous question.
    if (visible && !isVisible()) {
        chkDontAsk->setChecked(false);
        fResult = ynNone;
        UpdateLayout();
    }
    TfrmBase::setVisible(visible);
}

void TfrmYesNoToAll::Answer(TYesNoToAll single, TYesNoToAll toAll)
{
    // With the box ticked, No stores ynNoToAll, otherwise ynNo. All three buttons close with mrOK,
    // so the answer is in fResult and not in the dialog's code.
    fResult = chkDontAsk->isChecked() ? toAll : single;
    done(mrOK);
}

TYesNoToAll TfrmYesNoToAll::Execute()
{
    DialogService().ExecDialog(*this);
    return fResult;
}

TYesNoToAll TfrmYesNoToAll::Execute(const QString &text, TYesNoToAll &result)
{
    SetText(text);
    // Closing without an answer writes ynNone here too, replacing what the caller had.
    result = Execute();
    return result;
}

TYesNoToAll TfrmYesNoToAll::CheckExecute(const QString &text, TYesNoToAll &result)
{
    // The caller passes the same variable for each object: ynYesToAll stored at the second one
    // answers the third with no dialog.
    if (result == ynYesToAll || result == ynNoToAll)
        return result;
    return Execute(text, result);
}

void TfrmYesNoToAll::SetButtonEnabled(TYesNoToAll answer, bool enabled)
{
    // ynNone has no button and changes nothing. Showing the dialog does not reset the enabled
    // state.
    switch (answer) {
    case ynYes:
    case ynYesToAll:
        btnYes->setEnabled(enabled);
        break;
    case ynNo:
    case ynNoToAll:
        btnNo->setEnabled(enabled);
        break;
    case ynSkip:
    case ynSkipAll:
        btnSkip->setEnabled(enabled);
        break;
    default:
        break;
    }
}
