#include "core/stereo_processor.h"

#include <algorithm>
#include <array>
#include <span>

#include "core/block_chain.h"
#include "core/noise.h"
#include "core/pair_noise.h"
#include "core/sample_pair.h"

namespace ostrel {
namespace {

// Left and right of each state field side by side, in the lanes of a SamplePair.
SegmentHistory<SamplePair> packHistories(const SmoothingHistory& l, const SmoothingHistory& r) {
  return {{l.accumulator, r.accumulator},
          {l.newest, r.newest},
          {l.middle, r.middle},
          {l.oldest, r.oldest}};
}

void unpackHistories(const SegmentHistory<SamplePair>& pair, SmoothingHistory& l,
                     SmoothingHistory& r) {
  l = {pair.accumulator.left(), pair.newest.left(), pair.middle.left(), pair.oldest.left()};
  r = {pair.accumulator.right(), pair.newest.right(), pair.middle.right(), pair.oldest.right()};
}

ChainMemory<SamplePair> packMemory(const StereoState& s) {
  return {packHistories(s.left.bright1, s.right.bright1),
          packHistories(s.left.bassis1, s.right.bassis1),
          packHistories(s.left.bright2, s.right.bright2),
          packHistories(s.left.bassis2, s.right.bassis2),
          {s.left.heldPrevious, s.right.heldPrevious},
          {s.left.heldCurrent, s.right.heldCurrent}};
}

void unpackMemory(const ChainMemory<SamplePair>& m, StereoState& s) {
  unpackHistories(m.bright1, s.left.bright1, s.right.bright1);
  unpackHistories(m.bassis1, s.left.bassis1, s.right.bassis1);
  unpackHistories(m.bright2, s.left.bright2, s.right.bright2);
  unpackHistories(m.bassis2, s.left.bassis2, s.right.bassis2);
  s.left.heldPrevious = m.heldPrevious.left();
  s.right.heldPrevious = m.heldPrevious.right();
  s.left.heldCurrent = m.heldCurrent.left();
  s.right.heldCurrent = m.heldCurrent.right();
}

// Frames per chunk: enough for the stage loops to overlap their frames, few enough that a
// chunk of pairs stays in the first-level cache. On the stack: nothing is allocated.
constexpr std::int32_t kChunkFrames = 64;

// Both paths: the block's state in locals; per chunk the inputs through the guard, the stages
// one after the other, then `finish(frame index, chain output, advanced left word, advanced
// right word)` stores each frame.
template <class Sample, class Finish>
void processBlock(StereoState& state, const BlockCoefficients& c, const Sample* const* input,
                  std::int32_t frames, Finish&& finish) {
  if (frames <= 0) return;
  ChainMemory<SamplePair> memory = packMemory(state);
  StagePhases phases = state.phases;
  std::uint32_t wordL = state.left.noiseWord;
  std::uint32_t wordR = state.right.noiseWord;
  std::array<SamplePair, kChunkFrames> chunk;
  std::array<std::uint32_t, kChunkFrames> wordsL, wordsR;  // advanced for each frame
  for (std::int32_t start = 0; start < frames; start += kChunkFrames) {
    const std::int32_t n = std::min(kChunkFrames, frames - start);
    const Sample* const inL = input[0] + start;
    const Sample* const inR = input[1] + start;
    for (std::int32_t i = 0; i < n; ++i) {
      const SamplePair x{static_cast<double>(inL[i]), static_cast<double>(inR[i])};
      chunk[i] = replaceNearZero(x, wordL, wordR);  // the words as the previous frame left them
      wordL = advanceNoise(wordL);
      wordR = advanceRightNoise(wordR, wordL);
      wordsL[i] = wordL;
      wordsR[i] = wordR;
    }
    runChainStages(std::span<SamplePair>(chunk.data(), n), memory, phases, c);
    for (std::int32_t i = 0; i < n; ++i) finish(start + i, chunk[i], wordsL[i], wordsR[i]);
  }
  unpackMemory(memory, state);
  state.phases = phases;
  state.left.noiseWord = wordL;
  state.right.noiseWord = wordR;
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
                   float* const* output, std::int32_t frames) {
  float* const outL = output[0];
  float* const outR = output[1];
  processBlock(state, c, input, frames,
               [=](std::int32_t i, SamplePair x, std::uint32_t wordL, std::uint32_t wordR) {
                 storeRounded(addOutputDither(x, wordL, wordR), outL[i], outR[i]);
               });
}

void processStereo(StereoState& state, const BlockCoefficients& c, const double* const* input,
                   double* const* output, std::int32_t frames) {
  // The words advance by the same rule as on the single-precision path; nothing is added.
  double* const outL = output[0];
  double* const outR = output[1];
  processBlock(state, c, input, frames,
               [=](std::int32_t i, SamplePair x, std::uint32_t, std::uint32_t) {
                 outL[i] = x.left();
                 outR[i] = x.right();
               });
}

}  // namespace ostrel
