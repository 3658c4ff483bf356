#include "platform/vst2/float_to_string.h"

#include <array>
#include <cmath>
#include <string_view>

#include "platform/vst2/text_limits.h"

namespace vst2 {
namespace {

// A float has 24 significant bits; 10^d = 2^d * 5^d, and 5^12 has 29 bits, so with at most
// 12 fractional digits value * 10^d is exact in double and the cut digits are the true ones.
// 14 characters hold a sign, one integer digit, the point and 11 or 12 of them.
constexpr std::int32_t kMaxDigitsText = 14;

constexpr std::array<double, 16> kPowersOfTen{1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

std::int32_t integerDigits(double integerPart) {
  std::int32_t digits = 1;
  while (digits < 16 && integerPart >= kPowersOfTen[static_cast<std::size_t>(digits)]) ++digits;
  return digits;
}

}  // namespace

void float2string(float value, char* text, std::int32_t maxLen) {
  if (text == nullptr || maxLen < 0) return;
  if (std::isnan(value)) return copyText(text, "NaN", maxLen);

  const bool negative = value < 0.0f;
  const double magnitude = std::fabs(static_cast<double>(value));
  const std::int32_t width = maxLen < kMaxDigitsText ? maxLen : kMaxDigitsText;
  const std::int32_t signWidth = negative ? 1 : 0;
  const double integerPart = std::floor(magnitude);
  const std::int32_t intDigits = std::isinf(magnitude) ? 99 : integerDigits(integerPart);
  if (intDigits + signWidth > width) return copyText(text, negative ? "-Huge!" : "Huge!", maxLen);

  // A point with no digit after it would say nothing, so it comes only with a digit.
  const std::int32_t room = width - signWidth - intDigits;
  const std::int32_t fractionDigits = room >= 2 ? room - 1 : 0;
  const double scaled =
      std::floor(magnitude * kPowersOfTen[static_cast<std::size_t>(fractionDigits)]);
  auto digits = static_cast<std::uint64_t>(scaled);

  std::array<char, kMaxDigitsText + 1> buffer{};
  const std::int32_t pointAt = fractionDigits > 0 ? signWidth + intDigits : -1;
  const std::int32_t end = signWidth + intDigits + (fractionDigits > 0 ? 1 + fractionDigits : 0);
  for (std::int32_t pos = end - 1; pos >= signWidth; --pos) {
    if (pos == pointAt) {
      buffer[static_cast<std::size_t>(pos)] = '.';
      continue;
    }
    buffer[static_cast<std::size_t>(pos)] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  if (negative) buffer[0] = '-';
  copyText(text, std::string_view(buffer.data(), static_cast<std::size_t>(end)), maxLen);
}

}  // namespace vst2
