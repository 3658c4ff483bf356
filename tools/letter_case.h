#pragma once
// Case folding for what users type: option values, file types and parameter names are matched
// in any case ("WAV", "PCM16", "Bright").

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace ostrel::tool {

inline char lowerLetter(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

inline std::string lowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), lowerLetter);
  return lower;
}

inline bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return lowerLetter(x) == lowerLetter(y); });
}

}  // namespace ostrel::tool
