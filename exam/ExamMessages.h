#pragma once
// The labels the examination outputs share.
#include "data/Defaults.h"

#include <QString>

// The settings' question label, "Question" while none is set.
inline QString QuestionLabelText()
{
    return Defaults->QuestionLabel.isEmpty() ? QStringLiteral("Question") : Defaults->QuestionLabel;
}
