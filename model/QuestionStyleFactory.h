#pragma once
// Which text class a question of a style holds. Each style registers its creator here, so the question record
// can create texts of styles it does not know itself.
#include "model/BaseQuestion.h"

#include <functional>
#include <memory>

using TQuestionTextCreator = std::function<std::unique_ptr<TBaseQuestion>(TQuestion *owner)>;

// A later registration for the same style replaces the earlier one.
void RegisterQuestionStyle(TQuestionStyle style, TQuestionTextCreator creator);
// A new, empty text of the style; nullptr for a style without texts (none, multiple correct answer) or one that
// has not been registered.
std::unique_ptr<TBaseQuestion> CreateQuestionText(TQuestionStyle style, TQuestion *owner);
bool QuestionStyleHasTexts(TQuestionStyle style);
