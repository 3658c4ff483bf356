#include "common/plugin_state.h"

#include <algorithm>
#include <cmath>

namespace ostrel {
namespace {

constexpr std::size_t kVersionAt = kPluginStateTag.size();
constexpr std::size_t kValuesAt = kVersionAt + 4;

}  // namespace

PluginState encodePluginState(const std::array<float, kNumParameters>& values) {
  PluginState state{};
  std::ranges::copy(kPluginStateTag, state.begin());
  for (std::size_t b = 0; b < 4; ++b)
    state[kVersionAt + b] = static_cast<std::byte>((kPluginStateVersion >> (8 * b)) & 0xFFu);
  std::ranges::copy(encodeStateChunk(values), state.begin() + kValuesAt);
  return state;
}

std::optional<std::array<float, kNumParameters>> decodePluginState(
    std::span<const std::byte> state) {
  if (state.size() != kPluginStateSize) return std::nullopt;
  if (!std::ranges::equal(state.first(kPluginStateTag.size()), kPluginStateTag))
    return std::nullopt;
  std::uint32_t version = 0;
  for (std::size_t b = 0; b < 4; ++b)
    version |= std::to_integer<std::uint32_t>(state[kVersionAt + b]) << (8 * b);
  if (version != kPluginStateVersion) return std::nullopt;

  const auto values = decodeStateChunk(state.data() + kValuesAt);
  if (!std::ranges::all_of(values, [](float v) { return std::isfinite(v); })) return std::nullopt;
  return values;
}

}  // namespace ostrel
