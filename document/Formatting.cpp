/*
 * Builds the format style dialog and moves values between its controls and a private list of style
 * copies. Showing the dialog reloads the copies from Defaults, and the index of the combo box
 * picks the copy in use, so the entries and fCopies have to stay in step. A change in a control
 * flows into that copy at once, while picking an entry flows the other way and refills the
 * controls. Two counters keep the directions apart: fShowingLock mutes the storing handlers during
 * a refill, and FMarginsLock stops rewritten margin texts from being parsed back. OK merges the
 * copies into Defaults by name, saves them, and closes the dialog only if that succeeded.
 */
#include "document/Formatting.h"

#include "data/Defaults.h"
#include "data/User.h"
#include "document/Paragraph.h"
#include "document/PrintDefs.h"
#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"
#include "shell/UIHelpers.h"
#include "util/Exceptions.h"
#include "util/SysUtils.h"
#include "util/TLHVDefs.h"

#include <QComboBox>
#include <QEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace
{

// Read-only, because the text is just a description made by ShowFont; the font itself changes
// through the font dialog and is never parsed from here.
QLineEdit *FontBox(QWidget *parent, const char *name)
{
    auto *box = TFormBuilder(parent).Edit(QString::fromLatin1(name));
    box->setReadOnly(true);
    box->setMinimumWidth(240);
    return box;
}

// The position in the list doubles as the TNumberStyle value: cbxFormatChange selects by style and
// StoreDetails casts the index back. That works only while nsNone is 0 and the styles up to
// nsRomanUpper have no gaps, so a new style needs its name at the matching place in
// NumberStyleNames.
QComboBox *NumberingList(QWidget *parent, const char *name)
{
    auto *list = TFormBuilder(parent).Combo(QString::fromLatin1(name));
    for (int i = nsNone; i <= nsRomanUpper; ++i)
        list->addItem(NumberStyleNames[i]);
    return list;
}

// The length limit also applies to text set by code: a stored separator longer than 10 characters
// is cut when shown, and the next StoreDetails writes the cut text to the copy.
QLineEdit *SeparatorBox(QWidget *parent, const char *name)
{
    auto *box = TFormBuilder(parent).Edit(QString::fromLatin1(name));
    box->setMaxLength(10);
    box->setMaximumWidth(70);
    return box;
}

// The chosen font keeps the style's character set and colour, which the font dialog does not choose.
TFont FontFromQFont(const QFont &chosen, const TFont &current)
{
    TFont font = current;
    font.Name = chosen.family();
    // QFont reports a point size of -1 when its size was set in pixels; the current size is kept
    // then.
    font.Size = chosen.pointSize() > 0 ? chosen.pointSize() : current.Size;
    // The style is rebuilt from the four flags of the chosen font, so a bold italic choice gives
    // fsBold | fsItalic and drops an underline that the current font had.
    font.Style = (chosen.bold() ? fsBold : 0) | (chosen.italic() ? fsItalic : 0) |
                 (chosen.underline() ? fsUnderline : 0) | (chosen.strikeOut() ? fsStrikeOut : 0);
    return font;
}

} // namespace

// Only the controls are made here. The copies arrive with FormShow, and until then Format()
// returns null and the storing handlers do nothing.
TfrmFormatting::TfrmFormatting(QWidget *owner) : TfrmBaseDialog(owner)
{
    setObjectName(QStringLiteral("frmFormatting"));
    setWindowTitle(QStringLiteral("Formatting"));
    BuildForm();
}

TfrmFormatting::~TfrmFormatting() = default;

// Compares levels by number, so it relies on higher rights having larger values. The level is
// ignored when log-on is not enforced.
bool TfrmFormatting::MayEditStyles(bool forceLogon, int userLevel)
{
    return !forceLogon || userLevel >= ulAuthor;
}

