#pragma once
// The saved state of the VST 3 and CLAP plug-ins: a tag, a format version and the four values,
// little-endian:
//   bytes 0..3   "OSTL"
//   bytes 4..7   the version, 1
//   bytes 8..23  the four values as the VST 2 state chunk holds them
// A later version may add bytes after these; this one reads only its own length, so a state
// that is shorter, longer, tagged otherwise or of another version is foreign and refused.
//
// Version 2 adds the host's bypass switch, for the formats whose bypass is a parameter of
// ours that a saved project must bring back:
//   bytes 24..27 1 when bypassed, 0 when not (little-endian)

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/state_chunk.h"
#include "core/parameters.h"

namespace ostrel {

inline constexpr std::array<std::byte, 4> kPluginStateTag{std::byte{'O'}, std::byte{'S'},
                                                          std::byte{'T'}, std::byte{'L'}};
inline constexpr std::uint32_t kPluginStateVersion = 1;
inline constexpr std::size_t kPluginStateSize = 8 + kStateChunkSize;

using PluginState = std::array<std::byte, kPluginStateSize>;

PluginState encodePluginState(const std::array<float, kNumParameters>& values);

// The four values of a state this version wrote, each clamped to 0..1 as the VST 2 chunk's are;
// nothing for a foreign state or one that holds a NaN, which no instance of ours saves.
std::optional<std::array<float, kNumParameters>> decodePluginState(
    std::span<const std::byte> state);

// Version 2: the four values and the bypass switch.
inline constexpr std::uint32_t kPluginStateWithBypassVersion = 2;
inline constexpr std::size_t kPluginStateWithBypassSize = kPluginStateSize + 4;

using PluginStateWithBypass = std::array<std::byte, kPluginStateWithBypassSize>;

struct PluginSettings {
  std::array<float, kNumParameters> values{};
  bool bypassed = false;
  friend bool operator==(const PluginSettings&, const PluginSettings&) = default;
};

PluginStateWithBypass encodePluginSettings(const PluginSettings& settings);

// A state of either version, read as decodePluginState reads the values; version 1 reads as
// not bypassed. A bypass word other than 0 or 1 makes the state foreign.
std::optional<PluginSettings> decodePluginSettings(std::span<const std::byte> state);

}  // namespace ostrel
