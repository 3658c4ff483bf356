#pragma once
// One channel on its own through the chain, as the Audio Unit kernel runs it: frame k is read
// and written at k × stride, and the output dither's sum is formed in extended precision.

#include <cstdint>

#include "core/block_coefficients.h"
#include "core/channel_state.h"
#include "core/vector_path.h"

namespace ostrel {

// Frame k's input is read before its output is written, so source and destination may be the
// same buffer. The state carries on from call to call; frames 0 does nothing. The paths are as
// for processStereo.
void processChannel(ChannelState& state, StagePhases& phases, const BlockCoefficients& c,
                    const float* source, float* destination, std::uint32_t frames,
                    std::uint32_t stride, VectorPath path = VectorPath::kBaseline);

}  // namespace ostrel
