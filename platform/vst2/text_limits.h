#pragma once
// Character limits of the host's text buffers (the terminating zero not counted), and the one
// copy rule every text answer uses.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vst2 {

inline constexpr std::int32_t kVstMaxParamStrLen = 8;
inline constexpr std::int32_t kVstMaxProgNameLen = 24;
inline constexpr std::int32_t kVstMaxEffectNameLen = 32;
inline constexpr std::int32_t kVstMaxVendorStrLen = 64;
inline constexpr std::int32_t kVstMaxProductStrLen = 64;

// Copies at most `limit` characters of `source`, zero-fills the rest of the first `limit` bytes
// and writes a zero at `limit`: exactly limit + 1 bytes, never more, whatever the source.
// Hosts give buffers of exactly that size, so nothing beyond it may be touched.
inline void copyText(char* destination, std::string_view source, std::int32_t limit) {
  if (destination == nullptr || limit < 0) return;
  const auto n = static_cast<std::size_t>(limit);
  for (std::size_t i = 0; i < n; ++i) destination[i] = i < source.size() ? source[i] : '\0';
  destination[n] = '\0';
}

// A zero-terminated text from the host, read no further than `limit` characters, so an
// unterminated buffer is never overrun beyond what the copy needs.
inline std::string_view hostText(const char* text, std::int32_t limit) {
  if (text == nullptr || limit <= 0) return {};
  std::size_t n = 0;
  while (n < static_cast<std::size_t>(limit) && text[n] != '\0') ++n;
  return {text, n};
}

}  // namespace vst2
