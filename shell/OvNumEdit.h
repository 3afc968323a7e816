#pragma once
// An edit box for one floating-point number: NaN (the program's unset value) shows as an empty box, and typing
// is limited to what a number can hold.
#include <QLineEdit>

class TOvFloatEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TOvFloatEdit(QWidget *parent = nullptr);

    // An empty text or "-" reads as DefaultValue; an unreadable one is reported in a message box and reads as
    // DefaultValue too. Writing NaN empties the box.
    double Value() const;
    void SetValue(double value);
    double DefaultValue() const { return fDefaultValue; }
    void SetDefaultValue(double value) { fDefaultValue = value; }
    // The picture of FormatFloat the value is written with; "0.##" by default.
    const QString &Format() const { return fFormat; }
    void SetFormat(const QString &format) { fFormat = format; }

    // Control characters, '+', '-', digits and one decimal separator.
    bool IsValidChar(QChar key) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    double fDefaultValue = 0;
    QString fFormat = QStringLiteral("0.##");
};
