/*
 * Picks how a block of two channels runs: one to three frames go singly through the chain whatever
 * path is asked for, and longer blocks go in chunks, on AVX where requested and built, otherwise
 * on SamplePairs.
 */
#include "core/channel_pair_processor.h"

#include "core/avx_path.h"
#include "core/channel_pair_chunks.h"
#include "core/channel_records.h"
#include "core/double_pair.h"
#include "core/extended_dither.h"
#include "core/frame_chain.h"
#include "core/noise.h"
#include "core/pair_noise.h"

namespace ostrel {
namespace {

// As for processChannel: shorter blocks go frame by frame on the records.
constexpr std::uint32_t kFewestPairChunkFrames = 4;

}  // namespace

void processChannelPair(ChannelState& first, ChannelState& second, StagePhases& phases,
                        const BlockCoefficients& c, const std::array<const float*, 2>& source,
                        const std::array<float*, 2>& destination, std::uint32_t frames,
                        VectorPath path) {
  if (frames == 0) return;
  // Opened before the routes split, so it covers the dither of whichever one runs.
  const ExtendedPrecisionScope extendedPrecision;
  if (frames < kFewestPairChunkFrames) {
    const RecordLanes<SamplePair> records{first, second};
    std::uint32_t firstWord = first.noiseWord, secondWord = second.noiseWord;
    for (std::uint32_t k = 0; k < frames; ++k) {
      const SamplePair x = readGuarded(source[0][k], source[1][k], firstWord, secondWord);
      const SamplePair y = runChainFrame(x, records, phases, c);
      // The guard used the words before this advance and the dither takes those after, so frame
      // 1's guard sees the words of frame 0's dither.
      firstWord = advanceNoise(firstWord);
      secondWord = advanceNoise(secondWord);
      storeWithExtendedDither(y, firstWord, secondWord, destination[0][k], destination[1][k]);
    }
    first.noiseWord = firstWord;
    second.noiseWord = secondWord;
    return;
  }
  // Without the AVX build this branch is discarded, and a kAvx request falls through to the
  // baseline chunks.
  if constexpr (kAvxPathBuilt) {
    if (path == VectorPath::kAvx) {
      avx::processChannelPairInChunks(first, second, phases, c, source, destination, frames);
      return;
    }
  }
  runChannelPairInChunks<SamplePair>(first, second, phases, c, source, destination, frames);
}

}  // namespace ostrel
