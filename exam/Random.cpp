/*
 * Asks for a number of questions and hands it back in MaxRandom, the same field that brings in the
 * upper limit. The edit box holds the value that counts: the arrows write into it, and OK reads it
 * back, while typing does not move the arrows. fSyncing keeps the arrows from writing while they
 * are being set up.
 */
#include "exam/Random.h"

#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmRandom::TfrmRandom(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmRandom"));
    setWindowTitle(QStringLiteral("Random Questions"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *label = build.Label(QStringLiteral("lblNumber"), QStringLiteral("Number of Questions"));
    edtNumber = build.Edit(QStringLiteral("edtNumber"));
    edtNumber->setText(QStringLiteral("0"));
    // Digits only: no sign, since a count is never negative.
    edtNumber->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtNumber));
    udNumber = build.Make<QSpinBox>(QStringLiteral("udNumber"));
    udNumber->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    udNumber->setFixedWidth(22);
    row->addWidget(label);
    row->addWidget(edtNumber);
    row->addWidget(udNumber);
    layout->addLayout(row);
    fraButtons = new TfraButtons(this);
    fraButtons->btnOK->setText(QStringLiteral("&OK"));
    fraButtons->btnCancel->setText(QStringLiteral("&Cancel"));
    fraButtons->btnHelp->hide();
    layout->addWidget(fraButtons);
    // Takes the button frame's own handler off OK, so that btnOKClick stores the count before the
    // dialog closes.
    disconnect(fraButtons->btnOK, &QPushButton::clicked, fraButtons, nullptr);
    connect(fraButtons->btnOK, &QPushButton::clicked, this, &TfrmRandom::btnOKClick);
    connect(udNumber, &QSpinBox::valueChanged, this, [this](int value) {
        if (!fSyncing)
            edtNumber->setText(QString::number(value));
    });
}

void TfrmRandom::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Setting the range and value can emit valueChanged. The text is set explicitly afterwards,
    // which also covers a value that did not change.
    fSyncing = true;
    udNumber->setRange(0, std::max(0, MaxRandom));
    udNumber->setValue(MaxRandom);
    fSyncing = false;
    edtNumber->setText(QString::number(MaxRandom));
}

void TfrmRandom::btnOKClick()
{
    const QString text = edtNumber->text().trimmed();
    // Empty text counts as 0, as do digits too large for an int, for which toInt gives 0.
    MaxRandom = text.isEmpty() ? 0 : text.toInt();
    done(mrOK);
}
