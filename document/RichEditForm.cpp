/*
 * Builds and runs the dialog in which one rich text is edited, wiring menus, two tool bars, a
 * ruler and a status bar to a single TOvCustomRichEdit. The constructor creates the editor first,
 * then the menu actions, then the bars that reuse those actions. Commands write to the selection
 * through SelAttributes() and Paragraph(), and the editor's caret and format signals bring the new
 * state back into the controls. fUpdating keeps that return path from writing to the text again.
 * fReadOnly and fEditActions together decide which commands are on, and the dialog ends through
 * done() with mrOK or mrCancel.
 */
#include "document/RichEditForm.h"

#include "data/Colours.h"
#include "document/OvCustomRichEdit.h"
#include "document/RichEditFindDialog.h"
#include "document/RichEditRuler.h"
#include "document/SpellChecker.h"
#include "document/SpellDialog.h"
#include "shell/FormBuilder.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// Each value needs its own case in DrawIcon. The switch there has no default, so a value without a
// case would give a fully transparent icon.
enum class TGlyph {
    Cut,
    Copy,
    Paste,
    Undo,
    Redo,
    Find,
    Spell,
    Picture,
    Bold,
    Italic,
    Underline,
    Colour,
    AlignLeft,
    AlignCenter,
    AlignRight,
    Bullets,
    IndentMore,
    IndentLess
};

// Tool bar pictures drawn once at twice their shown size, so they stay sharp on scaled screens.
QIcon DrawIcon(TGlyph glyph)
{
    // The coordinates below are pixels on this 32 by 32 canvas. With the ratio of 2 set at the end
    // it shows as 16 by 16, the icon size both tool bars ask for.
    constexpr int kSize = 32;
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 40), paper(Qt::white), accent(30, 100, 200);
    QPen pen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // Draws one horizontal stroke per span: row i runs from spans[i].first to spans[i].second at
    // height top + i * step. With top 6 and step 5, five spans land at 6, 11, 16, 21 and 26.
    auto lines = [&](const QList<std::pair<int, int>> &spans, int top, int step) {
        for (int i = 0; i < spans.size(); ++i)
            p.drawLine(spans[i].first, top + i * step, spans[i].second, top + i * step);
    };
    // Draws with the pen in force at the time of the call and centres the text on the whole
    // canvas. Qt substitutes another font where the named family is not installed.
    auto letter = [&](const QString &text, bool bold, bool italic, bool underline) {
        QFont f(QStringLiteral("Liberation Serif"));
        f.setPixelSize(24);
        f.setBold(bold);
        f.setItalic(italic);
        f.setUnderline(underline);
        p.setFont(f);
        p.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, text);
    };
    switch (glyph) {
    case TGlyph::Cut:
        p.drawEllipse(QPointF(9, 24), 4.5, 4.5);
        p.drawEllipse(QPointF(23, 24), 4.5, 4.5);
        p.drawLine(12, 20, 22, 4);
        p.drawLine(20, 20, 10, 4);
        break;
    case TGlyph::Copy:
        p.setBrush(paper);
        p.drawRect(QRectF(5, 4, 15, 19));
        p.drawRect(QRectF(12, 10, 15, 19));
        break;
    case TGlyph::Paste:
        p.setBrush(QColor(200, 160, 90));
        p.drawRoundedRect(QRectF(5, 6, 20, 23), 2, 2);
        p.setBrush(paper);
        p.drawRect(QRectF(13, 13, 14, 16));
        p.drawRect(QRectF(10, 3, 10, 5));
        break;
    case TGlyph::Undo:
    case TGlyph::Redo: {
        // Redo is Undo mirrored about the middle, so each x becomes 32 - x: the start 8 becomes
        // 24, and the control points 14 and 28 become 18 and 4. Change both numbers of a pair
        // together to keep the two arrows symmetrical.
        const bool undo = glyph == TGlyph::Undo;
        QPainterPath arc;
        arc.moveTo(undo ? 8 : 24, 13);
        arc.cubicTo(undo ? 14 : 18, 5, undo ? 28 : 4, 8, undo ? 24 : 8, 24);
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc);
        const int x = undo ? 8 : 24;
        p.drawLine(x, 13, x, 5);
        // Both arrow heads close towards the middle of the glyph.
        p.drawLine(x, 13, 16, 13);
        break;
    }
    case TGlyph::Find:
        p.setBrush(paper);
        p.drawEllipse(QPointF(13, 13), 8, 8);
        // The painter holds its own copy of the pen, so the wider handle appears only after setPen
        // is called again.
        pen.setWidthF(4);
        p.setPen(pen);
        p.drawLine(19, 19, 27, 27);
        break;
    case TGlyph::Spell: {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, kSize, 18), Qt::AlignCenter, QStringLiteral("ABC"));
        p.setPen(QPen(QColor(30, 150, 60), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(9, 23), QPointF(14, 28), QPointF(25, 18)}));
        break;
    }
    case TGlyph::Picture:
        p.setBrush(paper);
        p.drawRect(QRectF(3, 6, 26, 20));
        p.setBrush(QColor(90, 160, 90));
        // The frame above needs the ink outline, but the hills and the sun are plain filled
        // shapes, so the pen is dropped only from here on.
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(5, 24), QPointF(13, 13), QPointF(19, 20), QPointF(22, 16), QPointF(27, 24)}));
        p.setBrush(QColor(230, 180, 40));
        p.drawEllipse(QPointF(22, 11), 2.5, 2.5);
        break;
    case TGlyph::Bold:
        letter(QStringLiteral("B"), true, false, false);
        break;
    case TGlyph::Italic:
        letter(QStringLiteral("I"), false, true, false);
        break;
    case TGlyph::Underline:
        letter(QStringLiteral("U"), false, false, true);
        break;
    case TGlyph::Colour:
        letter(QStringLiteral("A"), true, false, false);
        p.fillRect(QRectF(5, 26, 22, 4), QColor(200, 30, 30));
        break;
    case TGlyph::AlignLeft:
        lines({{4, 28}, {4, 20}, {4, 28}, {4, 18}, {4, 26}}, 6, 5);
        break;
    case TGlyph::AlignCenter:
        lines({{4, 28}, {8, 24}, {4, 28}, {10, 22}, {6, 26}}, 6, 5);
        break;
    case TGlyph::AlignRight:
        lines({{4, 28}, {12, 28}, {4, 28}, {14, 28}, {6, 28}}, 6, 5);
        break;
    case TGlyph::Bullets:
        p.setBrush(ink);
        // The dots sit at 8, 16 and 24, the same heights that top 8 and step 8 give the strokes
        // beside them. The two sets of numbers must change together.
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(7, 8 + i * 8), 2, 2);
        lines({{13, 28}, {13, 28}, {13, 28}}, 8, 8);
        break;
    case TGlyph::IndentMore:
    case TGlyph::IndentLess: {
        // The three middle rows start at 14 instead of 4, which leaves the space on the left for
        // the arrow, drawn between x 5 and 10 and between y 11 and 21.
        lines({{4, 28}, {14, 28}, {14, 28}, {14, 28}, {4, 28}}, 6, 5);
        p.setPen(QPen(accent, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (glyph == TGlyph::IndentMore)
            p.drawPolyline(QPolygonF({QPointF(5, 11), QPointF(10, 16), QPointF(5, 21)}));
        else
            p.drawPolyline(QPolygonF({QPointF(10, 11), QPointF(5, 16), QPointF(10, 21)}));
        break;
    }
    }
    // Painting must finish before the pixmap is changed and copied into the icon. The ratio is set
    // only now because a painter opened on a pixmap with ratio 2 would work in 16 by 16 units, and
    // the coordinates above would run off the canvas.
    p.end();
    pixmap.setDevicePixelRatio(2.0);
    return QIcon(pixmap);
}

