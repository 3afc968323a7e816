/*
 * A line edit for floating-point numbers that filters typed characters and converts its text on
 * reading. Value and SetValue share the same format settings, so the decimal separator agrees in
 * both directions.
 */
#include "shell/OvNumEdit.h"

#include "shell/DialogService.h"
#include "util/Exceptions.h"
#include "util/SysUtils.h"

#include <QApplication>
#include <QKeyEvent>

#include <cmath>

TOvFloatEdit::TOvFloatEdit(QWidget *parent) : QLineEdit(parent)
{
    SetValue(fDefaultValue);
}

double TOvFloatEdit::Value() const
{
    const QString current = text();
    // An empty field or a lone minus is an unfinished entry and gives the default without a
    // message.
    if (current.isEmpty() || current == QLatin1String("-"))
        return fDefaultValue;
    try {
        // Typing is filtered but pasted text is not, and signs may stand anywhere, so conversion
        // can still fail. Reading the value then shows an error message.
        return StrToFloat(current, DefaultFormatSettings());
    } catch (const EConvertError &error) {
        TMessageRequest request;
        request.Text = QStringLiteral("EConvertError\r\n") + error.Message();
        request.Type = mtError;
        request.Buttons = mbOK;
        request.Owner = const_cast<TOvFloatEdit *>(this);
        DialogService().MessageDlg(request);
        return fDefaultValue;
    }
}

void TOvFloatEdit::SetValue(double value)
{
    if (std::isnan(value))
        clear();
    else
        setText(FormatFloat(fFormat, value, DefaultFormatSettings()));
}

bool TOvFloatEdit::IsValidChar(QChar key) const
{
    // Control characters such as Backspace and Enter have to reach the line edit.
    if (key.unicode() < 32)
        return true;
    if (key.unicode() > 255)
        return false;
    if (key == QLatin1Char('+') || key == QLatin1Char('-') || (key >= QLatin1Char('0') && key <= QLatin1Char('9')))
        return true;
    const QChar separator = DefaultFormatSettings().DecimalSeparator;
    return key == separator && !text().contains(separator);
}

void TOvFloatEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    // Keys without text, such as the arrows, skip the check.
    if (typed.size() == 1 && !IsValidChar(typed[0])) {
        QApplication::beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
