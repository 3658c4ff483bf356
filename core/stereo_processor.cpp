#include "core/stereo_processor.h"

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

// Both paths: the block's state in locals, one frame at a time through guard and chain, then
// `finish(frame index, chain output, advanced left word, advanced right word)` stores the frame.
template <class Sample, class Finish>
void processBlock(StereoState& state, const BlockCoefficients& c, const Sample* const* input,
                  std::int32_t frames, Finish&& finish) {
  if (frames <= 0) return;
  ChainMemory<SamplePair> memory = packMemory(state);
  StagePhases phases = state.phases;
  std::uint32_t wordL = state.left.noiseWord;
  std::uint32_t wordR = state.right.noiseWord;
  const ActiveStages on = ActiveStages::of(c);
  const Sample* const inL = input[0];
  const Sample* const inR = input[1];
  for (std::int32_t i = 0; i < frames; ++i) {
    SamplePair x{static_cast<double>(inL[i]), static_cast<double>(inR[i])};
    x = replaceNearZero(x, wordL, wordR);  // the words as the previous frame left them
    x = runChainFrame(x, memory, phases, c, on);
    wordL = advanceNoise(wordL);
    wordR = advanceRightNoise(wordR, wordL);
    finish(i, x, wordL, wordR);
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
