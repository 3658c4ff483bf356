#pragma once
// The channel-pair processor's chunked form, written once for both vector paths: the baseline
// (core/channel_pair_processor.cpp) compiles it with SamplePair groups, one frame of both
// channels at a time, and the AVX path (core/channel_pair_processor_avx.cpp) with
// StereoFramePair groups, two frames of both. The chain is the stereo processor's; the head
// and the tail are the single-channel processor's, once per lane. Internal linkage, for the
// reason given in core/stereo_chunks.h.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/block_coefficients.h"
#include "core/channel_chunks.h"
#include "core/channel_records.h"
#include "core/channel_state.h"
#include "core/chunk_words.h"
#include "core/chunked_chain.h"
#include "core/double_pair.h"
#include "core/noise.h"
#include "core/pair_noise.h"

namespace ostrel {
namespace {

// The chain's head for one chunk: reads frame i of both channels and applies the near-zero
// guard with each word as the previous frame left it, read from the chunk's words
// (core/chunk_words.h) only where a sample needs them.
struct ChannelPairHead {
  const float* first;
  const float* second;
  const std::uint32_t* slots;  // this chunk's words

  SamplePair operator()(std::size_t i, SamplePair) {
    return readGuarded(first[i], second[i], StoredWordPair{slots + 2 * i});
  }
  // Frames i on at once where the group lane has a form for it (core/quad_load.h) and no sample
  // needs the guard.
  template <class Group>
  bool readGroup(std::size_t i, Group& in) const
    requires requires(const float* p) { readUsualGroup(p, p, in); }
  {
    return readUsualGroup(first + i, second + i, in);
  }
};

// The chain's tail for one chunk: frame i of each channel stored with the extended dither of
// its own advanced word; a group of frames (core/quad_store.h) where the group lane has a form
// of its own.
struct ChannelPairTail {
  float* first;  // frame 0 of the chunk
  float* second;
  const std::uint32_t* words;  // both channels' for each frame, side by side

  void operator()(std::size_t i, SamplePair y) const {
    storeWithExtendedDither(y, words[2 * i], words[2 * i + 1], first[i], second[i]);
  }
  template <class Group>
  void storeGroup(std::size_t i, Group y) const
    requires requires(float* p) { storeWithExtendedDither(y, words, p, p); }
  {
    storeWithExtendedDither(y, words + 2 * i, first + i, second + i);
  }
};

// A block of at least a few frames, in chunks of the single-channel processor's length (so
// that a channel whose source is its destination reads and writes in the same order as there),
// in the caller's extended-precision scope. Group is SamplePair or a group lane of SamplePair
// frames.
template <class Group>
[[gnu::noinline]] void runChannelPairInChunks(ChannelState& first, ChannelState& second,
                                              StagePhases& phases, const BlockCoefficients& c,
                                              const std::array<const float*, 2>& source,
                                              const std::array<float*, 2>& destination,
                                              std::uint32_t frames) {
  const RecordLanes<SamplePair> records{first, second};
  ChunkMemory<SamplePair> memory = loadChunkMemory(records);
  std::array<SamplePair, kChannelChunkFrames> chunk;
  ChunkWords<kChannelChunkFrames, WordRule::kApart> words(first.noiseWord, second.noiseWord,
                                                          std::min(kChannelChunkFrames, frames));
  for (std::uint32_t start = 0; start < frames; start += kChannelChunkFrames) {
    const std::uint32_t n = std::min(kChannelChunkFrames, frames - start);
    const std::uint32_t following = std::min(kChannelChunkFrames, frames - start - n);
    auto ahead = words.aheadOf(n);
    const ChannelPairHead head{source[0] + start, source[1] + start, words.current()};
    const ChannelPairTail tail{destination[0] + start, destination[1] + start,
                               words.current() + 2};
    runChunk<Group>(std::span<SamplePair>(chunk.data(), n), memory, phases, c, head, tail, ahead);
    words.advance(ahead, following);
  }
  storeChunkMemory(records, memory);
  first.noiseWord = words.first();
  second.noiseWord = words.second();
}

}  // namespace
}  // namespace ostrel