// Makes an action owned by owner, which deletes it. The object name is more than a label:
// BuildToolBars looks actions up by it. An empty shortcut leaves the action without a key and the
// tool tip without brackets.
QAction *NewAction(QObject *owner, const QString &name, const QString &caption, const QString &hint,
                   const QKeySequence &shortcut = {})
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(name);
    action->setStatusTip(hint);
    QString tip = caption;
    // The tool tip is the caption without its menu marks: "&Find..." becomes "Find", followed by
    // the shortcut in the platform's notation, such as "Find (Ctrl+F)".
    tip.remove(QLatin1Char('&'));
    tip.remove(QStringLiteral("..."));
    action->setToolTip(shortcut.isEmpty() ? tip : tip + " (" + shortcut.toString(QKeySequence::NativeText) + ")");
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

constexpr int kIndentStepPoints = 18; // a quarter inch

} // namespace

// The order of the steps matters. The ruler and the menu handlers take the editor, so it comes
// first. BuildToolBars looks up actions made by BuildMenus. The signals are connected after both,
// because their handlers use the format controls and the position label.
TRichEditForm::TRichEditForm(QWidget *owner) : TfrmBaseSizeableDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("RichEditForm"));
    setWindowTitle(QStringLiteral("Edit Rich Text"));
    setMinimumSize(640, 440);
    resize(760, 540);

    fRichEdit = build.Make<TOvCustomRichEdit>(QStringLiteral("RichEdit1"));
    // Without this filter eventFilter would not see the editor's key events, and the paste keys
    // would go round the paste handler.
    fRichEdit->installEventFilter(this);
    fRuler = new TRichEditRuler(*fRichEdit, this);

    BuildMenus();
    BuildToolBars();

    fStatusBar = build.Make<QStatusBar>(QStringLiteral("StatusBar1"));
    fStatusBar->setSizeGripEnabled(true);
    fPosition = TFormBuilder(fStatusBar).Label(QStringLiteral("lblPosition"));
    // A permanent widget stays visible while hints are shown with showMessage, so the caret
    // position is not covered by them.
    fStatusBar->addPermanentWidget(fPosition);

    fButtons = build.Make<QWidget>(QStringLiteral("pnlButtons"));
    auto *buttons = new QHBoxLayout(fButtons);
    buttons->setContentsMargins(8, 4, 8, 4);
    buttons->addStretch();
    fOK = TFormBuilder(fButtons).Button(QStringLiteral("btnOK"), QStringLiteral("&OK"), TFormBuilder::adOnFocus);
    // With autoDefault off, QDialog does not pick this button for an Enter pressed elsewhere in
    // the window, for instance after typing a font size. The same holds for Cancel below.
    fOK->setAutoDefault(false);
    fCancel =
        TFormBuilder(fButtons).Button(QStringLiteral("btnCancel"), QStringLiteral("&Cancel"), TFormBuilder::adOnFocus);
    fCancel->setAutoDefault(false);
    buttons->addWidget(fOK);
    buttons->addWidget(fCancel);
    connect(fOK, &QPushButton::clicked, this, [this] { done(mrOK); });
    connect(fCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(fMenuBar);
    layout->addWidget(fToolBar);
    layout->addWidget(fFormatBar);
    layout->addWidget(fRuler);
    // The stretch of 1 gives the editor the extra height when the window grows; the other rows
    // have none.
    layout->addWidget(fRichEdit, 1);
    layout->addWidget(fButtons);
    layout->addWidget(fStatusBar);

    // A caret move can change character format, paragraph format and position, so both updates
    // run.
    connect(fRichEdit, &QTextEdit::cursorPositionChanged, this, [this] {
        UpdateFormatControls();
        UpdatePosition();
    });
    // The format can also change while the caret stays put, as when Bold is switched on with
    // nothing selected, so this signal is needed beside the one above.
    connect(fRichEdit, &QTextEdit::currentCharFormatChanged, this, [this] { UpdateFormatControls(); });
    // Closing other than by OK asks first once the text has changed.
    connect(fRichEdit->document(), &QTextDocument::modificationChanged, this,
            [this](bool changed) { SetAskBeforeClose(changed && !fReadOnly); });

    // Turns off the standard menu of QTextEdit, so that a right click reaches the handler that
    // shows fPopupMenu.
    fRichEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as QTextEdit, Qt reports this position relative to the viewport and
    // not to the widget, which is why the viewport does the mapping to the screen.
    connect(fRichEdit, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { fPopupMenu->popup(fRichEdit->viewport()->mapToGlobal(at)); });

    // The signals report changes only, so the first state of the controls has to be set by hand.
    UpdateSpellCommand();
    UpdateFormatControls();
    UpdatePosition();
    fRichEdit->setFocus();
}

