#pragma once
// The stereo signal path: both channels through one chain with shared phases, in single
// precision (with dither) or double precision (without). Both paths share one state, so a
// host may switch between them from one call to the next.

#include <cstdint>

#include "core/block_coefficients.h"
#include "core/channel_state.h"
#include "core/vector_path.h"

namespace ostrel {

struct StereoState {
  ChannelState left;
  ChannelState right;
  StagePhases phases;

  friend bool operator==(const StereoState&, const StereoState&) = default;
};

// A zeroed state whose noise words are drawn from rand, left first.
StereoState makeStereoState();

// A zeroed state with the given noise words (both must be non-zero).
StereoState makeStereoState(std::uint32_t noiseWordL, std::uint32_t noiseWordR);

// input[0]/output[0] are the left channel, [1] the right. A frame reads both inputs before it
// writes either output, so input and output may be the same arrays. frames <= 0 does nothing.
// Both paths give the same output and state; VectorPath::kAvx only where fastestVectorPath()
// gives it.
void processStereo(StereoState& state, const BlockCoefficients& c, const float* const* input,
                   float* const* output, std::int32_t frames,
                   VectorPath path = VectorPath::kBaseline) noexcept;
void processStereo(StereoState& state, const BlockCoefficients& c, const double* const* input,
                   double* const* output, std::int32_t frames,
                   VectorPath path = VectorPath::kBaseline) noexcept;

}  // namespace ostrel
