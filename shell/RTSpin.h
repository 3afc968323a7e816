#pragma once
// A spin edit for floating-point values: an edit box with an up/down button pair whose buttons repeat while held
// (after 400 ms, then every 100 ms).
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>

#include <functional>

class TTimerSpeedButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TTimerSpeedButton(QWidget *parent = nullptr);

    // Draws a dotted focus rectangle inside the button.
    void SetDrawFocusRect(bool value);
    // Repeats the click while the button is held.
    void SetRepeatWhileHeld(bool value) { setAutoRepeat(value); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool fDrawFocusRect = false;
};

// The default glyphs: a 5 x 4 black triangle pointing up or down on a transparent ground.
QPixmap DefaultSpinGlyph(bool up);

class TRTSpinButton : public QWidget
{
    Q_OBJECT
public:
    explicit TRTSpinButton(QWidget *parent = nullptr);

    TTimerSpeedButton *UpButton() const { return fUpButton; }
    TTimerSpeedButton *DownButton() const { return fDownButton; }
    // A null pixmap puts the default glyph back.
    void SetUpGlyph(const QPixmap &glyph);
    void SetDownGlyph(const QPixmap &glyph);
    QWidget *FocusControl() const { return fFocusControl; }
    void SetFocusControl(QWidget *control) { fFocusControl = control; }

    std::function<void()> OnUpClick;
    std::function<void()> OnDownClick;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void AdjustSize();
    void Pressed(TTimerSpeedButton *button);
    void Clicked(TTimerSpeedButton *button);
    void SetFocusBtn(TTimerSpeedButton *button);

    TTimerSpeedButton *fUpButton = nullptr;
    TTimerSpeedButton *fDownButton = nullptr;
    TTimerSpeedButton *fFocusedButton = nullptr;
    QPointer<QWidget> fFocusControl;
};

class TRTSpinEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TRTSpinEdit(QWidget *parent = nullptr);

    // The text (or the last one reported when the box is empty) through OnGetValue; MinValue when unreadable.
    double Value() const;
    // Clamped to MinValue .. MaxValue unless the two are equal, written with DecimalPlaces decimals.
    void SetValue(double value);
    double MinValue() const { return fMinValue; }
    void SetMinValue(double value) { fMinValue = value; }
    double MaxValue() const { return fMaxValue; }
    void SetMaxValue(double value) { fMaxValue = value; }
    double Increment() const { return fIncrement; }
    void SetIncrement(double value) { fIncrement = value; }
    int DecimalPlaces() const { return fDecimalPlaces; }
    void SetDecimalPlaces(int value);
    bool EditorEnabled() const { return fEditorEnabled; }
    void SetEditorEnabled(bool value) { fEditorEnabled = value; }
    bool AutoSelect() const { return fAutoSelect; }
    void SetAutoSelect(bool value) { fAutoSelect = value; }
    TRTSpinButton *Button() const { return fButton; }

    virtual bool IsValidChar(QChar key) const;
    virtual void UpClick();
    virtual void DownClick();

    // Value text in and out.
    std::function<void(TRTSpinEdit &edit, QString &text)> OnGetValue;
    std::function<void(TRTSpinEdit &edit, QString &text)> OnSetValue;
    std::function<void(TRTSpinEdit &edit, bool down)> OnButtonClick;
    // Only when the text is not empty and differs from the last one reported.
    std::function<void(TRTSpinEdit &edit)> OnChange;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void TextChanged(const QString &text);
    void PlaceButton();

    TRTSpinButton *fButton = nullptr;
    bool fEditorEnabled = true;
    double fIncrement = 1.0;
    double fMaxValue = 0;
    double fMinValue = 0;
    int fDecimalPlaces = 0;
    QString fPreviousText;
    bool fAutoSelect = true;
};