TRichEditForm::~TRichEditForm() = default;

// Creates the text commands once and shares each action between the menus, the pop-up menu and
// later the tool bars, so that enabling or checking it shows in all those places. Needs fRichEdit,
// whose pointer the handlers capture. An action that changes the text must either join
// fEditActions or test fReadOnly itself.
void TRichEditForm::BuildMenus()
{
    const TFormBuilder build(this);
    TOvCustomRichEdit *edit = fRichEdit;
    fMenuBar = build.Make<QMenuBar>(QStringLiteral("MainMenu1"));

    QMenu *file = fMenuBar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    QAction *save =
        NewAction(this, QStringLiteral("SaveExit1"), QStringLiteral("&Save and Close"),
                  QStringLiteral("Keep the changes and close the editor"), QKeySequence(Qt::CTRL | Qt::Key_Return));
    connect(save, &QAction::triggered, this, [this] { done(mrOK); });
    QAction *exit = NewAction(this, QStringLiteral("Exit1"), QStringLiteral("&Close"),
                              QStringLiteral("Close the editor without keeping the changes"));
    connect(exit, &QAction::triggered, this, [this] { done(mrCancel); });
    file->addAction(save);
    file->addSeparator();
    file->addAction(exit);
    // Saving counts as a changing command, so viewing mode turns it off along with the OK button.
    fEditActions << save;

    QMenu *editMenu = fMenuBar->addMenu(QStringLiteral("&Edit"));
    editMenu->setObjectName(QStringLiteral("Edit1"));
    QAction *undo = NewAction(this, QStringLiteral("Undo1"), QStringLiteral("&Undo"),
                              QStringLiteral("Undo the last change"), QKeySequence::Undo);
    QAction *redo = NewAction(this, QStringLiteral("Redo1"), QStringLiteral("&Redo"),
                              QStringLiteral("Redo the change just undone"), QKeySequence::Redo);
    QAction *cut = NewAction(this, QStringLiteral("Cut1"), QStringLiteral("Cu&t"),
                             QStringLiteral("Move the selection to the clipboard"), QKeySequence::Cut);
    QAction *copy = NewAction(this, QStringLiteral("Copy1"), QStringLiteral("&Copy"),
                              QStringLiteral("Copy the selection to the clipboard"), QKeySequence::Copy);
    fPaste1 = NewAction(this, QStringLiteral("Paste1"), QStringLiteral("&Paste"),
                        QStringLiteral("Insert the contents of the clipboard"), QKeySequence::Paste);
    QAction *del =
        NewAction(this, QStringLiteral("Delete1"), QStringLiteral("De&lete"), QStringLiteral("Delete the selection"));
    QAction *selectAll = NewAction(this, QStringLiteral("SelectAll1"), QStringLiteral("Select &All"),
                                   QStringLiteral("Select the whole text"), QKeySequence::SelectAll);
    QAction *find = NewAction(this, QStringLiteral("Find1"), QStringLiteral("&Find..."), QStringLiteral("Find text"),
                              QKeySequence::Find);
    QAction *findNext = NewAction(this, QStringLiteral("FindNext1"), QStringLiteral("Find &Next"),
                                  QStringLiteral("Find the next occurrence of the text"), QKeySequence(Qt::Key_F3));
    QAction *replace = NewAction(this, QStringLiteral("Replace1"), QStringLiteral("R&eplace..."),
                                 QStringLiteral("Find text and replace it"), QKeySequence(Qt::CTRL | Qt::Key_H));
    fSpelling1 = NewAction(this, QStringLiteral("Spelling1"), QStringLiteral("&Spelling..."),
                           QStringLiteral("Check the spelling of the text"), QKeySequence(Qt::Key_F7));
    undo->setIcon(DrawIcon(TGlyph::Undo));
    redo->setIcon(DrawIcon(TGlyph::Redo));
    cut->setIcon(DrawIcon(TGlyph::Cut));
    copy->setIcon(DrawIcon(TGlyph::Copy));
    fPaste1->setIcon(DrawIcon(TGlyph::Paste));
    find->setIcon(DrawIcon(TGlyph::Find));
    fSpelling1->setIcon(DrawIcon(TGlyph::Spell));
    connect(undo, &QAction::triggered, edit, &QTextEdit::undo);
    connect(redo, &QAction::triggered, edit, &QTextEdit::redo);
    connect(cut, &QAction::triggered, edit, &QTextEdit::cut);
    connect(copy, &QAction::triggered, edit, &QTextEdit::copy);
    connect(fPaste1, &QAction::triggered, this, &TRichEditForm::Paste);
    // textCursor() returns a copy, but removing through it edits the editor's document; with no
    // selection nothing happens. A cursor edit is not stopped by the widget's read-only flag, so
    // it is the entry in fEditActions that keeps this command off in viewing mode.
    connect(del, &QAction::triggered, edit, [edit] { edit->textCursor().removeSelectedText(); });
    connect(selectAll, &QAction::triggered, edit, &QTextEdit::selectAll);
    connect(find, &QAction::triggered, this, [this] { ShowFind(false); });
    connect(findNext, &QAction::triggered, this, &TRichEditForm::FindNext);
    connect(replace, &QAction::triggered, this, [this] { ShowFind(true); });
    connect(fSpelling1, &QAction::triggered, this, &TRichEditForm::SpellCheck);
    // A fresh editor has no history and no selection, and the signals connected below speak only
    // when that changes, so these four start disabled.
    undo->setEnabled(false);
    redo->setEnabled(false);
    cut->setEnabled(false);
    copy->setEnabled(false);
    // Undo, Redo and Cut depend on history or selection as well as on viewing mode, so they are
    // not in fEditActions. The flag is tested here because a signal would otherwise switch the
    // command on in a read-only editor.
    connect(edit, &QTextEdit::undoAvailable, undo, [this, undo](bool on) { undo->setEnabled(on && !fReadOnly); });
    connect(edit, &QTextEdit::redoAvailable, redo, [this, redo](bool on) { redo->setEnabled(on && !fReadOnly); });
    connect(edit, &QTextEdit::copyAvailable, cut, [this, cut](bool on) { cut->setEnabled(on && !fReadOnly); });
    // Copying leaves the text alone, so it follows the selection without looking at fReadOnly.
    connect(edit, &QTextEdit::copyAvailable, copy, &QAction::setEnabled);
    editMenu->addActions({undo, redo});
    editMenu->addSeparator();
    editMenu->addActions({cut, copy, fPaste1, del});
    editMenu->addSeparator();
    editMenu->addAction(selectAll);
    editMenu->addSeparator();
    editMenu->addActions({find, findNext, replace});
    editMenu->addSeparator();
    editMenu->addAction(fSpelling1);
    // Find and Find Next are left out because they only move the selection and remain useful when
    // viewing.
    fEditActions << fPaste1 << del << replace << fSpelling1;

    // Starts empty; AddInsertPictureItem puts its entry here later.
    fInsertMenu = fMenuBar->addMenu(QStringLiteral("&Insert"));
    fInsertMenu->setObjectName(QStringLiteral("Insert1"));

    QMenu *format = fMenuBar->addMenu(QStringLiteral("F&ormat"));
    format->setObjectName(QStringLiteral("Format1"));
    QAction *font = NewAction(this, QStringLiteral("Font1"), QStringLiteral("&Font..."),
                              QStringLiteral("Choose the font of the selection"));
    QAction *colour = NewAction(this, QStringLiteral("Color1"), QStringLiteral("&Colour..."),
                                QStringLiteral("Choose the colour of the selection"));
    colour->setIcon(DrawIcon(TGlyph::Colour));
    fBold =
        NewAction(this, QStringLiteral("Bold1"), QStringLiteral("&Bold"), QStringLiteral("Bold"), QKeySequence::Bold);
    fItalic = NewAction(this, QStringLiteral("Italic1"), QStringLiteral("&Italic"), QStringLiteral("Italic"),
                        QKeySequence::Italic);
    fUnderline = NewAction(this, QStringLiteral("Underline1"), QStringLiteral("&Underline"),
                           QStringLiteral("Underline"), QKeySequence::Underline);
    fBold->setIcon(DrawIcon(TGlyph::Bold));
    fItalic->setIcon(DrawIcon(TGlyph::Italic));
    fUnderline->setIcon(DrawIcon(TGlyph::Underline));
    for (QAction *a : {fBold, fItalic, fUnderline})
        a->setCheckable(true);
    fAlignLeft = NewAction(this, QStringLiteral("AlignLeft1"), QStringLiteral("Align &Left"),
                           QStringLiteral("Align the paragraph on the left"), QKeySequence(Qt::CTRL | Qt::Key_L));
    fAlignCenter = NewAction(this, QStringLiteral("AlignCenter1"), QStringLiteral("C&entre"),
                             QStringLiteral("Centre the paragraph"), QKeySequence(Qt::CTRL | Qt::Key_E));
    fAlignRight = NewAction(this, QStringLiteral("AlignRight1"), QStringLiteral("Align &Right"),
                            QStringLiteral("Align the paragraph on the right"), QKeySequence(Qt::CTRL | Qt::Key_R));
    fAlignLeft->setIcon(DrawIcon(TGlyph::AlignLeft));
    fAlignCenter->setIcon(DrawIcon(TGlyph::AlignCenter));
    fAlignRight->setIcon(DrawIcon(TGlyph::AlignRight));
    // An action group is exclusive by default: checking one alignment unchecks the other two.
    // UpdateFormatControls relies on this and only ever checks one.
    auto *alignment = new QActionGroup(this);
    for (QAction *a : {fAlignLeft, fAlignCenter, fAlignRight}) {
        a->setCheckable(true);
        alignment->addAction(a);
    }
    fBullets = NewAction(this, QStringLiteral("Bullet1"), QStringLiteral("B&ullet Style"),
                         QStringLiteral("Bullets on or off for the paragraph"));
    fBullets->setIcon(DrawIcon(TGlyph::Bullets));
    fBullets->setCheckable(true);
    QAction *indentMore = NewAction(this, QStringLiteral("IncreaseIndent1"), QStringLiteral("&Increase Indent"),
                                    QStringLiteral("Move the paragraph a quarter inch to the right"));
    QAction *indentLess = NewAction(this, QStringLiteral("DecreaseIndent1"), QStringLiteral("&Decrease Indent"),
                                    QStringLiteral("Move the paragraph a quarter inch to the left"));
    indentMore->setIcon(DrawIcon(TGlyph::IndentMore));
    indentLess->setIcon(DrawIcon(TGlyph::IndentLess));

    connect(font, &QAction::triggered, this, &TRichEditForm::ChooseFont);
    connect(colour, &QAction::triggered, this, &TRichEditForm::ChooseColour);
    // triggered comes from the user's activation and not from setChecked, so UpdateFormatControls
    // can set the check marks without running these handlers. Only the one style bit is set or
    // cleared, so an italic selection stays italic when Bold changes.
    connect(fBold, &QAction::triggered, this, [edit](bool on) {
        TTextAttributes &a = edit->SelAttributes();
        a.SetStyle(on ? a.Style() | fsBold : a.Style() & ~fsBold);
    });
    connect(fItalic, &QAction::triggered, this, [edit](bool on) {
        TTextAttributes &a = edit->SelAttributes();
        a.SetStyle(on ? a.Style() | fsItalic : a.Style() & ~fsItalic);
    });
    connect(fUnderline, &QAction::triggered, this, [edit](bool on) {
        TTextAttributes &a = edit->SelAttributes();
        a.SetStyle(on ? a.Style() | fsUnderline : a.Style() & ~fsUnderline);
    });
    connect(fAlignLeft, &QAction::triggered, this, [edit] { edit->Paragraph().SetAlignment(taLeftJustify); });
    connect(fAlignCenter, &QAction::triggered, this, [edit] { edit->Paragraph().SetAlignment(taCenter); });
    connect(fAlignRight, &QAction::triggered, this, [edit] { edit->Paragraph().SetAlignment(taRightJustify); });
    connect(fBullets, &QAction::triggered, this,
            [edit](bool on) { edit->Paragraph().SetNumbering(on ? nsBullet : nsNoNumbering); });
    connect(indentMore, &QAction::triggered, this, [this] { ChangeIndent(kIndentStepPoints); });
    connect(indentLess, &QAction::triggered, this, [this] { ChangeIndent(-kIndentStepPoints); });

    format->addActions({font, colour});
    format->addSeparator();
    format->addActions({fBold, fItalic, fUnderline});
    format->addSeparator();
    format->addActions({fAlignLeft, fAlignCenter, fAlignRight});
    format->addSeparator();
    format->addActions({fBullets, indentMore, indentLess});
    fEditActions << font << colour << fBold << fItalic << fUnderline << fAlignLeft << fAlignCenter << fAlignRight
                 << fBullets << indentMore << indentLess;

    // The pop-up menu of the text; Paste stays at index 4.
    fPopupMenu = build.Make<QMenu>(QStringLiteral("PopupMenu1"));
    // Separators count as entries: Undo is 0, the separator 1, Cut 2, Copy 3 and Paste 4. Anything
    // inserted or removed before Paste would break callers that use the index.
    fPopupMenu->addAction(undo);
    fPopupMenu->addSeparator();
    fPopupMenu->addAction(cut);
    fPopupMenu->addAction(copy);
    fPopupMenu->addAction(fPaste1);
    fPopupMenu->addAction(del);
    fPopupMenu->addSeparator();
    fPopupMenu->addAction(selectAll);
    fPopupMenu->addSeparator();
    fPopupMenu->addActions({font, fBullets});
    fPopupMenu->addSeparator();
    fPopupMenu->addAction(fSpelling1);
}

