/*
 * Builds a small dialog with a multi-line editor for headings, a check box and a button frame, and
 * leaves the editor empty and the box unticked.
 */
#include "bankui/ColumnHeadings.h"

#include "shell/OvdButtons.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfrmColumnHeadings::TfrmColumnHeadings(QWidget *owner) : TfrmBaseDialog(owner)
{
    setObjectName(QStringLiteral("frmColumnHeadings"));
    setWindowTitle(QStringLiteral("Column Headings"));
    auto *box = new QVBoxLayout(this);
    lblHeadings = new QLabel(QStringLiteral("Column Headings"), this);
    lblHeadings->setObjectName(QStringLiteral("lblHeadings"));
    box->addWidget(lblHeadings);
    memHeadings = new QPlainTextEdit(this);
    memHeadings->setObjectName(QStringLiteral("memHeadings"));
    // Without wrapping, a long heading stays on one row, so the rows seen are exactly the lines
    // entered.
    memHeadings->setLineWrapMode(QPlainTextEdit::NoWrap);
    lblHeadings->setBuddy(memHeadings);
    // The only stretch factor in the layout, so the editor takes the extra height.
    box->addWidget(memHeadings, 1);
    chkTickBox = new QCheckBox(QStringLiteral("Print boxes for marks"), this);
    chkTickBox->setObjectName(QStringLiteral("chkTickBox"));
    box->addWidget(chkTickBox);
    fraButtons = new TfraButtons(this);
    fraButtons->setObjectName(QStringLiteral("fraButtons"));
    box->addWidget(fraButtons);
    resize(320, 300);
}
