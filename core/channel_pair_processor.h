#pragma once
// Two independent channels through the chain in one pass, each exactly as processChannel runs
// it alone: its own record, its own noise word (no closeness rule ties the two) and the
// extended-precision dither. Only the stage phases are shared, which is sound because phases
// advance by the block coefficients alone: two channels that start a call with the same phases
// and the same coefficients keep the same phases through it. The left lane of every pair holds
// the first channel, the right lane the second, as the stereo processor holds left and right.

#include <array>
#include <cstdint>

#include "core/block_coefficients.h"
#include "core/channel_state.h"
#include "core/vector_path.h"

namespace ostrel {

// source[j] and destination[j] are channel j's buffers, frames apart by one sample. Each
// channel reads a frame before writing it, so a channel's source and destination may be the
// same buffer; the two channels' buffers must not overlap each other. Gives both channels'
// output and records, and `phases`, exactly as processChannel(first, phases, ...) followed by
// processChannel(second, copy of the phases it started with, ...) would. frames 0 does
// nothing.
void processChannelPair(ChannelState& first, ChannelState& second, StagePhases& phases,
                        const BlockCoefficients& c, const std::array<const float*, 2>& source,
                        const std::array<float*, 2>& destination, std::uint32_t frames,
                        VectorPath path = VectorPath::kBaseline);

}  // namespace ostrel