// Puts the actions of BuildMenus on two bars and adds the font name and size boxes. It makes no
// commands of its own, so state and shortcuts stay with the shared actions.
void TRichEditForm::BuildToolBars()
{
    const TFormBuilder build(this);
    fToolBar = build.Make<QToolBar>(QStringLiteral("ToolBar1"));
    fToolBar->setIconSize(QSize(16, 16));
    // The bar creates the button itself when the action is added, so the button can be given its
    // object name only afterwards.
    auto add = [](QToolBar *bar, QAction *action, const QString &buttonName) {
        bar->addAction(action);
        if (QWidget *button = bar->widgetForAction(action))
            button->setObjectName(buttonName);
    };
    // Finds actions that have no field of their own. The strings must match the object names given
    // in BuildMenus, since an unknown name yields a null pointer and no compile error.
    auto named = [this](const char *name) { return findChild<QAction *>(QLatin1String(name)); };
    add(fToolBar, named("Cut1"), QStringLiteral("CutButton"));
    add(fToolBar, named("Copy1"), QStringLiteral("CopyButton"));
    add(fToolBar, fPaste1, QStringLiteral("PasteButton"));
    fPasteButton = qobject_cast<QToolButton *>(fToolBar->widgetForAction(fPaste1));
    fToolBar->addSeparator();
    add(fToolBar, named("Undo1"), QStringLiteral("UndoButton"));
    add(fToolBar, named("Redo1"), QStringLiteral("RedoButton"));
    fToolBar->addSeparator();
    add(fToolBar, named("Find1"), QStringLiteral("FindButton"));
    add(fToolBar, fSpelling1, QStringLiteral("SpellButton"));

    fFormatBar = build.Make<QToolBar>(QStringLiteral("FormatBar1"));
    fFormatBar->setIconSize(QSize(16, 16));
    fFontName = TFormBuilder(fFormatBar).Make<QFontComboBox>(QStringLiteral("cbxFontName"));
    fFontName->setStatusTip(QStringLiteral("Font of the selection"));
    fFontName->setToolTip(QStringLiteral("Font"));
    fFontName->setMaximumWidth(200);
    fFontSize = TFormBuilder(fFormatBar).Combo(QStringLiteral("cbxFontSize"));
    // Editable so that sizes outside the standard list, such as 10.5, can be typed.
    fFontSize->setEditable(true);
    fFontSize->setStatusTip(QStringLiteral("Size of the selection in points"));
    fFontSize->setToolTip(QStringLiteral("Font size"));
    for (int size : QFontDatabase::standardSizes())
        fFontSize->addItem(QString::number(size));
    fFontSize->setMinimumContentsLength(3);
    fFormatBar->addWidget(fFontName);
    fFormatBar->addWidget(fFontSize);
    fFormatBar->addSeparator();
    add(fFormatBar, fBold, QStringLiteral("BoldButton"));
    add(fFormatBar, fItalic, QStringLiteral("ItalicButton"));
    add(fFormatBar, fUnderline, QStringLiteral("UnderlineButton"));
    add(fFormatBar, named("Color1"), QStringLiteral("ColorButton"));
    fFormatBar->addSeparator();
    add(fFormatBar, fAlignLeft, QStringLiteral("LeftAlignButton"));
    add(fFormatBar, fAlignCenter, QStringLiteral("CenterAlignButton"));
    add(fFormatBar, fAlignRight, QStringLiteral("RightAlignButton"));
    fFormatBar->addSeparator();
    add(fFormatBar, fBullets, QStringLiteral("BulletsButton"));
    add(fFormatBar, named("DecreaseIndent1"), QStringLiteral("DecIndentButton"));
    add(fFormatBar, named("IncreaseIndent1"), QStringLiteral("IncIndentButton"));

    // Unlike triggered, currentFontChanged is also emitted when code sets the font. The fUpdating
    // test stops UpdateFormatControls from writing the displayed font back into the text. Focus
    // then returns to the editor so that typing can go on.
    connect(fFontName, &QFontComboBox::currentFontChanged, this, [this](const QFont &f) {
        if (!fUpdating) {
            fRichEdit->SelAttributes().SetName(f.family());
            fRichEdit->setFocus();
        }
    });
    connect(fFontSize, &QComboBox::textActivated, this, [this](const QString &text) {
        bool ok = false;
        const double size = text.toDouble(&ok);
        if (!fUpdating && ok && size > 0) {
            fRichEdit->SelAttributes().SetSizeF(size);
            fRichEdit->setFocus();
        }
    });
}

