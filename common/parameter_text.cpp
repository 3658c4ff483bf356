#include "common/parameter_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/vst2/float_to_string.h"

namespace ostrel {
namespace {

// Whether a number from_chars found out of range was too small rather than too large: its
// exponent is negative, or it has no integer digit but zeros.
bool tooSmall(std::string_view number) {
  const std::size_t exponent = number.find_first_of("eE");
  if (exponent != std::string_view::npos && exponent + 1 < number.size() &&
      number[exponent + 1] == '-')
    return true;
  const std::string_view integerPart = number.substr(0, number.find_first_of(".eE"));
  return integerPart.find_first_not_of("-0") == std::string_view::npos;
}

}  // namespace

ParameterText parameterDisplayText(float value) {
  ParameterText text;
  vst2::float2string(value, text.chars.data(), static_cast<std::int32_t>(kParameterTextLength));
  text.chars.back() = '\0';
  return text;
}

std::optional<float> parseParameterText(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
  if (text.front() == '+') text.remove_prefix(1);  // from_chars takes no plus sign

  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // A number too large or too small to hold still says which end of the range it means.
  if (stop != end || (error != std::errc{} && error != std::errc::result_out_of_range))
    return std::nullopt;
  if (error == std::errc::result_out_of_range)
    value = tooSmall(text) ? 0.0 : (text.front() == '-' ? -1.0 : 1.0);
  if (!std::isfinite(value)) return std::nullopt;
  if (value < 0.0) return 0.0f;
  if (value > 1.0) return 1.0f;
  // The display cuts digits, so the float nearest a text can show one less in its last digit
  // ("0.002499" is nearest 0.00249899...). The smallest float not below the number shows the
  // text again, and lies within one float step of it.
  float nearest = static_cast<float>(value);
  if (static_cast<double>(nearest) < value) nearest = std::nextafter(nearest, 2.0f);
  return nearest;
}

}  // namespace ostrel
