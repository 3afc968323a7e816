/*
 * Implements a number box with a pair of repeating arrow buttons inside its frame. A button press
 * first moves the focus to the edit, then the click runs UpClick or DownClick, which reads the
 * text through Value, adds or subtracts the increment and writes it back through SetValue. Enter
 * and loss of focus send the text through the same two methods, so typed input is clamped and
 * formatted there too. Each text change ends in TextChanged, which keeps the last non-empty text
 * as the fallback for an empty box.
 */
#include "shell/RTSpin.h"

#include "util/Exceptions.h"
#include "util/ScopeGuard.h"
#include "util/SysUtils.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

// --- TTimerSpeedButton -----------------------------------------------------------------------------------------

TTimerSpeedButton::TTimerSpeedButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRepeatDelay(400);
    setAutoRepeatInterval(100);
    // Without a focus policy of its own, a clicked button leaves the focus for
    // TRTSpinButton::Pressed to place.
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(false);
}

void TTimerSpeedButton::SetDrawFocusRect(bool value)
{
    fDrawFocusRect = value;
    update();
}

void TTimerSpeedButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    if (!fDrawFocusRect)
        return;
    QPainter painter(this);
    QRect r = rect().adjusted(3, 3, -3, -3);
    // Moves the rectangle one pixel down and right while the button is held down.
    if (isDown())
        r.translate(1, 1);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = r;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

QPixmap DefaultSpinGlyph(bool up)
{
    QImage image(5, 4, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const int widths[3] = {1, 3, 5};
    for (int i = 0; i < 3; ++i) {
        // Rows 0 to 2 hold the triangle and row 3 stays transparent. Pointing up, row 0 has one
        // pixel at x = 2, row 1 has x = 1 to 3 and row 2 all five; pointing down reverses the
        // rows.
        const int row = up ? i : 2 - i;
        const int width = widths[i];
        for (int x = (5 - width) / 2; x < (5 - width) / 2 + width; ++x)
            image.setPixelColor(x, row, Qt::black);
    }
    return QPixmap::fromImage(image);
}

// --- TRTSpinButton ---------------------------------------------------------------------------------------------

TRTSpinButton::TRTSpinButton(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("btnSpin"));
    fUpButton = new TTimerSpeedButton(this);
    fUpButton->setObjectName(QStringLiteral("btnUp"));
    fUpButton->SetRepeatWhileHeld(true);
    fDownButton = new TTimerSpeedButton(this);
    fDownButton->setObjectName(QStringLiteral("btnDown"));
    fDownButton->SetRepeatWhileHeld(true);
    SetUpGlyph(QPixmap());
    SetDownGlyph(QPixmap());
    fFocusedButton = fUpButton;
    for (TTimerSpeedButton *button : {fUpButton, fDownButton}) {
        connect(button, &QToolButton::pressed, this, [this, button] { Pressed(button); });
        connect(button, &QToolButton::clicked, this, [this, button] { Clicked(button); });
    }
    setFocusPolicy(Qt::NoFocus);
    setMinimumWidth(15);
    resize(20, 25);
    // Qt holds back the resize event of a hidden widget until it is shown, so the buttons are
    // placed here directly.
    AdjustSize();
}

void TRTSpinButton::SetUpGlyph(const QPixmap &glyph)
{
    const QPixmap pixmap = glyph.isNull() ? DefaultSpinGlyph(true) : glyph;
    fUpButton->setIcon(QIcon(pixmap));
    fUpButton->setIconSize(pixmap.size());
}

void TRTSpinButton::SetDownGlyph(const QPixmap &glyph)
{
    const QPixmap pixmap = glyph.isNull() ? DefaultSpinGlyph(false) : glyph;
    fDownButton->setIcon(QIcon(pixmap));
    fDownButton->setIconSize(pixmap.size());
}

void TRTSpinButton::AdjustSize()
{
    const int w = std::max(15, width());
    const int half = height() / 2;
    fUpButton->setGeometry(0, 0, w, half);
    // The lower button takes the odd pixel: a height of 25 gives 12 above and 13 below.
    fDownButton->setGeometry(0, half, w, height() - half);
}

void TRTSpinButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    AdjustSize();
}

