#include "core/stereo_processor.h"

#include "core/noise.h"
#include "core/processing_chain.h"

namespace ostrel {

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
  const Channels<2> channel{&state.left, &state.right};
  for (std::int32_t i = 0; i < frames; ++i) {
    Samples<2> x{input[0][i], input[1][i]};
    runChain(x, channel, state.phases, c);
    const double left = addOutputDither(x[0], state.left.noiseWord);
    const double right = addOutputDither(x[1], state.right.noiseWord, state.left.noiseWord);
    output[0][i] = static_cast<float>(left);
    output[1][i] = static_cast<float>(right);
  }
}

void processStereo(StereoState& state, const BlockCoefficients& c, const double* const* input,
                   double* const* output, std::int32_t frames) {
  const Channels<2> channel{&state.left, &state.right};
  for (std::int32_t i = 0; i < frames; ++i) {
    Samples<2> x{input[0][i], input[1][i]};
    runChain(x, channel, state.phases, c);
    // The words advance by the same rule as on the single-precision path; nothing is added.
    state.left.noiseWord = advanceNoise(state.left.noiseWord);
    state.right.noiseWord = advanceRightNoise(state.right.noiseWord, state.left.noiseWord);
    output[0][i] = x[0];
    output[1][i] = x[1];
  }
}

}  // namespace ostrel
