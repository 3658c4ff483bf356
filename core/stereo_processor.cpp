#include "core/stereo_processor.h"

#include <algorithm>
#include <array>
#include <span>

#include "core/channel_records.h"
#include "core/chunked_chain.h"
#include "core/double_pair.h"
#include "core/frame_chain.h"
#include "core/host_sample.h"
#include "core/noise.h"
#include "core/pair_noise.h"

namespace ostrel {
namespace {

// Frames per chunk: enough for the stage loops to overlap their frames, few enough that a
// chunk of pairs stays in the first-level cache. On the stack: nothing is allocated.
constexpr std::int32_t kChunkFrames = 64;
// Shorter blocks go frame by frame on the records (core/frame_chain.h).
constexpr std::int32_t kFewestChunkFrames = 4;

// Each frame on the channel records: the guard with the words as the previous frame left them,
// the chain, the words' advance, then `finish(frame index, chain output, advanced left word,
// advanced right word)`. Out of line, with a frame of its own: a short block then pays none of
// the chunks' set-up.
template <class Sample, class Finish>
[[gnu::noinline]] void runFrameByFrame(StereoState& state, const BlockCoefficients& c,
                                       const Sample* const* input, Finish finish,
                                       std::int32_t frames) {
  const RecordLanes<SamplePair> records{state.left, state.right};
  std::uint32_t wordL = state.left.noiseWord, wordR = state.right.noiseWord;
  for (std::int32_t i = 0; i < frames; ++i) {
    const SamplePair x{readHostSample(input[0][i]), readHostSample(input[1][i])};
    const SamplePair y = runChainFrame(replaceNearZero(x, wordL, wordR), records, state.phases, c);
    wordL = advanceNoise(wordL);
    wordR = advanceRightNoise(wordR, wordL);
    finish(i, y, wordL, wordR);
  }
  state.left.noiseWord = wordL;
  state.right.noiseWord = wordR;
}

// The chain's head for one chunk: reads frame i from the host's buffers, applies the near-zero
// guard with the words as the previous frame left them, then advances the words and keeps them
// for the chain's tail, where the dither needs them.
template <class Sample>
struct StereoHead {
  const Sample* inL;
  const Sample* inR;
  std::uint32_t* wordsL;
  std::uint32_t* wordsR;
  std::uint32_t wordL, wordR;

  SamplePair operator()(std::size_t i, SamplePair) {
    const SamplePair x{readHostSample(inL[i]), readHostSample(inR[i])};
    const SamplePair guarded = replaceNearZero(x, wordL, wordR);
    wordL = advanceNoise(wordL);
    wordR = advanceRightNoise(wordR, wordL);
    wordsL[i] = wordL;
    wordsR[i] = wordR;
    return guarded;
  }
};

// The same in chunks: the head, the stages and the finish in the stage loops. The block's
// memory is held in pairs for the block, then saved back once. The stages read and write their
// phases in the state itself, each on its own: a copy of the record would be read in wider
// pieces than the last call wrote it. Out of line, like runFrameByFrame.
template <class Sample, class Finish>
[[gnu::noinline]] void runInChunks(StereoState& state, const BlockCoefficients& c,
                                   const Sample* const* input, Finish finish,
                                   std::int32_t frames) {
  const RecordLanes<SamplePair> records{state.left, state.right};
  ChunkMemory<SamplePair> memory = loadChunkMemory(records);
  std::uint32_t wordL = state.left.noiseWord, wordR = state.right.noiseWord;
  std::array<SamplePair, kChunkFrames> chunk;
  std::array<std::uint32_t, kChunkFrames> wordsL, wordsR;  // advanced for each frame
  for (std::int32_t start = 0; start < frames; start += kChunkFrames) {
    const std::int32_t n = std::min(kChunkFrames, frames - start);
    const StereoHead<Sample> head{input[0] + start, input[1] + start, wordsL.data(),
                                  wordsR.data(), wordL, wordR};
    const auto tail = [&](std::size_t i, SamplePair y) {
      finish(start + static_cast<std::int32_t>(i), y, wordsL[i], wordsR[i]);
    };
    const StereoHead<Sample> after = runChunk<SamplePair>(
        std::span<SamplePair>(chunk.data(), n), memory, state.phases, c, head, tail);
    wordL = after.wordL;
    wordR = after.wordR;
  }
  storeChunkMemory(records, memory);
  state.left.noiseWord = wordL;
  state.right.noiseWord = wordR;
}

// Both precisions: nothing but the choice between the two forms, so that a call pays for the
// set-up of the form it takes only. The finish goes where processStereo has its output, so
// that no argument moves on the way.
template <class Sample, class Finish>
[[gnu::always_inline]] inline void processBlock(StereoState& state, const BlockCoefficients& c,
                                                const Sample* const* input, std::int32_t frames,
                                                Finish finish) {
  if (frames <= 0) return;
  if (frames < kFewestChunkFrames)
    runFrameByFrame(state, c, input, finish, frames);
  else
    runInChunks(state, c, input, finish, frames);
}

}  // namespace

StereoState makeStereoState() {
  StereoState s;
  s.left.noiseWord = seedNoiseWord();
  s.right.noiseWord = seedNoiseWord();
  return s;
}

StereoState makeStereoState(std::uint32_t noiseWordL, std::uint32_t noiseWordR) {
  StereoState s;
  s.left.noiseWord = noiseWordL;
  s.right.noiseWord = noiseWordR;
  return s;
}

// The finishing lambdas capture the host's pointer array, not the two pointers in it: copied
// into the closure, the pair is read as one sixteen-byte load that the host's two eight-byte
// stores, made just before the call, cannot forward to.
void processStereo(StereoState& state, const BlockCoefficients& c, const float* const* input,
                   float* const* output, std::int32_t frames, VectorPath) noexcept {
  processBlock(state, c, input, frames,
               [output](std::int32_t i, SamplePair x, std::uint32_t wordL, std::uint32_t wordR) {
                 storeDithered(x, wordL, wordR, output[0][i], output[1][i]);
               });
}

void processStereo(StereoState& state, const BlockCoefficients& c, const double* const* input,
                   double* const* output, std::int32_t frames, VectorPath) noexcept {
  // The words advance by the same rule as on the single-precision path; nothing is added.
  processBlock(state, c, input, frames,
               [output](std::int32_t i, SamplePair x, std::uint32_t, std::uint32_t) {
                 output[0][i] = x.left();
                 output[1][i] = x.right();
               });
}

}  // namespace ostrel
