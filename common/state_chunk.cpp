/*
 * Converts the parameter values to bytes and back through their 32-bit patterns, with shifts
 * instead of memory copies, so the layout does not depend on the machine's byte order.
 */
#include "common/state_chunk.h"

#include <bit>

namespace ostrel {
namespace {

float clampToUnit(float v) {
  if (v < 0.0f) return 0.0f;
  return v > 1.0f ? 1.0f : v;
}

}  // namespace

StateChunk encodeStateChunk(const std::array<float, kNumParameters>& values) {
  StateChunk chunk{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto bits = std::bit_cast<std::uint32_t>(values[i]);
    // Lowest byte first: 1.0f has the bits 0x3F800000 and is stored as 00 00 80 3F.
    for (std::size_t b = 0; b < 4; ++b)
      chunk[i * 4 + b] = static_cast<std::byte>((bits >> (8 * b)) & 0xFFu);
  }
  return chunk;
}

std::array<float, kNumParameters> decodeStateChunk(const std::byte* data) {
  std::array<float, kNumParameters> values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::uint32_t bits = 0;
    // Each byte is widened to unsigned 32 bits before shifting, so the top byte's shift by 24
    // cannot run into an int's sign bit.
    for (std::size_t b = 0; b < 4; ++b)
      bits |= static_cast<std::uint32_t>(std::to_integer<std::uint8_t>(data[i * 4 + b])) << (8 * b);
    values[i] = clampToUnit(std::bit_cast<float>(bits));
  }
  return values;
}

}  // namespace ostrel
