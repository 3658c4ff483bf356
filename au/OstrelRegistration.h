#pragma once
// The component's registration, in one place: the bundle's Info.plist entry and the exported
// symbol lists are generated from these lines (au/CMakeLists.txt reads them), the saved state
// is stamped with them, and hosts here register and open the module by them. The version is
// the project's own (common/version.h).

#include <cstdint>
#include <string_view>

#include "common/version.h"

// A four-character code as Audio Unit descriptions carry it: the first character highest.
consteval std::uint32_t fourCharCode(const char (&code)[5]) {
  return std::uint32_t(std::uint8_t(code[0])) << 24 | std::uint32_t(std::uint8_t(code[1])) << 16 |
         std::uint32_t(std::uint8_t(code[2])) << 8 | std::uint32_t(std::uint8_t(code[3]));
}

inline constexpr std::uint32_t kOstrelComponentType = fourCharCode("aufx");  // an effect
inline constexpr std::uint32_t kOstrelComponentSubType = fourCharCode("ostl");
inline constexpr std::uint32_t kOstrelComponentManufacturer = fourCharCode("Tdwr");
inline constexpr std::string_view kOstrelComponentName = "tidewright: Ostrel";  // as hosts list it
inline constexpr std::uint32_t kOstrelVersion = ostrel::kAudioUnitVersion;  // from the project's version

// The one function the module exports: the factory the registration names.
inline constexpr std::string_view kOstrelEntryName = "OstrelEntry";