// Runs before Clicked, so the linked control already has the focus when the step is made.
// fFocusControl is a QPointer and reads as null once that control is destroyed.
void TRTSpinButton::Pressed(TTimerSpeedButton *button)
{
    if (focusPolicy() & Qt::TabFocus)
        SetFocusBtn(button);
    if (fFocusControl && (fFocusControl->focusPolicy() & Qt::TabFocus) && !fFocusControl->hasFocus())
        fFocusControl->setFocus(Qt::MouseFocusReason);
    else if (focusPolicy() & Qt::TabFocus)
        setFocus(Qt::MouseFocusReason);
}

void TRTSpinButton::Clicked(TTimerSpeedButton *button)
{
    // A failing step must not keep repeating while the button is held.
    const TScopeFail release([button] { button->setDown(false); });
    if (button == fUpButton && OnUpClick)
        OnUpClick();
    else if (button == fDownButton && OnDownClick)
        OnDownClick();
}

// Remembers the button even without the focus; focusInEvent then draws the rectangle on it.
void TRTSpinButton::SetFocusBtn(TTimerSpeedButton *button)
{
    fFocusedButton = button;
    if (hasFocus()) {
        fUpButton->SetDrawFocusRect(button == fUpButton);
        fDownButton->SetDrawFocusRect(button == fDownButton);
    }
}

void TRTSpinButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        SetFocusBtn(fUpButton);
        // click() emits pressed and clicked as the mouse does, so keys take the same path through
        // Pressed and Clicked.
        fUpButton->click();
        break;
    case Qt::Key_Down:
        SetFocusBtn(fDownButton);
        fDownButton->click();
        break;
    case Qt::Key_Space:
        fFocusedButton->click();
        break;
    default:
        // Unhandled keys go to the base class, which ignores them so that the parent gets a
        // chance.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TRTSpinButton::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    fFocusedButton->SetDrawFocusRect(true);
}

void TRTSpinButton::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    fUpButton->SetDrawFocusRect(false);
    fDownButton->SetDrawFocusRect(false);
}

// --- TRTSpinEdit -----------------------------------------------------------------------------------------------

TRTSpinEdit::TRTSpinEdit(QWidget *parent) : QLineEdit(parent)
{
    fButton = new TRTSpinButton(this);
    fButton->resize(15, 17);
    fButton->SetFocusControl(this);
    // The lambdas call virtual methods, so a subclass that overrides UpClick or DownClick also
    // changes what the buttons do.
    fButton->OnUpClick = [this] { UpClick(); };
    fButton->OnDownClick = [this] { DownClick(); };
    fButton->setCursor(Qt::ArrowCursor);
    // Connected before setText below, so that the initial "0" reaches TextChanged and fills
    // fPreviousText.
    connect(this, &QLineEdit::textChanged, this, &TRTSpinEdit::TextChanged);
    const int textHeight = std::min(QFontMetrics(QApplication::font()).height(), fontMetrics().height());
    setMinimumHeight(textHeight + 4 * 1 + 1);
    setText(QStringLiteral("0"));
    PlaceButton();
}

// Does not clamp: with MaxValue 100 a typed 150 is returned as 150 until SetValue writes it back.
// OnGetValue may rewrite the text before it is parsed, and an exception from it yields MinValue.
double TRTSpinEdit::Value() const
{
    QString current = text().isEmpty() ? fPreviousText : text();
    try {
        if (OnGetValue)
            OnGetValue(const_cast<TRTSpinEdit &>(*this), current);
        return StrToFloatDef(current, fMinValue, DefaultFormatSettings());
    } catch (const std::exception &) {
        return fMinValue;
    }
}

void TRTSpinEdit::SetValue(double value)
{
    const int caret = cursorPosition();
    // Equal bounds, the default, mean no limit. With 0 and 10 a value of 12 becomes 10. std::clamp
    // requires MinValue not to exceed MaxValue.
    if (fMinValue != fMaxValue)
        value = std::clamp(value, fMinValue, fMaxValue);
    QString picture = QStringLiteral("0");
    // Two decimal places give the picture "0.00", so 2.5 is written with two decimals.
    if (fDecimalPlaces > 0)
        picture += QLatin1Char('.') + QString(fDecimalPlaces, QLatin1Char('0'));
    QString formatted;
    try {
        formatted = FormatFloat(picture, value, DefaultFormatSettings());
    } catch (const EConvertError &) {
        formatted = text();
    }
    // OnSetValue has the last word on the text, even when formatting failed and the old text was
    // kept.
    if (OnSetValue)
        OnSetValue(*this, formatted);
    setText(formatted);
    // setText moves the caret to the end; the old position is restored, cut to the new length.
    setCursorPosition(std::min(caret, int(formatted.size())));
}