// The action belongs to this form, and the handler is copied into its connection. The handler must
// not be empty, because calling an empty std::function throws. Each call adds another entry and
// another button.
QAction *TRichEditForm::AddInsertPictureItem(std::function<void()> handler)
{
    QAction *picture = NewAction(this, QStringLiteral("InsertPicture1"), QStringLiteral("Picture"),
                                 QStringLiteral("Insert a picture from a file (PNG, JPEG, BMP or GIF)"));
    picture->setIcon(DrawIcon(TGlyph::Picture));
    connect(picture, &QAction::triggered, this, [handler] { handler(); });
    fInsertMenu->addAction(picture);
    fToolBar->addSeparator();
    fToolBar->addAction(picture);
    if (QWidget *button = fToolBar->widgetForAction(picture))
        button->setObjectName(QStringLiteral("PictureButton"));
    // The item may be added after viewing mode was set, so it takes the present state here; its
    // place in fEditActions covers later changes.
    picture->setEnabled(!fReadOnly);
    fEditActions << picture;
    return picture;
}

void TRichEditForm::Paste()
{
    // A disabled action does not cover every route: the event filter calls this method directly,
    // as can outside code, so the flag is tested here too.
    if (fReadOnly)
        return;
    if (fPasteHandler)
        fPasteHandler();
    else
        fRichEdit->paste();
}

