// The single-channel processor's chunks on AVX: four frames per instruction where the chain
// allows (core/channel_chunks.h, core/double_quad.h). Built with -mavx and without FMA; reached
// only through the dispatch in core/channel_processor.cpp, inside its extended-precision scope.

#include "core/avx_path.h"
#include "core/channel_chunks.h"
#include "core/double_quad.h"
#include "core/quad_store.h"

namespace ostrel::avx {

void processChannelInChunks(ChannelState& state, StagePhases& phases, const BlockCoefficients& c,
                            const float* source, float* destination, std::uint32_t frames,
                            std::uint32_t stride) noexcept {
  runChannelInChunks<FrameQuad>(state, phases, c, source, destination, frames, stride);
}

}  // namespace ostrel::avx
