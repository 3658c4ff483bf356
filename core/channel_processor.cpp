#include "core/channel_processor.h"

#include <cstddef>

#include "core/avx_path.h"
#include "core/channel_chunks.h"
#include "core/channel_records.h"
#include "core/double_pair.h"
#include "core/extended_dither.h"
#include "core/frame_chain.h"
#include "core/noise.h"

namespace ostrel {
namespace {

// Shorter blocks than a few frames go frame by frame, on both vector paths, since a chunk's
// stage loops cost more to set up than they save.
constexpr std::uint32_t kFewestChunkFrames = 4;

}  // namespace

void processChannel(ChannelState& state, StagePhases& phases, const BlockCoefficients& c,
                    const float* source, float* destination, std::uint32_t frames,
                    std::uint32_t stride, VectorPath path) {
  if (frames == 0) return;
  const ExtendedPrecisionScope extendedPrecision;
  if (frames < kFewestChunkFrames) {  // on the record in place
    std::uint32_t word = state.noiseWord;
    for (std::size_t k = 0; k < frames; ++k) {
      const double x = replaceNearZero(static_cast<double>(source[k * stride]), word);
      const double y = runChainFrame(x, RecordLanes<double>{state}, phases, c);
      word = advanceNoise(word);
      destination[k * stride] = storeWithExtendedDither(y, word);
    }
    state.noiseWord = word;
    return;
  }
  if constexpr (kAvxPathBuilt) {
    if (path == VectorPath::kAvx) {
      avx::processChannelInChunks(state, phases, c, source, destination, frames, stride);
      return;
    }
  }
  runChannelInChunks<FramePair>(state, phases, c, source, destination, frames, stride);
}

}  // namespace ostrel