// Hides the whole panel and leaves the buttons in existence. The File menu and Escape can still
// end the dialog without it.
void TRichEditForm::SetShowButtons(bool value)
{
    fShowButtons = value;
    fButtons->setVisible(value);
}

void TRichEditForm::SetEditorReadOnly(bool value)
{
    // Set before the rest because UpdateSpellCommand below reads it, as do the undo, redo and cut
    // handlers.
    fReadOnly = value;
    fRichEdit->setReadOnly(value);
    for (QAction *a : std::as_const(fEditActions))
        a->setEnabled(!value);
    // Must follow the loop. When editing is allowed the loop enables Spelling along with the
    // others, and this call turns it off again if the language has no dictionary.
    UpdateSpellCommand();
    fFontName->setEnabled(!value);
    fFontSize->setEnabled(!value);
    fOK->setEnabled(!value);
    SetAskBeforeClose(false);
}

void TRichEditForm::UpdateSpellCommand()
{
    const bool available = SpellCheckAvailable();
    // Needs both a dictionary and an editable text. The hint depends on the dictionary alone, so
    // it still tells the user what is missing when the text is only being viewed.
    fSpelling1->setEnabled(available && !fReadOnly);
    fSpelling1->setStatusTip(available ? QStringLiteral("Check the spelling of the text")
                                       : TSpellChecker::MissingDictionaryHint(fRichEdit->SpellLanguage()));
}

