#pragma once
// The stereo processor's chunked form, written once for both vector paths: the baseline
// (core/stereo_processor.cpp) compiles it with SamplePair groups, the AVX path
// (core/stereo_processor_avx.cpp) with StereoFramePair groups. Everything here has internal
// linkage, so each translation unit keeps its own copy, built for its own instructions: no copy
// built for AVX can stand in for the baseline's.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "core/block_coefficients.h"
#include "core/channel_records.h"
#include "core/chunk_words.h"
#include "core/chunked_chain.h"
#include "core/double_pair.h"
#include "core/host_sample.h"
#include "core/noise.h"
#include "core/pair_noise.h"
#include "core/stereo_processor.h"

namespace ostrel {
namespace {

// Frames per chunk: enough for the stage loops to overlap their frames, few enough that a
// chunk of pairs stays in the first-level cache. On the stack: nothing is allocated.
constexpr std::int32_t kChunkFrames = 64;

// How a frame leaves the chain: `finish(frame index, chain output, advanced left word, advanced
// right word)`. Each holds the host's pointer array, not the two pointers in it: copied into
// the object, the pair is read as one sixteen-byte load that the host's two eight-byte stores,
// made just before the call, cannot forward to.
// Where a group lane has its own form (core/quad_store.h), `storeGroup` finishes its frames from
// i on, with their words side by side: left and right of frame i, then of frame i + 1.
struct StoreDitheredFloats {
  float* const* output;
  void operator()(std::int32_t i, SamplePair y, std::uint32_t wordL, std::uint32_t wordR) const {
    storeDithered(y, wordL, wordR, output[0][i], output[1][i]);
  }
  template <class Group>
  void storeGroup(std::int32_t i, Group y, const std::uint32_t* words) const
    requires requires(float* p) { storeDithered(y, words, p, p); }
  {
    storeDithered(y, words, output[0] + i, output[1] + i);
  }
};

// The words advance by the same rule as on the single-precision path; nothing is added.
struct StoreDoubles {
  double* const* output;
  void operator()(std::int32_t i, SamplePair y, std::uint32_t, std::uint32_t) const {
    output[0][i] = y.left();
    output[1][i] = y.right();
  }
  template <class Group>
  void storeGroup(std::int32_t i, Group y, const std::uint32_t*) const
    requires requires(double* p) { storeSamples(y, p, p); }
  {
    storeSamples(y, output[0] + i, output[1] + i);
  }
};

// The chain's tail for one chunk: frame i (or the group from frame i) finishes with the words
// the head advanced for it.
template <class Finish>
struct ChunkTail {
  const Finish& finish;
  std::int32_t start;
  const std::uint32_t* words;  // left and right of each frame, side by side

  void operator()(std::size_t i, SamplePair y) const {
    finish(start + static_cast<std::int32_t>(i), y, words[2 * i], words[2 * i + 1]);
  }
  template <class Group>
  void storeGroup(std::size_t i, Group y) const
    requires requires { finish.storeGroup(0, y, words); }
  {
    finish.storeGroup(start + static_cast<std::int32_t>(i), y, words + 2 * i);
  }
};

// The chain's head for one chunk: reads frame i from the host's buffers and applies the
// near-zero guard with the words as the previous frame left them, read from the chunk's words
// only where a sample needs them.
template <class Sample>
struct StereoHead {
  const Sample* inL;
  const Sample* inR;
  const std::uint32_t* slots;  // this chunk's ChunkWords

  SamplePair operator()(std::size_t i, SamplePair) {
    return readGuarded(inL[i], inR[i], StoredWordPair{slots + 2 * i});
  }
  // Frames i on at once where the group lane has a form for it (core/quad_load.h) and no sample
  // needs the guard.
  template <class Group>
  bool readGroup(std::size_t i, Group& in) const
    requires requires(const Sample* p) { readUsualGroup(p, p, in); }
  {
    return readUsualGroup(inL + i, inR + i, in);
  }
};

// The same in chunks: the head, the stages and the finish in the stage loops. The block's
// memory is held in pairs for the block, then saved back once. The stages read and write their
// phases in the state itself, each on its own: a copy of the record would be read in wider
// pieces than the last call wrote it. Out of line, with a frame of its own.
// Group is SamplePair (one frame at a time) or a group lane of SamplePair frames.
template <class Group, class Sample, class Finish>
[[gnu::noinline]] void runInChunks(StereoState& state, const BlockCoefficients& c,
                                   const Sample* const* input, Finish finish,
                                   std::int32_t frames) {
  const RecordLanes<SamplePair> records{state.left, state.right};
  ChunkMemory<SamplePair> memory = loadChunkMemory(records);
  std::array<SamplePair, kChunkFrames> chunk;
  ChunkWords<kChunkFrames, WordRule::kStereo> words(
      state.left.noiseWord, state.right.noiseWord,
      static_cast<std::size_t>(std::min(kChunkFrames, frames)));
  for (std::int32_t start = 0; start < frames; start += kChunkFrames) {
    const std::int32_t n = std::min(kChunkFrames, frames - start);
    const std::int32_t following = std::max(0, std::min(kChunkFrames, frames - start - n));
    auto ahead = words.aheadOf(static_cast<std::size_t>(n));
    const StereoHead<Sample> head{input[0] + start, input[1] + start, words.current()};
    const ChunkTail<Finish> tail{finish, start, words.current() + 2};
    runChunk<Group>(std::span<SamplePair>(chunk.data(), n), memory, state.phases, c, head, tail,
                    ahead);
    words.advance(ahead, static_cast<std::size_t>(following));
  }
  storeChunkMemory(records, memory);
  state.left.noiseWord = words.first();
  state.right.noiseWord = words.second();
}

}  // namespace
}  // namespace ostrel