void TRTSpinEdit::SetDecimalPlaces(int value)
{
    value = std::clamp(value, 0, 255);
    if (value == fDecimalPlaces)
        return;
    fDecimalPlaces = value;
    // Rewrites the shown number at once. Going from 2 places to 0 turns 1.75 into 2, and the lost
    // decimals do not come back.
    SetValue(Value());
}

bool TRTSpinEdit::IsValidChar(QChar key) const
{
    // With the editor disabled only control codes other than backspace pass, so the text changes
    // through the buttons and arrow keys but not by typing.
    if (!fEditorEnabled)
        return key.unicode() < 32 && key != QLatin1Char('\b');
    if (key.unicode() < 32)
        return true;
    if (key.unicode() > 255)
        return false;
    return key == QLatin1Char('+') || key == QLatin1Char('-') || (key >= QLatin1Char('0') && key <= QLatin1Char('9')) ||
           key == DefaultFormatSettings().DecimalSeparator;
}

void TRTSpinEdit::UpClick()
{
    if (isReadOnly())
        QApplication::beep();
    else
        SetValue(Value() + fIncrement);
    // Called after the new value is set, and also for a read-only box, where the value stays as it
    // was.
    if (OnButtonClick)
        OnButtonClick(*this, false);
}

void TRTSpinEdit::DownClick()
{
    if (isReadOnly())
        QApplication::beep();
    else
        SetValue(Value() - fIncrement);
    if (OnButtonClick)
        OnButtonClick(*this, true);
}

void TRTSpinEdit::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        UpClick();
        event->accept();
        return;
    case Qt::Key_Down:
        DownClick();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter commits the text and is accepted here, so it does not go on to press a dialog's
        // default button.
        SetValue(Value());
        event->accept();
        return;
    default:
        break;
    }
    // Ctrl+X and Ctrl+V carry control codes that IsValidChar may let through, so they need a check
    // of their own.
    if ((event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)) &&
        (!fEditorEnabled || isReadOnly())) {
        event->accept();
        return;
    }
    const QString typed = event->text();
    // Keys that produce no text, such as Left or Home, skip this check and reach QLineEdit.
    if (typed.size() == 1 && !IsValidChar(typed[0])) {
        QApplication::beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TRTSpinEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu's Cut and Paste are the same messages as the keys.
    if (!fEditorEnabled) {
        event->accept();
        return;
    }
    QLineEdit::contextMenuEvent(event);
}

void TRTSpinEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // With the left button down the focus came from a click, and selecting everything would get in
    // the way of placing the caret.
    if (fAutoSelect && !(QApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

void TRTSpinEdit::focusOutEvent(QFocusEvent *event)
{
    // Committed before the base class runs, because QLineEdit emits editingFinished there and its
    // listeners should find the finished text. An empty box gets its last value back.
    SetValue(Value());
    QLineEdit::focusOutEvent(event);
}

void TRTSpinEdit::TextChanged(const QString &text)
{
    if (text.isEmpty() || text == fPreviousText)
        return;
    // Stored before OnChange is called, so a handler that sets the same text again causes no
    // second report. Clearing the box and retyping the old text reports nothing either.
    fPreviousText = text;
    if (OnChange)
        OnChange(*this);
}

void TRTSpinEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    PlaceButton();
}

void TRTSpinEdit::PlaceButton()
{
    // Inside the edit's frame at the right edge; the text stops 2 pixels short of it.
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int buttonWidth = fButton->width();
    // With a width of 100, a frame of 2 and a button 15 wide, the button starts at x = 83. The
    // height never drops below 2 pixels in a very low box.
    fButton->setGeometry(width() - buttonWidth - frame, frame, buttonWidth, std::max(2, height() - 2 * frame));
    setTextMargins(0, 0, buttonWidth + 2, 0);
}