// Lays out margins, fonts and blank lines in the left column and questions, items and options in
// the right one. They all sit on pnlFormat, so that one call can disable them together when no
// style is selected.
void TfrmFormatting::BuildForm()
{
    const TFormBuilder build(this);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(build.Label(QString(), QStringLiteral("Format")));
    cbxFormat = build.Combo(QStringLiteral("cbxFormat"));
    cbxFormat->setMinimumWidth(260);
    top->addWidget(cbxFormat, 1);
    btnNew = TFormBuilder(this).Button(QStringLiteral("btnNew"), QStringLiteral("New"));
    btnDelete = TFormBuilder(this).Button(QStringLiteral("btnDelete"), QStringLiteral("Delete"));
    top->addWidget(btnNew);
    top->addWidget(btnDelete);
    layout->addLayout(top);

    pnlFormat = build.Make<QWidget>(QStringLiteral("pnlFormat"));
    auto *columns = new QGridLayout(pnlFormat);
    columns->setContentsMargins(0, 0, 0, 0);

    // Page margins
    gbxMargins = TFormBuilder(pnlFormat).Group(QStringLiteral("gbxMargins"), QStringLiteral("Page Margins"));
    auto *margins = new QGridLayout(gbxMargins);
    // Makes one captioned margin box. The event filter screens typed keys before the box sees
    // them, and textChanged then sends what was accepted to MarginsChanged.
    const auto margin = [this, margins](const char *name, const char *caption, int row, int column) {
        auto *box = TFormBuilder(gbxMargins).Edit(QString::fromLatin1(name));
        box->setMaximumWidth(80);
        margins->addWidget(TFormBuilder(gbxMargins).Label(QString(), QString::fromLatin1(caption)), row, column);
        margins->addWidget(box, row, column + 1);
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this, &TfrmFormatting::MarginsChanged);
        return box;
    };
    edtTop = margin("edtTop", "Top", 0, 0);
    edtLeft = margin("edtLeft", "Left", 0, 2);
    edtBottom = margin("edtBottom", "Bottom", 1, 0);
    edtRight = margin("edtRight", "Right", 1, 2);
    rbInch = TFormBuilder(gbxMargins).Radio(QStringLiteral("rbInch"), QStringLiteral("inch"));
    rbCm = TFormBuilder(gbxMargins).Radio(QStringLiteral("rbCm"), QStringLiteral("cm"));
    margins->addWidget(rbInch, 0, 4);
    margins->addWidget(rbCm, 1, 4);
    // Switching units toggles both buttons, one off and one on. Reacting only to the one turned on
    // runs UnitsChanged once per switch.
    for (QRadioButton *units : {rbInch, rbCm})
        connect(units, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                UnitsChanged();
        });
    columns->addWidget(gbxMargins, 0, 0);

    // Fonts
    gbFonts = TFormBuilder(pnlFormat).Group(QStringLiteral("gbFonts"), QStringLiteral("Fonts"));
    auto *fonts = new QGridLayout(gbFonts);
    // The handler is passed as a member pointer, so the three rows share this code while each
    // button still opens the dialog for its own font.
    const auto fontRow = [this, fonts](const char *caption, const char *box, const char *button, int row,
                                       void (TfrmFormatting::*handler)()) {
        QLineEdit *edit = FontBox(gbFonts, box);
        fonts->addWidget(TFormBuilder(gbFonts).Label(QString(), QString::fromLatin1(caption)), row, 0);
        fonts->addWidget(edit, row, 1);
        QPushButton *select = TFormBuilder(gbFonts).Button(QString::fromLatin1(button), QStringLiteral("Select"));
        fonts->addWidget(select, row, 2);
        connect(select, &QPushButton::clicked, this, handler);
        return edit;
    };
    edtFont = fontRow("Default", "edtFont", "btnFont", 0, &TfrmFormatting::btnFontClick);
    edtTitleFont = fontRow("Title", "edtTitleFont", "btnTitleFont", 1, &TfrmFormatting::btnTitleFontClick);
    edLabelFont = fontRow("Label", "edLabelFont", "btnLabelFont", 2, &TfrmFormatting::btnLabelFontClick);
    columns->addWidget(gbFonts, 1, 0);

    // Blank lines
    gbBlankLines = TFormBuilder(pnlFormat).Group(QStringLiteral("gbBlankLines"), QStringLiteral("Blank lines between"));
    auto *blanks = new QGridLayout(gbBlankLines);
    const auto spin = [this, blanks](const char *name, QLabel *label, int row, int column) {
        auto *box = TFormBuilder(gbBlankLines).Make<QSpinBox>(QString::fromLatin1(name));
        // QSpinBox clamps values to its range: a stored count of 40 would be shown as 30, and the
        // next StoreDetails would put 30 into the copy.
        box->setRange(0, 30);
        blanks->addWidget(label, row, column);
        blanks->addWidget(box, row, column + 1);
        connect(box, &QSpinBox::valueChanged, this, &TfrmFormatting::StoreDetails);
        return box;
    };
    // Only captions that FormShow rewrites with the configured labels get an object name; the
    // others pass null and keep their text.
    const auto label = [this](const char *name, const char *caption) {
        auto *l = TFormBuilder(gbBlankLines).Label(QString(), QString::fromLatin1(caption));
        if (name)
            l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    speBlankParagraphs = spin("speBlankParagraphs", label(nullptr, "paragraphs"), 0, 0);
    lblBlankQuestions = label("lblBlankQuestions", "Questions");
    speBlankQuestions = spin("speBlankQuestions", lblBlankQuestions, 1, 0);
    lblBlankQnItems = label("lblBlankQnItems", "Questions and Items");
    speBlankQnItems = spin("speBlankQnItems", lblBlankQnItems, 2, 0);
    lblBlankItems = label("lblBlankItems", "Items");
    speBlankItems = spin("speBlankItems", lblBlankItems, 0, 2);
    speBlankOptions = spin("speBlankOptions", label(nullptr, "Options"), 1, 2);
    speBlankDetails = spin("speBlankDetails", label(nullptr, "Text and Details"), 2, 2);
    blanks->setColumnStretch(1, 1);
    columns->addWidget(gbBlankLines, 2, 0);

    // Questions, items and options
    const auto textGroup = [this](const char *name, const char *caption) {
        auto *group = TFormBuilder(pnlFormat).Group(QString::fromLatin1(name), QString::fromLatin1(caption));
        return group;
    };
    gbQuestions = textGroup("gbQuestions", "Questions");
    auto *questions = new QGridLayout(gbQuestions);
    edtQuestionFont = FontBox(gbQuestions, "edtQuestionFont");
    questions->addWidget(edtQuestionFont, 0, 0, 1, 3);
    QPushButton *select = TFormBuilder(gbQuestions).Button(QStringLiteral("btnQuestionFont"), QStringLiteral("Select"));
    connect(select, &QPushButton::clicked, this, &TfrmFormatting::btnQuestionFontClick);
    questions->addWidget(select, 0, 3);
    QPushButton *para =
        TFormBuilder(gbQuestions).Button(QStringLiteral("btnQuestionPara"), QStringLiteral("Paragraph"));
    connect(para, &QPushButton::clicked, this, &TfrmFormatting::btnQuestionParaClick);
    questions->addWidget(para, 1, 3);
    columns->addWidget(gbQuestions, 0, 1);

    // Builds the part that items and options have in common. The three control pointers are taken
    // by reference so that the members themselves are set, since StoreDetails and cbxFormatChange
    // reach the controls through them.
    const auto numberedGroup = [this](QGroupBox *group, QLineEdit *&font, QComboBox *&numbering, QLineEdit *&separator,
                                      const char *fontName, const char *selectName, const char *numberingName,
                                      const char *separatorName, const char *paraName,
                                      void (TfrmFormatting::*fontHandler)(), void (TfrmFormatting::*paraHandler)()) {
        auto *grid = new QGridLayout(group);
        font = FontBox(group, fontName);
        grid->addWidget(font, 0, 0, 1, 3);
        QPushButton *choose = TFormBuilder(group).Button(QString::fromLatin1(selectName), QStringLiteral("Select"));
        connect(choose, &QPushButton::clicked, this, fontHandler);
        grid->addWidget(choose, 0, 3);
        grid->addWidget(TFormBuilder(group).Label(QString(), QStringLiteral("Number Style")), 1, 0);
        numbering = NumberingList(group, numberingName);
        grid->addWidget(numbering, 1, 1, 1, 2);
        grid->addWidget(TFormBuilder(group).Label(QString(), QStringLiteral("Separator")), 2, 0);
        separator = SeparatorBox(group, separatorName);
        grid->addWidget(separator, 2, 1);
        QPushButton *paragraph = TFormBuilder(group).Button(QString::fromLatin1(paraName), QStringLiteral("Paragraph"));
        connect(paragraph, &QPushButton::clicked, this, paraHandler);
        grid->addWidget(paragraph, 2, 3);
        grid->setColumnStretch(2, 1);
        // Connected after NumberingList has filled the list, so the automatic selection of its
        // first entry does not count as an edit.
        connect(numbering, &QComboBox::currentIndexChanged, this, &TfrmFormatting::StoreDetails);
        connect(separator, &QLineEdit::textChanged, this, &TfrmFormatting::StoreDetails);
    };
    gbItems = textGroup("gbItems", "Items");
    numberedGroup(gbItems, edtItemFont, cbxItemNumbering, edtItemSeparator, "edtItemFont", "btnItemFont",
                  "cbxItemNumbering", "edtItemSeparator", "btnItemPara", &TfrmFormatting::btnItemFontClick,
                  &TfrmFormatting::btnItemParaClick);
    columns->addWidget(gbItems, 1, 1);
    gbOptions = textGroup("gbOptions", "Options");
    numberedGroup(gbOptions, edOptionFont, cmbOptionNumbering, edOptionSeparator, "edOptionFont", "btnOptionFont",
                  "cmbOptionNumbering", "edOptionSeparator", "btnOptionPara", &TfrmFormatting::btnOptionFontClick,
                  &TfrmFormatting::btnOptionParaClick);
    columns->addWidget(gbOptions, 2, 1);
    layout->addWidget(pnlFormat, 1);

    fraButtons = new TfraButtons(this);
    layout->addWidget(fraButtons);
    // OK hands the copies to the settings before the dialog closes.
    disconnect(fraButtons->btnOK, &QPushButton::clicked, fraButtons, nullptr);
    connect(fraButtons->btnOK, &QPushButton::clicked, this, &TfrmFormatting::fraButtonsbtnOKClick);

    // Connected last because cbxFormatChange touches nearly every control built above.
    connect(cbxFormat, &QComboBox::currentIndexChanged, this, &TfrmFormatting::cbxFormatChange);
    cbxFormat->installEventFilter(this);
    connect(btnNew, &QPushButton::clicked, this, &TfrmFormatting::btnNewClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmFormatting::btnDeleteClick);
}

