/*
 * Lets the user choose whether a question's items stand below or to the right of the picture, in
 * how many columns, and whether they are hotspots. LoadFromQuestion fills the fields, showEvent
 * copies them to the widgets, done copies them back on OK, and StoreToQuestion writes them to the
 * text, so a caller has to load before showing and store after accepting. Cancelling leaves the
 * fields as they were. The rule kept throughout is that items to the right of the picture have
 * exactly one column.
 */
#include "bankui/editor/VarelLayout.h"

#include "bankui/editor/Hotspots.h"
#include "data/Defaults.h"
#include "model/EMQuestion.h"
#include "model/MTFQuestion.h"
#include "model/Question.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/StyleVisitor.h"
#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"
#include "shell/UIHelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// The most columns a style's items can stand in.
int ColumnLimit(const TBaseQuestion *text)
{
    if (!text)
        return 1;
    // The item count is the limit unless a style says otherwise: a single true/false has two, and
    // extended matching goes by its options, so 4 items with 6 options allow 6 columns. The result
    // can be 0 for a text without items, which the callers allow for.
    int limit = int(text->Items().size());
    VisitEveryStyle(
        *text, [&](const TSTFQuestion &) { limit = 2; },
        [&](const TEMQuestion &em) { limit = int(em.Options().size()); },
        TNothingFor<TSCAQuestion, TMTFQuestion, TEssayQuestion, TSWAQuestion, TOSCEStation>{});
    return limit;
}

} // namespace

