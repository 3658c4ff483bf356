#pragma once
// The saved state of the VST 3 and CLAP plug-ins: a tag, a format version and the four values,
// little-endian:
//   bytes 0..3   "OSTL"
//   bytes 4..7   the version, 1
//   bytes 8..23  the four values as the VST 2 state chunk holds them
// A later version may add bytes after these; this one reads only its own length, so a state
// that is shorter, longer, tagged otherwise or of another version is foreign and refused.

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

}  // namespace ostrel