// Returns null when nothing is selected (index -1) or when the index has no copy. Each copy has
// its own allocation, so the pointer survives growth of fCopies, but not the deletion of its entry
// or a reload by FormShow. The dialog keeps ownership.
TFormat *TfrmFormatting::Format() const
{
    const int index = cbxFormat->currentIndex();
    return index >= 0 && index < int(fCopies.size()) ? fCopies[size_t(index)].get() : nullptr;
}

// Filling on show rather than in the constructor lets a caller create the dialog and name a style
// with SetSelectedFormat before FormShow looks that name up.
void TfrmFormatting::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    FormShow();
}

bool TfrmFormatting::eventFilter(QObject *watched, QEvent *event)
{
    // Focus reaches the combo box before the user can pick another entry there, so this is the
    // moment to store what the controls still show for the current one.
    if (watched == cbxFormat && event->type() == QEvent::FocusIn)
        cbxFormatEnter();
    if (event->type() == QEvent::KeyPress &&
        (watched == edtTop || watched == edtLeft || watched == edtBottom || watched == edtRight)) {
        // Margins take digits and the decimal separator; editing and moving keys pass.
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Arrow keys carry no text and Backspace carries a control character, so both fall through
        // to the base class. A printable key such as '-' or a letter is swallowed by returning
        // true.
        if (text.size() == 1 && text[0].isPrint()) {
            const QChar key = text[0];
            if (!key.isDigit() && key != LocalFormatSettings().DecimalSeparator)
                return true;
        }
    }
    return TfrmBaseDialog::eventFilter(watched, event);
}

