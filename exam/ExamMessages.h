#pragma once
// The plain messages and labels the examination outputs share.
#include "data/Defaults.h"
#include "shell/DialogService.h"

#include <QString>

// The settings' question label, "Question" while none is set.
inline QString QuestionLabelText()
{
    return Defaults->QuestionLabel.isEmpty() ? QStringLiteral("Question") : Defaults->QuestionLabel;
}

// A message through the dialog service; the button pressed.
inline int ShowExamMessage(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons = mbOK)
{
    TMessageRequest request;
    request.Text = text;
    request.Type = type;
    request.Buttons = buttons;
    return DialogService().MessageDlg(request);
}