// Answers for the dictionary only; read-only mode is tested separately by the callers.
bool TRichEditForm::SpellCheckAvailable() const
{
    return TSpellChecker::DictionaryAvailable(fRichEdit->SpellLanguage());
}

void TRichEditForm::SpellCheck()
{
    if (fReadOnly)
        return;
    TSpellChecker checker(fRichEdit->SpellLanguage());
    // The menu item is off without a dictionary, but the method is public and can be called
    // directly, so it explains the reason itself instead of starting a check.
    if (!checker.Available()) {
        MessageDlg(TSpellChecker::MissingDictionaryHint(fRichEdit->SpellLanguage()), mtInformation, 0, mbOK);
        return;
    }
    TSpellDialog::Run(*fRichEdit, checker, this);
}

// Each call makes a new dialog, so the search text, replacement and flags are kept in this form
// and carried in and out. Finding is allowed in a read-only editor, replacing is not.
void TRichEditForm::ShowFind(bool replace)
{
    if (replace && fReadOnly)
        return;
    TRichEditFindDialog dialog(*fRichEdit, replace, this);
    QString selected = fRichEdit->textCursor().selectedText();
    // selectedText marks a paragraph break with U+2029. A selection within one paragraph, say the
    // word "total", is offered as the search text; a selection across paragraphs, or none, brings
    // back the previous search.
    dialog.SetFindText(selected.isEmpty() || selected.contains(QChar::ParagraphSeparator) ? fFindText : selected);
    dialog.SetReplaceText(fReplaceText);
    dialog.SetFindFlags(fFindFlags);
    DialogService().ExecDialog(dialog);
    // Read back however the dialog was closed, so that Find Next can continue with the last text
    // entered.
    fFindText = dialog.FindText();
    fReplaceText = dialog.ReplaceText();
    fFindFlags = dialog.FindFlags();
}

void TRichEditForm::FindNext()
{
    // With nothing searched for yet, the dialog is opened and does the searching itself. An
    // ordinary repeat skips it and uses the remembered text and flags.
    if (fFindText.isEmpty()) {
        ShowFind(false);
        return;
    }
    TRichEditFindDialog::FindNextIn(*fRichEdit, fFindText, fFindFlags);
}

