#pragma once
// A parameter value as text, for every host that shows or types one: the VST 2 display (plain
// decimal, at most eight characters, cut rather than rounded) and its inverse.

#include <array>
#include <optional>
#include <string_view>

namespace ostrel {

inline constexpr std::size_t kParameterTextLength = 8;

struct ParameterText {
  std::array<char, kParameterTextLength + 1> chars{};  // always terminated

  std::string_view view() const { return std::string_view(chars.data()); }
};

// The text the VST 2 plug-in shows for `value`: "0.617999" for the float nearest 0.618.
ParameterText parameterDisplayText(float value);

// The value a host's text stands for: a decimal number, with or without surrounding blanks,
// clamped to 0..1. Anything else (empty, trailing words, NaN, infinity) is no value.
std::optional<float> parseParameterText(std::string_view text);

}  // namespace ostrel
