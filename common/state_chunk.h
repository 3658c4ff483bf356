#pragma once
// The saved state: the four parameter values as 16 bytes, little-endian IEEE singles in index
// order, with nothing else. One writer and one reader, so the byte order lives in one place.

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/parameters.h"

namespace ostrel {

inline constexpr std::int32_t kStateChunkSize = 16;

using StateChunk = std::array<std::byte, kStateChunkSize>;

// The values exactly as stored, unclamped.
StateChunk encodeStateChunk(const std::array<float, kNumParameters>& values);

// Reads the 16 bytes at `data` (the caller has checked there are that many) and clamps each
// value to 0..1: below 0 gives 0, above 1 gives 1, and a value that compares neither way
// (-0, NaN) comes through bit for bit.
std::array<float, kNumParameters> decodeStateChunk(const std::byte* data);

}  // namespace ostrel
