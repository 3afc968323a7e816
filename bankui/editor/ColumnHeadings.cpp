/*
 * Builds a small dialog with a memo for the headings, a tick box for printing mark boxes and a
 * button row; the constructor lays out the controls and fills in no headings, so that is left to
 * its user.
 */
#include "bankui/editor/ColumnHeadings.h"

#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfrmColumnHeadings::TfrmColumnHeadings(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmColumnHeadings"));
    setWindowTitle(QStringLiteral("Column Headings"));
    auto *box = new QVBoxLayout(this);
    lblHeadings = build.Label(QStringLiteral("lblHeadings"), QStringLiteral("Column Headings"));
    box->addWidget(lblHeadings);
    memHeadings = build.Memo(QStringLiteral("memHeadings"));
    // Without wrapping, a long heading stays on one line and cannot be mistaken for two.
    memHeadings->setLineWrapMode(QPlainTextEdit::NoWrap);
    lblHeadings->setBuddy(memHeadings);
    box->addWidget(memHeadings, 1);
    chkTickBox = build.Check(QStringLiteral("chkTickBox"), QStringLiteral("Print boxes for marks"));
    box->addWidget(chkTickBox);
    fraButtons = build.Make<TfraButtons>(QStringLiteral("fraButtons"));
    box->addWidget(fraButtons);
    resize(320, 300);
}
