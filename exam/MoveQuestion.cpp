/*
 * Asks for the place to move questions to and hands it back as one number in ToQuestion. The
 * caller sets FirstQuestion and LastQuestion before the dialog is shown, since showEvent turns
 * them into the range of the number box. OK, or Return in that box, writes the answer and closes
 * with mrOK; on a cancel this code leaves ToQuestion alone.
 */
#include "exam/MoveQuestion.h"

#include "data/Defaults.h"
#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmMoveQuestion::TfrmMoveQuestion(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmMoveQuestion"));
    setWindowTitle(QStringLiteral("Move Question"));
    auto *layout = new QVBoxLayout(this);
    lblMove = build.Label(QStringLiteral("lblMove"));
    layout->addWidget(lblMove);
    auto *row = new QHBoxLayout;
    rbAfter = build.Radio(QStringLiteral("rbAfter"), QStringLiteral("After Question"));
    speQuestion = build.Make<QSpinBox>(QStringLiteral("speQuestion"));
    row->addWidget(rbAfter);
    row->addWidget(speQuestion);
    row->addStretch();
    layout->addLayout(row);
    rbStart = build.Radio(QStringLiteral("rbStart"), QStringLiteral("Beginning of List"));
    layout->addWidget(rbStart);
    fraButtons = new TfraButtons(this);
    layout->addWidget(fraButtons);
    disconnect(fraButtons->btnOK, &QPushButton::clicked, fraButtons, nullptr);
    connect(fraButtons->btnOK, &QPushButton::clicked, this, &TfrmMoveQuestion::btnOKClick);
    // Connected before the first setChecked below, so that the number box already follows that
    // change.
    for (QRadioButton *rb : {rbAfter, rbStart})
        connect(rb, &QRadioButton::toggled, this, [this] { speQuestion->setEnabled(rbAfter->isChecked()); });
    rbAfter->setChecked(true);
}

void TfrmMoveQuestion::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    if (event->spontaneous())
        return;
    const TDefaults &d = *Defaults;
    setWindowTitle(QStringLiteral("Move ") + d.QuestionLabel + QStringLiteral("(s)"));
    lblMove->setText(QStringLiteral("Move ") + d.ExamLabel + QStringLiteral(" ") + d.QuestionLabel +
                     QStringLiteral("(s) to -"));
    rbAfter->setText(QStringLiteral("After ") + d.QuestionLabel);
    rbAfter->setChecked(true);
    // The range has to come before the value, since a spin box cuts a value to the range it has at
    // that moment, 0 to 99 by default. The std::max turns a last number below the first into a
    // range of one.
    speQuestion->setRange(FirstQuestion, std::max(FirstQuestion, LastQuestion));
    // On the way in ToQuestion counts from FirstQuestion: 0 starts at the first question, and 4 in
    // a range of 1 to 20 starts at 5.
    speQuestion->setValue(FirstQuestion + ToQuestion);
    speQuestion->setFocus();
    speQuestion->selectAll();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmMoveQuestion::keyPressEvent(QKeyEvent *event)
{
    // The spin box takes in the typed text before it passes Return on, so value() is up to date
    // here.
    if (speQuestion->hasFocus() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        btnOKClick();
        return;
    }
    TfrmBaseDialog::keyPressEvent(event);
}

void TfrmMoveQuestion::btnOKClick()
{
    // The beginning of the list is one less than the lowest number offered: 0 for a range of 1 to
    // 20, 10 for 11 to 20.
    ToQuestion = rbAfter->isChecked() ? speQuestion->value() : speQuestion->minimum() - 1;
    done(mrOK);
}
