#pragma once
// The single-channel processor's chunked form, written once for both vector paths: the
// baseline (core/channel_processor.cpp) compiles it with FramePair groups, two frames at a
// time, and the AVX path (core/channel_processor_avx.cpp) with FrameQuad groups, four at a
// time. Internal linkage, for the reason given in core/stereo_chunks.h.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/block_coefficients.h"
#include "core/channel_records.h"
#include "core/channel_state.h"
#include "core/chunked_chain.h"
#include "core/extended_dither.h"
#include "core/noise.h"

namespace ostrel {
namespace {

// As in the stereo processor: enough frames for a stage loop to overlap them, few enough to
// stay in the first-level cache. On the stack: nothing is allocated.
constexpr std::uint32_t kChannelChunkFrames = 64;

// The chain's head for one chunk: reads frame i of the channel, applies the near-zero guard with
// the word as the previous frame left it, then advances the word and keeps it for the dither.
struct ChannelHead {
  const float* source;
  std::uint32_t stride;
  std::uint32_t* words;
  std::uint32_t word;

  double operator()(std::size_t i, double) {
    const double guarded = replaceNearZero(static_cast<double>(source[i * stride]), word);
    word = advanceNoise(word);
    words[i] = word;
    return guarded;
  }
};

// The chain's tail for one chunk: frame i stored with the extended dither of its advanced word;
// a group of frames (core/quad_store.h) where the group lane has a form of its own.
struct ChannelTail {
  float* destination;  // frame 0 of the chunk
  std::uint32_t stride;
  const std::uint32_t* words;

  void operator()(std::size_t i, double y) const {
    destination[i * stride] = storeWithExtendedDither(y, words[i]);
  }
  template <class Group>
  void storeGroup(std::size_t i, Group y) const
    requires requires(float* p) { storeWithExtendedDither(y, words, p, stride); }
  {
    storeWithExtendedDither(y, words + i, destination + i * stride, stride);
  }
};

// A block of at least a few frames, in chunks, in the caller's extended-precision scope. Group
// is a group lane of double frames.
template <class Group>
[[gnu::noinline]] void runChannelInChunks(ChannelState& state, StagePhases& phases,
                                          const BlockCoefficients& c, const float* source,
                                          float* destination, std::uint32_t frames,
                                          std::uint32_t stride) {
  std::uint32_t word = state.noiseWord;
  const RecordLanes<double> record{state};
  ChunkMemory<double> memory = loadChunkMemory(record);
  std::array<double, kChannelChunkFrames> chunk;
  std::array<std::uint32_t, kChannelChunkFrames> words;  // advanced for each frame
  for (std::uint32_t start = 0; start < frames; start += kChannelChunkFrames) {
    const std::uint32_t n = std::min(kChannelChunkFrames, frames - start);
    const ChannelHead head{source + std::size_t{start} * stride, stride, words.data(), word};
    const ChannelTail tail{destination + std::size_t{start} * stride, stride, words.data()};
    word = runChunk<Group>(std::span<double>(chunk.data(), n), memory, phases, c, head, tail).word;
  }
  storeChunkMemory(record, memory);
  state.noiseWord = word;
}

}  // namespace
}  // namespace ostrel
