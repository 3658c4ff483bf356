#include "common/parameter_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/vst2/float_to_string.h"

namespace ostrel {
namespace {

// A decimal number's digits and power of ten, value = significand * 10^exponent. Written by
// hand because not every standard library a plug-in is built with parses floating point with
// std::from_chars, and strtod would read the host's locale.
struct DecimalNumber {
  bool negative = false;
  std::uint64_t significand = 0;  // the first 15 significant digits, exact in a double
  std::int32_t exponent = 0;
  std::int32_t digits = 0;        // significant digits kept in the significand
  bool moreDigits = false;        // a digit other than 0 beyond the fifteenth
};

constexpr std::int32_t kKeptDigits = 15;

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// [+-]digits[.digits][(e|E)[+-]digits], with at least one digit before the exponent.
std::optional<DecimalNumber> readDecimal(std::string_view text) {
  DecimalNumber number;
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) number.negative = text[at++] == '-';
  bool anyDigit = false;
  bool afterPoint = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !afterPoint) {
      afterPoint = true;
      continue;
    }
    if (!isDigit(c)) break;
    anyDigit = true;
    if (number.digits == 0 && c == '0') {
      if (afterPoint) --number.exponent;  // a leading zero only moves the point
      continue;
    }
    if (number.digits < kKeptDigits) {
      number.significand = number.significand * 10 + static_cast<std::uint64_t>(c - '0');
      ++number.digits;
      if (afterPoint) --number.exponent;
    } else {
      number.moreDigits = number.moreDigits || c != '0';
      if (!afterPoint) ++number.exponent;  // a digit beyond those kept only scales them
    }
  }
  if (!anyDigit) return std::nullopt;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool negativeExponent = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
      negativeExponent = text[at++] == '-';
    if (at == text.size() || !isDigit(text[at])) return std::nullopt;
    std::int32_t written = 0;
    for (; at < text.size() && isDigit(text[at]); ++at)
      written = std::min(written * 10 + (text[at] - '0'), 1'000'000);  // far beyond any float
    number.exponent += negativeExponent ? -written : written;
  }
  if (at != text.size()) return std::nullopt;
  return number;
}

// The magnitude of a number, exact where it matters: a value in 0..1 with a few digits is one
// correctly rounded division of an exact significand. Anything of ten or more reads as 10, anything below 1e-60 as 0.
double magnitudeOf(const DecimalNumber& number) {
  if (number.significand == 0) return 0.0;
  const std::int32_t orderOfMagnitude = number.exponent + number.digits;  // value < 10^this
  if (orderOfMagnitude > 1) return 10.0;
  if (orderOfMagnitude < -60) return 0.0;
  auto value = static_cast<double>(number.significand);
  std::int32_t shift = number.exponent;
  for (; shift > 0; --shift) value *= 10.0;
  for (; shift < -22; shift += 22) value /= 1e22;
  double divisor = 1.0;
  for (; shift < 0; ++shift) divisor *= 10.0;  // exact up to 10^22
  return value / divisor;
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
  const std::optional<DecimalNumber> number =
      readDecimal(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
  if (!number) return std::nullopt;
  const double magnitude = magnitudeOf(*number);
  if (magnitude == 0.0) return 0.0f;
  if (number->negative) return 0.0f;
  if (magnitude > 1.0) return 1.0f;
  const double value = magnitude;
  // The display cuts digits, so the float nearest a text can show one less in its last digit
  // ("0.002499" is nearest 0.00249899...). The smallest float not below the number shows the
  // text again, and lies within one float step of it.
  float nearest = static_cast<float>(value);
  const bool below = static_cast<double>(nearest) < value ||
                     (number->moreDigits && static_cast<double>(nearest) == value);
  if (below) nearest = std::nextafter(nearest, 2.0f);
  return nearest;
}

}  // namespace ostrel