TfrmVarelLayout::TfrmVarelLayout(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmVarelLayout"));
    setWindowTitle(QStringLiteral("QTI Layout"));
    auto *box = new QVBoxLayout(this);
    auto label = [](QWidget *parent, const char *name, const QString &caption) {
        auto *l = TFormBuilder(parent).Label(QString::fromLatin1(name), caption);
        return l;
    };
    pnlItems = build.Make<QWidget>(QStringLiteral("pnlItems"));
    auto *grid = new QGridLayout(pnlItems);
    lblItems = label(pnlItems, "lblItems", QStringLiteral("Items"));
    grid->addWidget(lblItems, 0, 0, 1, 3);
    // Being in one exclusive group, checking one button unchecks the other; speColumnsChange
    // relies on this when it forces the items below.
    auto *group = new QButtonGroup(this);
    auto button = [&](const char *name, const QString &hint, const QString &glyph) {
        auto *b = TFormBuilder(pnlItems).Make<QToolButton>(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setText(glyph);
        b->setCheckable(true);
        b->setFixedSize(32, 32);
        group->addButton(b);
        return b;
    };
    btnItemsBelow = button("btnItemsBelow", QStringLiteral("Items below Picture"), QStringLiteral("\u2193"));
    btnItemsRight = button("btnItemsRight", QStringLiteral("Items to right of Picture"), QStringLiteral("\u2192"));
    lblItemsBelow = label(pnlItems, "lblItemsBelow", QStringLiteral("Items below picture"));
    lblItemsRight = label(pnlItems, "lblItemsRight", QStringLiteral("Items to right of picture"));
    grid->addWidget(btnItemsBelow, 1, 0);
    grid->addWidget(lblItemsBelow, 1, 1, 1, 3);
    grid->addWidget(btnItemsRight, 2, 0);
    grid->addWidget(lblItemsRight, 2, 1, 1, 3);
    lblDisplay = label(pnlItems, "lblDisplay", QStringLiteral("Display Items in"));
    speColumns = TFormBuilder(pnlItems).Make<QSpinBox>(QStringLiteral("speColumns"));
    lblColumns = label(pnlItems, "lblColumns", QStringLiteral("Column(s)"));
    grid->addWidget(lblDisplay, 3, 0, 1, 2);
    grid->addWidget(speColumns, 3, 2);
    grid->addWidget(lblColumns, 3, 3);
    box->addWidget(pnlItems);
    auto *bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    box->addWidget(bevel);
    pnlHotspots = build.Make<QWidget>(QStringLiteral("pnlHotspots"));
    auto *hot = new QGridLayout(pnlHotspots);
    lblHotspots = label(pnlHotspots, "lblHotspots", QStringLiteral("Hotspots"));
    hot->addWidget(lblHotspots, 0, 0, 1, 2);
    chkHotspots = TFormBuilder(pnlHotspots).Check(QStringLiteral("chkHotspots"), QStringLiteral("Items are Hotspots"));
    btnHotspots = TFormBuilder(pnlHotspots)
                      .Button(QStringLiteral("btnHotspots"), QStringLiteral("Define"), TFormBuilder::adOnFocus);
    hot->addWidget(chkHotspots, 1, 0);
    hot->addWidget(btnHotspots, 1, 1);
    box->addWidget(pnlHotspots);
    box->addStretch();
    fraButtons = build.Make<TfraButtons>(QStringLiteral("fraButtons"));
    box->addWidget(fraButtons);

    connect(speColumns, &QSpinBox::valueChanged, this, &TfrmVarelLayout::speColumnsChange);
    // clicked comes from the user and not from setChecked, so code that checks a button must set
    // the state of the column box itself.
    connect(btnItemsBelow, &QToolButton::clicked, this, [this] { speColumns->setEnabled(true); });
    connect(btnItemsRight, &QToolButton::clicked, this, [this] { speColumns->setEnabled(false); });
    connect(chkHotspots, &QCheckBox::clicked, this, &TfrmVarelLayout::chkHotspotsClick);
    // The fields are read when the button is pressed, so they may be set after the dialog is
    // built.
    connect(btnHotspots, &QPushButton::clicked, this,
            [this] { TfrmHotspots::Define(fQuestion, 1, fImageFileName, this); });
}

TBaseQuestion *TfrmVarelLayout::Text() const
{
    // Null without a question; it also picks the language, so loading and storing use the text of
    // the default language at that moment.
    return fQuestion ? fQuestion->Text(Defaults->Language) : nullptr;
}

void TfrmVarelLayout::speColumnsChange(int value)
{
    // Several columns always stand below the picture.
    if (value == 1)
        btnItemsRight->setEnabled(true);
    else {
        // Going from 3 columns back to 1 only makes the right button available again; the items
        // stay below until the user chooses otherwise.
        btnItemsBelow->setChecked(true);
        btnItemsRight->setEnabled(false);
        speColumns->setEnabled(true);
    }
}

void TfrmVarelLayout::chkHotspotsClick()
{
    btnHotspots->setEnabled(chkHotspots->isChecked());
    // Hotspots leave no choice of layout, so the whole panel is switched off with them.
    EnableControls(pnlItems, !chkHotspots->isChecked());
    if (!chkHotspots->isChecked()) {
        // Switching the panel on enables all of its controls, including those the column rule
        // keeps off, so the rule is applied again afterwards. With the items to the right the
        // column box is then locked at its single column.
        speColumnsChange(speColumns->value());
        if (btnItemsRight->isChecked())
            speColumns->setEnabled(false);
    }
}

void TfrmVarelLayout::showEvent(QShowEvent *event)
{
    const QString l = Defaults->ItemLabel;
    lblItems->setText(l + QStringLiteral("s"));
    lblItemsBelow->setText(l + QStringLiteral("s below picture"));
    lblItemsRight->setText(l + QStringLiteral("s to right of picture"));
    lblDisplay->setText(QStringLiteral("Display ") + l + QStringLiteral("s in"));
    chkHotspots->setText(l + QStringLiteral("s are Hotspots"));
    // The range has to come before the value, because a spin box forces a value into its current
    // range. The lower bound of 1 covers a text without items.
    speColumns->setRange(1, std::max(1, ColumnLimit(Text())));
    pnlHotspots->setVisible(fShowHotspots);
    btnItemsBelow->setChecked(fItemLayout == ilBelow);
    btnItemsRight->setChecked(fItemLayout == ilRight);
    speColumns->setEnabled(fItemLayout == ilBelow);
    // Signals are held back while the value is set, and the handler is then called once by hand.
    // It has to be called anyway, as setting a value the box already has emits nothing.
    const bool blocked = speColumns->blockSignals(true);
    speColumns->setValue(fItemColumns);
    speColumns->blockSignals(blocked);
    // Settles fields that disagree: 3 columns loaded with the right layout end up with the items
    // below and the right button disabled.
    speColumnsChange(speColumns->value());
    chkHotspots->setChecked(fItemHotspots);
    // setChecked does not emit clicked, so the handler is called directly. It comes last because
    // it may switch off the panel that the lines above have set up.
    chkHotspotsClick();
    TfrmBaseDialog::showEvent(event);
}

void TfrmVarelLayout::done(int result)
{
    // Only OK changes the fields, so StoreToQuestion after a cancel would write back what was
    // loaded.
    if (result == mrOK) {
        fItemLayout = btnItemsRight->isChecked() ? ilRight : ilBelow;
        fItemColumns = speColumns->value();
        fItemHotspots = chkHotspots->isChecked();
    }
    TfrmBaseDialog::done(result);
}

void TfrmVarelLayout::LoadFromQuestion(bool scaHotspots)
{
    TBaseQuestion *text = Text();
    int columns = 0, layout = 0;
    fShowHotspots = false;
    const auto choices = [&](const auto &t) {
        columns = t.Columns();
        layout = t.Layout();
    };
    if (text)
        VisitEveryStyle(
            *text,
            [&](const TSCAQuestion &sca) {
                choices(sca);
                fShowHotspots = true;
                fItemHotspots = scaHotspots;
                // One item with a hotspot is enough to turn the box on, even when scaHotspots is
                // false.
                for (int i = 0; i < int(sca.Items().size()); ++i)
                    if (const TSCAItem *item = sca.SCAItem(i); item && item->HasHotspot())
                        fItemHotspots = true;
            },
            [&](const TMTFQuestion &mtf) { choices(mtf); }, [&](const TSTFQuestion &stf) { choices(stf); },
            [&](const TEMQuestion &em) { choices(em); }, TNothingFor<TEssayQuestion, TSWAQuestion, TOSCEStation>{});
    // A column count out of range becomes 1 and is not cut to the limit: with a limit of 4, a
    // stored 6 gives 1.
    fItemColumns = columns >= 1 && columns <= ColumnLimit(text) ? columns : 1;
    // Only the lowest bit tells the side, so a layout of 3 means right and 2 means below.
    fItemLayout = layout % 2 == 1 ? ilRight : ilBelow;
}

bool TfrmVarelLayout::StoreToQuestion()
{
    TBaseQuestion *text = Text();
    // Checked again here, since the loaded fields can hold several columns together with the right
    // layout.
    const bool right = fItemColumns == 1 && fItemLayout == ilRight;
    bool hotspots = false;
    const auto choices = [&](auto &t) {
        t.SetColumns(fItemColumns);
        t.SetLayout(right ? 1 : 0);
    };
    if (text)
        VisitEveryStyle(
            *text,
            [&](TSCAQuestion &sca) {
                choices(sca);
                sca.SetHotspots(fItemHotspots);
                // Clearing the flag is not enough, because LoadFromQuestion also looks at the
                // items and would turn the box on again for a rectangle left behind.
                if (!fItemHotspots)
                    for (int i = 0; i < int(sca.Items().size()); ++i)
                        if (TSCAItem *item = sca.SCAItem(i))
                            item->SetHotspot(QRect(QPoint(0, 0), QPoint(0, 0)));
                // The result is true only for a single correct answer question with hotspots on;
                // the other styles leave it false.
                hotspots = fItemHotspots;
            },
            [&](TMTFQuestion &mtf) { choices(mtf); }, [&](TSTFQuestion &stf) { choices(stf); },
            [&](TEMQuestion &em) {
                em.SetColumns(fItemColumns);
                // Extended matching keeps further bits in its layout, so only the lowest is
                // changed: 6 becomes 7 for right, and 7 becomes 6 for below. Writing a plain 1 or
                // 0 as for the other styles would lose them.
                em.SetLayout(right ? em.Layout() | 1 : em.Layout() & 0xFE);
            },
            TNothingFor<TEssayQuestion, TSWAQuestion, TOSCEStation>{});
    return hotspots;
}
