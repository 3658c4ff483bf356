#pragma once
// Strict reading of numbers typed by a user: the whole text must be one finite number.

#include <cstdint>
#include <optional>
#include <string_view>

namespace ostrel::tool {

// A finite decimal number, the whole text and nothing else; nullopt for "nan", "inf", "0.5x", "".
std::optional<double> parseFiniteNumber(std::string_view text);

// A whole number, the whole text and nothing else.
std::optional<std::int64_t> parseWholeNumber(std::string_view text);

// A parameter value from 0 to 1 inclusive, or nullopt. The range is checked before the value is
// rounded to single precision, so 1.00000001 is refused although it would round to 1.
std::optional<float> parseUnitValue(std::string_view text);

}  // namespace ostrel::tool
