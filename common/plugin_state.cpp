/*
 * Turns parameter values, with or without a bypass switch, into a fixed byte layout and back. Both
 * versions start with the tag, a version word and the value chunk; the second appends a bypass
 * word. Writers share writeHead and readers share readHead, which accepts a state whole or not at
 * all.
 */
#include "common/plugin_state.h"

#include <algorithm>
#include <cmath>

namespace ostrel {
namespace {

// Each offset builds on the one before, so a change to the tag's length moves all that follows and
// makes older states unreadable.
constexpr std::size_t kVersionAt = kPluginStateTag.size();
constexpr std::size_t kValuesAt = kVersionAt + 4;
constexpr std::size_t kBypassAt = kValuesAt + kStateChunkSize;

void writeWord(std::span<std::byte> to, std::uint32_t word) {
  // Lowest byte first on any machine: 0x01020304 is stored as 04 03 02 01.
  for (std::size_t b = 0; b < 4; ++b) to[b] = static_cast<std::byte>((word >> (8 * b)) & 0xFFu);
}

std::uint32_t readWord(std::span<const std::byte> from) {
  std::uint32_t word = 0;
  // Widened to 32 unsigned bits before the shift, so a top byte of 0x80 or more does not shift
  // into an int's sign.
  for (std::size_t b = 0; b < 4; ++b) word |= std::to_integer<std::uint32_t>(from[b]) << (8 * b);
  return word;
}

// The tag, the version and the values: the part both versions share.
void writeHead(std::span<std::byte> state, std::uint32_t version,
               const std::array<float, kNumParameters>& values) {
  std::ranges::copy(kPluginStateTag, state.begin());
  writeWord(state.subspan(kVersionAt), version);
  std::ranges::copy(encodeStateChunk(values), state.begin() + kValuesAt);
}

// The values of a state tagged ours, of this version and this size, none of them NaN.
std::optional<std::array<float, kNumParameters>> readHead(std::span<const std::byte> state,
                                                          std::uint32_t version,
                                                          std::size_t size) {
  // Comes first because the reads below use fixed offsets and rely on this length.
  if (state.size() != size) return std::nullopt;
  if (!std::ranges::equal(state.first(kPluginStateTag.size()), kPluginStateTag))
    return std::nullopt;
  if (readWord(state.subspan(kVersionAt)) != version) return std::nullopt;
  const auto values = decodeStateChunk(state.data() + kValuesAt);
  // One infinite value, like a NaN, rejects the whole state.
  if (!std::ranges::all_of(values, [](float v) { return std::isfinite(v); })) return std::nullopt;
  return values;
}

}  // namespace

PluginState encodePluginState(const std::array<float, kNumParameters>& values) {
  PluginState state{};
  writeHead(state, kPluginStateVersion, values);
  return state;
}

std::optional<std::array<float, kNumParameters>> decodePluginState(
    std::span<const std::byte> state) {
  return readHead(state, kPluginStateVersion, kPluginStateSize);
}

PluginStateWithBypass encodePluginSettings(const PluginSettings& settings) {
  PluginStateWithBypass state{};
  writeHead(state, kPluginStateWithBypassVersion, settings.values);
  writeWord(std::span(state).subspan(kBypassAt), settings.bypassed ? 1u : 0u);
  return state;
}

std::optional<PluginSettings> decodePluginSettings(std::span<const std::byte> state) {
  // A state without the bypass word loads as not bypassed.
  if (const auto values = decodePluginState(state)) return PluginSettings{*values, false};
  const auto values = readHead(state, kPluginStateWithBypassVersion, kPluginStateWithBypassSize);
  if (!values) return std::nullopt;
  const std::uint32_t bypass = readWord(state.subspan(kBypassAt));
  // Only 0 and 1 are valid: a word of 2 rejects the state, values included, instead of counting as
  // bypassed.
  if (bypass > 1) return std::nullopt;
  return PluginSettings{*values, bypass == 1};
}

}  // namespace ostrel