void TRichEditForm::UpdateFormatControls()
{
    // Setting the font box below emits currentFontChanged. Without this flag, merely moving the
    // caret would write a font into the text and take the focus back to the editor.
    fUpdating = true;
    TTextAttributes &a = fRichEdit->SelAttributes();
    const int style = a.Style();
    fBold->setChecked(style & fsBold);
    fItalic->setChecked(style & fsItalic);
    fUnderline->setChecked(style & fsUnderline);
    // The name as the text has it, also when the screen shows a metric-compatible substitute.
    fFontName->setCurrentFont(QFont(a.Name()));
    // Must come after setCurrentFont, which puts its own family name into the box.
    fFontName->setEditText(a.Name());
    fFontSize->setEditText(QString::number(a.SizeF()));
    // Checking one action clears the others through their group. Any value other than centre or
    // right is shown as left.
    switch (fRichEdit->Paragraph().Alignment()) {
    case taCenter:
        fAlignCenter->setChecked(true);
        break;
    case taRightJustify:
        fAlignRight->setChecked(true);
        break;
    default:
        fAlignLeft->setChecked(true);
    }
    fBullets->setChecked(fRichEdit->Paragraph().Numbering() == nsBullet);
    fUpdating = false;
}

void TRichEditForm::UpdatePosition()
{
    const QTextCursor c = fRichEdit->textCursor();
    fPosition->setText(QStringLiteral("Line %1, Col %2").arg(c.blockNumber() + 1).arg(c.positionInBlock() + 1));
}

void TRichEditForm::ChangeIndent(int stepPoints)
{
    TParaAttributes &p = fRichEdit->Paragraph();
    const int first = p.FirstIndent();
    // The indent stops at the margin: with a step of -18, an indent of 30 becomes 12, while 10
    // would give -8 and becomes 0.
    p.SetFirstIndent(std::max(0, first + stepPoints));
}

// Translates the selection's attributes into a QFont for the dialog and the chosen font back into
// a TFont. Cancelling returns before anything is written, so the text keeps its format.
void TRichEditForm::ChooseFont()
{
    QFontDialog dialog(this);
    dialog.setObjectName(QStringLiteral("FontDialog"));
    QFont current(fRichEdit->SelAttributes().Name());
    current.setPointSizeF(fRichEdit->SelAttributes().SizeF());
    const int style = fRichEdit->SelAttributes().Style();
    current.setBold(style & fsBold);
    current.setItalic(style & fsItalic);
    current.setUnderline(style & fsUnderline);
    current.setStrikeOut(style & fsStrikeOut);
    dialog.setCurrentFont(current);
    if (DialogService().ExecDialog(dialog) != QDialog::Accepted)
        return;
    const QFont f = dialog.selectedFont();
    // pointSizeF is -1 for a font whose size was set in pixels, and 10 points is used then. The
    // style bits are put together afresh, so a style cleared in the dialog is also cleared in the
    // text. The colour comes from the selection because a QFont carries none.
    TFont font(f.family(), int(f.pointSizeF() > 0 ? f.pointSizeF() : 10),
               (f.bold() ? fsBold : 0) | (f.italic() ? fsItalic : 0) | (f.underline() ? fsUnderline : 0) |
                   (f.strikeOut() ? fsStrikeOut : 0),
               fRichEdit->SelAttributes().Color());
    // A QFont has no charset either, so the selection's own is kept; otherwise Assign would
    // receive whatever the new TFont starts with.
    font.Charset = fRichEdit->SelAttributes().Charset();
    fRichEdit->SelAttributes().Assign(font);
}

void TRichEditForm::ChooseColour()
{
    // Opens on the selection's present colour. TColor and QColor are different types, so the value
    // is converted on the way in and again on the way out.
    QColorDialog dialog(TColorToQColor(fRichEdit->SelAttributes().Color()), this);
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    if (DialogService().ExecDialog(dialog) != QDialog::Accepted)
        return;
    fRichEdit->SelAttributes().SetColor(QColorToTColor(dialog.selectedColor()));
}

bool TRichEditForm::event(QEvent *event)
{
    // Qt passes a hint up the chain of parents until a widget handles it. QMainWindow does so by
    // itself but a dialog does not, hence this code. Returning true stops the hint from reaching
    // the owner window. The empty hint sent when the pointer leaves a command clears the message.
    if (event->type() == QEvent::StatusTip) {
        fStatusBar->showMessage(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return TfrmBaseSizeableDialog::event(event);
}

bool TRichEditForm::eventFilter(QObject *watched, QEvent *event)
{
    // The paste keys go through the same checked paste as the menu; the editor would otherwise take them first.
    if (watched == fRichEdit && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // matches covers all paste keys of the platform, such as Shift+Insert beside Ctrl+V on
        // Windows, whereas the shortcut of fPaste1 holds only the first of them.
        if (key->matches(QKeySequence::Paste)) {
            // One key press arrives here twice. Accepting the ShortcutOverride claims the key, so
            // Qt sends it on as a KeyPress instead of firing the menu shortcut, and only that
            // KeyPress pastes. Pasting on both would insert the text twice. Returning true keeps
            // the editor's own paste from running.
            if (event->type() == QEvent::KeyPress)
                Paste();
            event->accept();
            return true;
        }
    }
    return TfrmBaseSizeableDialog::eventFilter(watched, event);
}

void TRichEditForm::keyPressEvent(QKeyEvent *event)
{
    // QDialog's own Escape handling calls reject(); this ends the dialog with mrCancel, the same
    // result as the Cancel button. Escape together with a modifier key goes to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        done(mrCancel);
        return;
    }
    TfrmBaseSizeableDialog::keyPressEvent(event);
}
