#include "tools/number_text.h"

#include <charconv>
#include <cmath>

namespace ostrel::tool {

std::optional<double> parseFiniteNumber(std::string_view text) {
  // from_chars takes no leading '+', which people do type.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<std::int64_t> parseWholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<float> parseUnitValue(std::string_view text) {
  const std::optional<double> value = parseFiniteNumber(text);
  if (!value || *value < 0.0 || *value > 1.0) return std::nullopt;
  // "-0" is typed as zero: the plug-in gets +0, not the bit pattern of negative zero.
  return static_cast<float>(*value + 0.0);
}

}  // namespace ostrel::tool