// Applies the configured labels, then replaces all copies with fresh ones from Defaults and
// selects the requested style. Unsaved edits in earlier copies are dropped. With the labels
// "Question" and "Item" the captions become "Questions", "Items" and "Questions and Items"; the
// option label is used without an added "s".
void TfrmFormatting::FormShow()
{
    const TDefaults &d = *Defaults;
    const QString questions = d.QuestionLabel + QStringLiteral("s");
    const QString items = d.ItemLabel + QStringLiteral("s");
    gbQuestions->setTitle(questions);
    lblBlankQuestions->setText(questions);
    gbItems->setTitle(items);
    lblBlankItems->setText(items);
    gbOptions->setTitle(d.OptionLabel);
    lblBlankQnItems->setText(d.QuestionLabel + QStringLiteral("s and ") + d.ItemLabel + QStringLiteral("s"));

    // Clearing the combo box and adding its first entry both change the current index. The lock
    // holds cbxFormatChange back while the list and fCopies are only partly filled.
    ++fShowingLock;
    cbxFormat->clear();
    fCopies.clear();
    const TStringListOf<TFormat> &styles = d.FormatStyles;
    for (int i = 0; i < styles.Count(); ++i) {
        // An entry without a style object still gets a default copy; skipping it would shift every
        // later copy away from its combo entry.
        auto copy = std::make_unique<TFormat>();
        if (const TFormat *style = styles.Items(i))
            copy->Assign(*style);
        fCopies.push_back(std::move(copy));
        cbxFormat->addItem(styles[i]);
    }
    --fShowingLock;
    EnableControls(pnlFormat, false);
    // An empty request means the first style. The search below ignores case, so "letter" finds
    // "Letter"; an unknown name falls back to entry 0, and an empty list leaves -1, which blanks
    // the panel.
    if (fSelectedFormat.isEmpty() && cbxFormat->count() > 0)
        fSelectedFormat = cbxFormat->itemText(0);
    int index = -1;
    for (int i = 0; i < cbxFormat->count() && index < 0; ++i)
        if (cbxFormat->itemText(i).compare(fSelectedFormat, Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0 && cbxFormat->count() > 0)
        index = 0;
    SelectEntry(index);
}

// Setting the index emits a signal only if the index really changes, and after a reload entry 0
// may already be current. Muting the signal and calling cbxFormatChange directly refills the
// controls exactly once in either case. Call this with fShowingLock at 0, or the refill is
// skipped.
void TfrmFormatting::SelectEntry(int index)
{
    ++fShowingLock;
    cbxFormat->setCurrentIndex(index);
    --fShowingLock;
    cbxFormatChange();
}

// Shows the selected copy, or blanks and disables the panel when there is none. Format() already
// refers to the new entry here, so edits to the previous one must have been stored before the
// index changed.
void TfrmFormatting::cbxFormatChange()
{
    if (fShowingLock > 0)
        return;
    // StoreDetails writes all its controls at once, so an unmuted refill would damage the copy it
    // reads. Take a copy with 1 blank line between paragraphs and 2 between questions, and boxes
    // still at 0: setting the first box to 1 would store 0 for the questions before their 2 was
    // read.
    ++fShowingLock;
    TFormat *format = Format();
    if (format) {
        EnableControls(pnlFormat, true);
        // The button has to match the copy before UnitsChanged runs, because that method writes
        // the checked units into the copy. Anything other than suCm is treated as inches.
        QRadioButton *units = format->Units == suCm ? rbCm : rbInch;
        units->setChecked(true);
        // Called explicitly because setChecked emits nothing when the button was already on, as
        // when two styles with the same units are shown in turn; the margin boxes would then keep
        // the previous style's values.
        UnitsChanged();
        speBlankParagraphs->setValue(format->BlankParagraphs);
        speBlankQuestions->setValue(format->BlankQuestions);
        speBlankQnItems->setValue(format->BlankQnItems);
        speBlankItems->setValue(format->BlankItems);
        speBlankOptions->setValue(format->BlankOptions);
        speBlankDetails->setValue(format->BlankDetails);
        ShowFont(edtFont, format->Font);
        ShowFont(edtTitleFont, format->TitleFont);
        ShowFont(edLabelFont, format->LabelFont);
        ShowFont(edtQuestionFont, format->QuestionFont);
        ShowFont(edtItemFont, format->ItemFont);
        ShowFont(edOptionFont, format->OptionFont);
        cbxItemNumbering->setCurrentIndex(format->ItemStyle);
        cmbOptionNumbering->setCurrentIndex(format->OptionStyle);
        edtItemSeparator->setText(format->ItemSeparator);
        edOptionSeparator->setText(format->OptionSeparator);
    } else {
        EnableControls(pnlFormat, false);
        for (QLineEdit *box : {edtFont, edtTitleFont, edLabelFont, edtQuestionFont, edtItemFont, edOptionFont, edtTop,
                               edtLeft, edtBottom, edtRight, edtItemSeparator, edOptionSeparator})
            box->clear();
        rbInch->setChecked(true);
        for (QSpinBox *box :
             {speBlankParagraphs, speBlankQuestions, speBlankQnItems, speBlankItems, speBlankOptions, speBlankDetails})
            box->setValue(0);
        cbxItemNumbering->setCurrentIndex(0);
        cmbOptionNumbering->setCurrentIndex(0);
    }
    --fShowingLock;
    btnDelete->setEnabled(format != nullptr);
}

// Inches are also the answer while neither button is checked.
TOvUnits TfrmFormatting::CheckedUnits() const
{
    return rbCm->isChecked() ? suCm : suInch;
}

// Handles typing in a margin box, the texts written by UnitsChanged, and the final store from
// cbxFormatEnter. Only the first and last of these parse the boxes. While UnitsChanged holds
// FMarginsLock, just the units are stored, even during a refill; a refill without that lock stores
// nothing.
void TfrmFormatting::MarginsChanged()
{
    TFormat *format = Format();
    if (!format || (fShowingLock > 0 && FMarginsLock == 0))
        return;
    format->Units = CheckedUnits();
    if (FMarginsLock > 0)
        return;
    const TOvUnits units = format->Units;
    // The rectangle is filled in the order left, top, right, bottom, which differs from the order
    // of the boxes on the form.
    format->PageMargins = TRect{LengthFromText(edtLeft->text(), units), LengthFromText(edtTop->text(), units),
                                LengthFromText(edtRight->text(), units), LengthFromText(edtBottom->text(), units)};
}

// Rewrites the four boxes from the margins in the copy, so a change of units alters the display
// and not the stored lengths.
void TfrmFormatting::UnitsChanged()
{
    // Each setText below triggers MarginsChanged. Without the lock, a switch from inch to cm would
    // parse all four boxes as soon as the top one was rewritten: a left box still reading "1" for
    // one inch would be stored as 1 cm.
    ++FMarginsLock;
    TFormat *format = Format();
    if (format) {
        format->Units = CheckedUnits();
        const TOvUnits units = format->Units;
        edtTop->setText(LengthToText(format->TopMargin(), units));
        edtLeft->setText(LengthToText(format->LeftMargin(), units));
        edtBottom->setText(LengthToText(format->BottomMargin(), units));
        edtRight->setText(LengthToText(format->RightMargin(), units));
    }
    --FMarginsLock;
}

// Stores the whole group whichever control changed, which is correct only when all of them show
// the current copy; hence the check of fShowingLock.
void TfrmFormatting::StoreDetails()
{
    TFormat *format = Format();
    if (!format || fShowingLock > 0)
        return;
    format->BlankParagraphs = speBlankParagraphs->value();
    format->BlankQuestions = speBlankQuestions->value();
    format->BlankQnItems = speBlankQnItems->value();
    format->BlankItems = speBlankItems->value();
    format->BlankOptions = speBlankOptions->value();
    format->BlankDetails = speBlankDetails->value();
    // A list with no selection reports -1, which is no number style, so the copy keeps the one it
    // has.
    if (cbxItemNumbering->currentIndex() >= 0)
        format->ItemStyle = TNumberStyle(cbxItemNumbering->currentIndex());
    if (cmbOptionNumbering->currentIndex() >= 0)
        format->OptionStyle = TNumberStyle(cmbOptionNumbering->currentIndex());
    format->ItemSeparator = edtItemSeparator->text();
    format->OptionSeparator = edOptionSeparator->text();
}

// Also called by the OK handler, so the copy matches the controls before it goes to the settings.
void TfrmFormatting::cbxFormatEnter()
{
    if (!Format() || fShowingLock > 0)
        return;
    // Fonts and paragraphs went into the copy when they were chosen; the rest is read from the controls.
    MarginsChanged();
    StoreDetails();
}

// Describes the font as, for example, "12pt Arial" and draws the text in that font as a sample.
// The cursor goes back to the start so that a long name shows its beginning.
void TfrmFormatting::ShowFont(QLineEdit *box, const TFont &font)
{
    box->setText(QStringLiteral("%1pt %2").arg(font.Size).arg(font.Name));
    box->setFont(font.ToQFont());
    box->setCursorPosition(0);
}

// The member pointer picks which font of the style to edit, so the six buttons share this code.
// The copy and the box change only when the font dialog returns mrOK.
void TfrmFormatting::SelectFont(QLineEdit *box, TFont TFormat::*font)
{
    TFormat *format = Format();
    if (!format)
        return;
    QFontDialog dlgFont((format->*font).ToQFont(), this);
    dlgFont.setObjectName(QStringLiteral("dlgFont"));
    if (DialogService().ExecDialog(dlgFont) != mrOK)
        return;
    format->*font = FontFromQFont(dlgFont.selectedFont(), format->*font);
    ShowFont(box, format->*font);
}

void TfrmFormatting::btnFontClick()
{
    SelectFont(edtFont, &TFormat::Font);
}
void TfrmFormatting::btnTitleFontClick()
{
    SelectFont(edtTitleFont, &TFormat::TitleFont);
}
void TfrmFormatting::btnLabelFontClick()
{
    SelectFont(edLabelFont, &TFormat::LabelFont);
}
void TfrmFormatting::btnQuestionFontClick()
{
    SelectFont(edtQuestionFont, &TFormat::QuestionFont);
}
void TfrmFormatting::btnItemFontClick()
{
    SelectFont(edtItemFont, &TFormat::ItemFont);
}
void TfrmFormatting::btnOptionFontClick()
{
    SelectFont(edOptionFont, &TFormat::OptionFont);
}

// Edits one paragraph style through the paragraph dialog's own TPara: the values are copied in
// before it opens and copied back only on mrOK. The style's units are handed over as well. A label
// of "Item" gives the title "Item Paragraph Style".
void TfrmFormatting::EditPara(const QString &label, TPara TFormat::*para)
{
    TFormat *format = Format();
    if (!format)
        return;
    TfrmParagraph dialog(this);
    dialog.setWindowTitle(label + QStringLiteral(" Paragraph Style"));
    dialog.Para().Assign(format->*para);
    dialog.SetParaUnits(format->Units);
    if (DialogService().ExecDialog(dialog) == mrOK)
        (format->*para).Assign(dialog.Para());
}

void TfrmFormatting::btnQuestionParaClick()
{
    EditPara(Defaults->QuestionLabel, &TFormat::QuestionPara);
}
void TfrmFormatting::btnItemParaClick()
{
    EditPara(Defaults->ItemLabel, &TFormat::ItemPara);
}
void TfrmFormatting::btnOptionParaClick()
{
    EditPara(Defaults->OptionLabel, &TFormat::OptionPara);
}

// Adds a style with default settings to the dialog only; Defaults learns of it on OK. A cancelled
// prompt or a name of nothing but blanks adds nothing.
void TfrmFormatting::btnNewClick()
{
    TInputRequest request;
    request.Caption = QStringLiteral("New Style");
    request.Prompt = QStringLiteral("Style Name");
    request.Owner = this;
    QString name;
    if (!DialogService().InputQuery(request, name) || name.trimmed().isEmpty())
        return;
    // Two entries of one name would become one stored style on OK, and one of them would be lost.
    for (int i = 0; i < cbxFormat->count(); ++i)
        if (cbxFormat->itemText(i).compare(name, Qt::CaseInsensitive) == 0) {
            MessageDlg(QStringLiteral("A format style called '%1' already exists.").arg(cbxFormat->itemText(i)),
                       mtWarning, 0, mbOK);
            return;
        }
    auto format = std::make_unique<TFormat>();
    format->Name = name;
    // The copy goes to the end of fCopies just as addItem appends the entry, which keeps both at
    // the same index. The lock is needed because the first entry added to an empty combo box
    // becomes current by itself.
    fCopies.push_back(std::move(format));
    ++fShowingLock;
    cbxFormat->addItem(name);
    --fShowingLock;
    SelectEntry(cbxFormat->count() - 1);
}

// Removes the entry and its copy after confirmation, while the stored style stays until OK.
void TfrmFormatting::btnDeleteClick()
{
    const int index = cbxFormat->currentIndex();
    if (index < 0)
        return;
    const QString question = QStringLiteral("Delete Format Style '%1'?").arg(cbxFormat->itemText(index));
    if (MessageDlg(question, mtConfirmation, 0, mbYes | mbNo) != mrYes)
        return;
    // Between the two removals the indexes disagree. With three entries and index 1 deleted, the
    // old third entry moves to 1 while fCopies[1] is still the deleted style, so no handler may
    // look up a copy until both are done.
    ++fShowingLock;
    cbxFormat->removeItem(index);
    fCopies.erase(fCopies.begin() + index);
    --fShowingLock;
    // Shows the first remaining style, or clears the panel with -1 when the last one is gone.
    SelectEntry(cbxFormat->count() > 0 ? 0 : -1);
}

// Makes the stored styles match the dialog, with the entry text as the key. If A and B are stored
// and the user deleted A and added C, the first loop removes A, and the second updates B in place
// and adds C.
void TfrmFormatting::ApplyToSettings()
{
    TStringListOf<TFormat> &styles = Defaults->FormatStyles;
    const auto hasEntry = [this](const QString &name) {
        for (int i = 0; i < cbxFormat->count(); ++i)
            if (cbxFormat->itemText(i).compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // Runs backwards because each deletion moves the later styles down by one, and a forward loop
    // would step over the one after it.
    for (int i = styles.Count() - 1; i >= 0; --i)
        if (!hasEntry(styles[i]))
            styles.Delete(i);
    for (int i = 0; i < cbxFormat->count(); ++i) {
        const TFormat &copy = *fCopies[size_t(i)];
        const int index = styles.IndexOf(cbxFormat->itemText(i));
        // An existing style object is overwritten rather than replaced, so it remains the same
        // object. A stored name without an object gets a new one at its index, and an unknown name
        // is appended.
        if (index >= 0 && styles.Items(index)) {
            styles.Items(index)->Assign(copy);
        } else {
            auto style = std::make_unique<TFormat>();
            style->Assign(copy);
            if (index >= 0)
                styles.SetItems(index, std::move(style));
            else
                styles.AddObject(cbxFormat->itemText(i), std::move(style));
        }
    }
    Defaults->SaveFormatStyles();
}

void TfrmFormatting::fraButtonsbtnOKClick()
{
    // The buttons stay disabled while the styles are stored, so a second click cannot start
    // another run or close the dialog halfway. The failure path enables them again.
    for (QPushButton *button : {fraButtons->btnOK, fraButtons->btnCancel, fraButtons->btnHelp})
        button->setEnabled(false);
    cbxFormatEnter();
    try {
        ApplyToSettings();
    } catch (const std::exception &e) {
        // The edits stay in the dialog so that the user can try again or cancel.
        for (QPushButton *button : {fraButtons->btnOK, fraButtons->btnCancel, fraButtons->btnHelp})
            button->setEnabled(true);
        // An Exception is passed on as it is; any other standard exception is wrapped so that the
        // error dialog gets the same type. The wrapper is a named local because its address is
        // handed over and has to outlive the call.
        const auto *error = dynamic_cast<const Exception *>(&e);
        const Exception wrapped(QString::fromUtf8(e.what()));
        ShowErrorDialog(error ? error->Message() : wrapped.Message(), error ? error : &wrapped, 0);
        return;
    }
    // Reached only when the styles were stored without an exception, so a result of mrOK tells the
    // caller that the save went through.
    done(mrOK);
}
