#pragma once
// Text across the interface is UTF-16 (String128 and the Unicode class records). These copy
// plain ASCII in and out, which is all the names and numbers here hold.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/vst3/funknown.h"

namespace vst3 {

// Writes at most `capacity` - 1 characters of `text` and always a terminating zero; the rest of
// the buffer is zero-filled.
inline void copyToUtf16(std::string_view text, char16* to, std::size_t capacity) {
  if (to == nullptr || capacity == 0) return;
  for (std::size_t i = 0; i < capacity; ++i)
    to[i] = i + 1 < capacity && i < text.size()
                ? static_cast<char16>(static_cast<unsigned char>(text[i]))
                : char16{0};
}

// The characters before the terminating zero, reading at most `capacity`; nothing when any of
// them lies outside ASCII, or when no zero comes within `capacity`.
inline std::optional<std::string> asciiFromUtf16(const char16* text, std::size_t capacity) {
  if (text == nullptr) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < capacity; ++i) {
    if (text[i] == 0) return out;
    if (text[i] > 0x7F) return std::nullopt;
    out.push_back(static_cast<char>(text[i]));
  }
  return std::nullopt;
}

}  // namespace vst3
