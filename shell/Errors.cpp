/*
 * Shows a list of error lines in a read-only memo with an OK button. ShowErrors builds the dialog,
 * fills it and runs it through the dialog service, so it returns only when that service is done.
 */
#include "shell/Errors.h"

#include "shell/DialogService.h"
#include "shell/FormBuilder.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmErrors::TfrmErrors(QWidget *owner) : TfrmBaseSizeableDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmErrors"));
    setWindowTitle(QStringLiteral("Errors"));
    resize(560, 360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    memErrors = build.Memo(QStringLiteral("memErrors"));
    memErrors->setReadOnly(true);
    // Keeps each error on one row; a long one is reached by scrolling.
    memErrors->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(memErrors, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = build.Button(QStringLiteral("btnOK"), QStringLiteral("&OK"), TFormBuilder::adOnFocus);
    btnOK->setDefault(true);
    btnOK->setFixedSize(93, 33);
    buttons->addWidget(btnOK);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOK); });
}

void TfrmErrors::SetErrors(const QStringList &lines)
{
    memErrors->setPlainText(lines.join(QLatin1Char('\n')));
}

// Reads the lines back from the memo and drops empty ones: "a", "", "b" returns as "a", "b".
QStringList TfrmErrors::Errors() const
{
    return memErrors->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void ShowErrors(const QStringList &lines, const QString &caption)
{
    if (lines.isEmpty())
        return;
    // With no active window the owner is null and the dialog stands alone.
    TfrmErrors errors(QApplication::activeWindow());
    if (!caption.isEmpty())
        errors.setWindowTitle(caption);
    errors.SetErrors(lines);
    DialogService().ExecDialog(errors);
}
