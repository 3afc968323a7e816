/*
 * Builds a dialog for one paragraph's alignment and three indents. FPara keeps the indents in
 * hundredths of an inch whatever unit is shown; UnitsChanged writes them to the text boxes and
 * IndentsChanged reads them back. Filling a box or checking a unit button from code fires these
 * same slots, so two counters mark such changes. FPara and FUnits must be set before the dialog is
 * shown.
 */
#include "document/Paragraph.h"

#include "document/PrintDefs.h"
#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmParagraph::TfrmParagraph(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmParagraph"));
    setWindowTitle(QStringLiteral("Paragraph Style"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;

    rgpJustify = build.Group(QStringLiteral("rgpJustify"), QStringLiteral("Justification"));
    grpJustify = new QButtonGroup(this);
    auto *justify = new QVBoxLayout(rgpJustify);
    // The index becomes the button id, which FormShow looks up by alignment and OK casts back to
    // TAlignment, so this order must match that enumeration.
    const char *items[] = {"Left", "Right", "Centre"};
    for (int i = 0; i < 3; ++i) {
        auto *button =
            TFormBuilder(rgpJustify)
                .Radio(QStringLiteral("rgpJustify") + QString::fromLatin1(items[i]), QString::fromLatin1(items[i]));
        grpJustify->addButton(button, i);
        justify->addWidget(button);
    }
    justify->addStretch(1);
    row->addWidget(rgpJustify);

    gbxIndents = build.Group(QStringLiteral("gbxIndents"), QStringLiteral("Indents"));
    auto *grid = new QGridLayout(gbxIndents);
    const TFormBuilder indents(gbxIndents);
    const auto indent = [this, grid, &indents](const char *name, const char *caption, int line) {
        QLineEdit *edit = indents.Edit(QString::fromLatin1(name));
        edit->setMaximumWidth(90);
        indents.AddRow(grid, line, QString::fromLatin1(caption), edit);
        connect(edit, &QLineEdit::textChanged, this, &TfrmParagraph::IndentsChanged);
        return edit;
    };
    edtFirst = indent("edtFirst", "First", 0);
    edtLeft = indent("edtLeft", "Left", 1);
    edtRight = indent("edtRight", "Right", 2);
    rbInch = indents.Radio(QStringLiteral("rbInch"), QStringLiteral("inch"));
    rbCm = indents.Radio(QStringLiteral("rbCm"), QStringLiteral("cm"));
    grid->addWidget(rbInch, 0, 2);
    grid->addWidget(rbCm, 1, 2);
    // Switching units toggles both buttons; reacting only to the one turned on refills the boxes
    // once.
    for (QRadioButton *units : {rbInch, rbCm})
        connect(units, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                UnitsChanged();
        });
    row->addWidget(gbxIndents, 1);
    layout->addLayout(row);

    fraButtons = new TfraButtons(this);
    layout->addWidget(fraButtons);
    // OK reads the boxes before the dialog closes.
    disconnect(fraButtons->btnOK, &QPushButton::clicked, fraButtons, nullptr);
    connect(fraButtons->btnOK, &QPushButton::clicked, this, &TfrmParagraph::TfraButtonsbtnOKClick);
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
}

void TfrmParagraph::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    FormShow();
}

void TfrmParagraph::FormShow()
{
    if (QAbstractButton *button = grpJustify->button(FPara.Alignment))
        button->setChecked(true);
    // While this lock is held, checking a button fills the boxes but leaves FUnits alone, so a
    // unit other than inch or cm is kept although shown as inches.
    ++FUnitLock;
    QRadioButton *units = FUnits == suCm ? rbCm : rbInch;
    // setChecked emits no signal when the state stays the same, so showing again in the same unit
    // must refill the boxes directly.
    if (units->isChecked())
        UnitsChanged();
    else
        units->setChecked(true);
    --FUnitLock;
}

void TfrmParagraph::UnitsChanged()
{
    if (FUnitLock <= 0)
        FUnits = rbCm->isChecked() ? suCm : suInch;
    // A changed box fires IndentsChanged, which reads all three. Without the lock, switching from
    // inch to cm with a left indent of 100 would read its old "1.00" as centimetres once First
    // changed, and store 39.
    ++FParaLock;
    edtFirst->setText(LengthToText(FPara.FirstIndent, FUnits));
    edtLeft->setText(LengthToText(FPara.LeftIndent, FUnits));
    edtRight->setText(LengthToText(FPara.RightIndent, FUnits));
    --FParaLock;
}

void TfrmParagraph::IndentsChanged()
{
    if (FParaLock > 0)
        return;
    FPara.FirstIndent = LengthFromText(edtFirst->text(), FUnits);
    FPara.LeftIndent = LengthFromText(edtLeft->text(), FUnits);
    FPara.RightIndent = LengthFromText(edtRight->text(), FUnits);
}

void TfrmParagraph::TfraButtonsbtnOKClick()
{
    // The id is -1 when no button is checked, which falls back to left.
    const int justify = grpJustify->checkedId();
    FPara.Alignment = justify >= taLeftJustify && justify <= taCenter ? TAlignment(justify) : taLeftJustify;
    IndentsChanged();
    done(mrOK);
}
