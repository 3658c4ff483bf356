#pragma once
// The component's registration, in one place: what a macOS bundle's resources announce to
// the Component Manager, what the saved state is stamped with, and what a host opens.

#include <cstdint>
#include <string_view>

inline constexpr std::uint32_t kOstrelComponentType = 0x61756678;          // 'aufx': an effect
inline constexpr std::uint32_t kOstrelComponentSubType = 0x6F73746C;       // 'ostl'
inline constexpr std::uint32_t kOstrelComponentManufacturer = 0x54647772;  // 'Tdwr'
inline constexpr std::string_view kOstrelComponentName = "tidewright: Ostrel";  // as hosts list it
inline constexpr std::uint32_t kOstrelVersion = 0x00010000;  // 1.0.0: major in the upper 16 bits

// The one function the module exports.
inline constexpr std::string_view kOstrelEntryName = "OstrelEntry";
