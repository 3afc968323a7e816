#pragma once
// Which text class a question of a style holds. Each style registers its creator here, so the question record
// can create texts of styles it does not know itself.
#include "model/BaseQuestion.h"

#include <functional>
#include <memory>

using TQuestionTextCreator = std::function<std::unique_ptr<TBaseQuestion>(TQuestion *owner)>;

// What the outputs can make of a question of the style: one record per style, registered with its creator. An
// output decides from it alone whether it holds the style, so the export dialog offers exactly what the writers
// then write.
struct TQuestionStyleTraits {
    // An item form in QTI 1.2 (the assessment package and the questions' QTI export).
    bool QTI = false;
    // The style byte of a question record in the delivery product's exchange file: 0 TFD, 1 SCA, 2 OSCE,
    // 3 EMI; -1 for a style the file has no code for.
    int ExchangeStyle = -1;
    // The exchange file (.exm) has records for the style, so its questions can go to it.
    bool ExchangeFile = false;
};
inline constexpr int kExchangeTFD = 0, kExchangeSCA = 1, kExchangeOSCE = 2, kExchangeEMI = 3;

// A later registration for the same style replaces the earlier one; without traits the style keeps the ones it
// was registered with.
void RegisterQuestionStyle(TQuestionStyle style, TQuestionTextCreator creator);
void RegisterQuestionStyle(TQuestionStyle style, TQuestionTextCreator creator, const TQuestionStyleTraits &traits);
// The style's traits; a style that was never registered (none, multiple correct answer) has none of them.
const TQuestionStyleTraits &QuestionStyleTraits(TQuestionStyle style);
// A new, empty text of the style; nullptr for a style without texts (none, multiple correct answer) or one that
// has not been registered.
std::unique_ptr<TBaseQuestion> CreateQuestionText(TQuestionStyle style, TQuestion *owner);
bool QuestionStyleHasTexts(TQuestionStyle style);
