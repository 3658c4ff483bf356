// The channel-pair processor's chunks on AVX: two frames of both channels per instruction where
// the chain allows (core/channel_pair_chunks.h, core/double_quad.h). Built with -mavx and
// without FMA; reached only through the dispatch in core/channel_pair_processor.cpp, inside its
// extended-precision scope.

#include "core/avx_path.h"
#include "core/channel_pair_chunks.h"
#include "core/double_quad.h"
#include "core/quad_load.h"
#include "core/quad_store.h"

namespace ostrel::avx {

void processChannelPairInChunks(ChannelState& first, ChannelState& second, StagePhases& phases,
                                const BlockCoefficients& c,
                                const std::array<const float*, 2>& source,
                                const std::array<float*, 2>& destination,
                                std::uint32_t frames) noexcept {
  runChannelPairInChunks<StereoFramePair>(first, second, phases, c, source, destination, frames);
}

}  // namespace ostrel::avx
