#include "core/stereo_processor.h"

#include "core/avx_path.h"
#include "core/channel_records.h"
#include "core/double_pair.h"
#include "core/frame_chain.h"
#include "core/host_sample.h"
#include "core/noise.h"
#include "core/pair_noise.h"
#include "core/stereo_chunks.h"

namespace ostrel {
namespace {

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
    const SamplePair x = readGuarded(input[0][i], input[1][i], wordL, wordR);
    const SamplePair y = runChainFrame(x, records, state.phases, c);
    wordL = advanceNoise(wordL);
    wordR = advanceRightNoise(wordR, wordL);
    finish(i, y, wordL, wordR);
  }
  state.left.noiseWord = wordL;
  state.right.noiseWord = wordR;
}

// Both precisions: nothing but the choice between the forms, so that a call pays for the
// set-up of the form it takes only. The finish goes where processStereo has its output, so
// that no argument moves on the way. Blocks too short for chunks run the same frame-by-frame
// form on both vector paths: one stereo frame fills an SSE2 pair.
template <class Sample, class Finish>
[[gnu::always_inline]] inline void processBlock(StereoState& state, const BlockCoefficients& c,
                                                const Sample* const* input, Finish finish,
                                                std::int32_t frames, VectorPath path) {
  if (frames <= 0) return;
  if (frames < kFewestChunkFrames) {
    runFrameByFrame(state, c, input, finish, frames);
    return;
  }
  if constexpr (kAvxPathBuilt) {
    if (path == VectorPath::kAvx) {
      avx::processStereoInChunks(state, c, input, finish.output, frames);
      return;
    }
  }
  runInChunks<SamplePair>(state, c, input, finish, frames);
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

void processStereo(StereoState& state, const BlockCoefficients& c, const float* const* input,
                   float* const* output, std::int32_t frames, VectorPath path) noexcept {
  processBlock(state, c, input, StoreDitheredFloats{output}, frames, path);
}

void processStereo(StereoState& state, const BlockCoefficients& c, const double* const* input,
                   double* const* output, std::int32_t frames, VectorPath path) noexcept {
  processBlock(state, c, input, StoreDoubles{output}, frames, path);
}

}  // namespace ostrel
