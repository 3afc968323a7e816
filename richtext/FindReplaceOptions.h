#pragma once
// The find-and-replace option set: a 32-bit word with bit n for member n. The rich-text routines read the
// matching bits of the low byte; the higher bits name the question fields to search and belong to the model.
#include <cstdint>

using TFindReplaceOptions = std::uint32_t;

inline constexpr TFindReplaceOptions froReplace = 1u << 1;
inline constexpr TFindReplaceOptions froWholeWord = 1u << 3;
inline constexpr TFindReplaceOptions froMatchCase = 1u << 4;
