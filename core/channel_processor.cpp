#include "core/channel_processor.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "core/channel_records.h"
#include "core/chunked_chain.h"
#include "core/double_pair.h"
#include "core/extended_dither.h"
#include "core/frame_chain.h"
#include "core/noise.h"

namespace ostrel {
namespace {

// As in the stereo processor: enough frames for a stage loop to overlap them, few enough to
// stay in the first-level cache. On the stack: nothing is allocated. Shorter blocks than a few
// frames go frame by frame, since a chunk's stage loops cost more to set up than they save.
constexpr std::uint32_t kChunkFrames = 64;
constexpr std::uint32_t kFewestChunkFrames = 4;

// The chain's head for one chunk: reads frame i of the channel, applies the near-zero guard with
// the word as the previous frame left it, then advances the word and keeps it for the dither.
struct ChannelHead {
  const float* source;
  std::uint32_t stride;
  std::uint32_t* words;
  std::uint32_t word;

  double operator()(std::size_t i, double) {
    const double guarded = replaceNearZero(static_cast<double>(source[i * stride]), word);
    word = advanceNoise(word);
    words[i] = word;
    return guarded;
  }
};

}  // namespace

void processChannel(ChannelState& state, StagePhases& phases, const BlockCoefficients& c,
                    const float* source, float* destination, std::uint32_t frames,
                    std::uint32_t stride, VectorPath) {
  if (frames == 0) return;
  const ExtendedPrecisionScope extendedPrecision;
  std::uint32_t word = state.noiseWord;
  if (frames < kFewestChunkFrames) {  // on the record in place
    for (std::size_t k = 0; k < frames; ++k) {
      const double x = replaceNearZero(static_cast<double>(source[k * stride]), word);
      const double y = runChainFrame(x, RecordLanes<double>{state}, phases, c);
      word = advanceNoise(word);
      destination[k * stride] = storeWithExtendedDither(y, word);
    }
    state.noiseWord = word;
    return;
  }
  const RecordLanes<double> record{state};
  ChunkMemory<double> memory = loadChunkMemory(record);
  std::array<double, kChunkFrames> chunk;
  std::array<std::uint32_t, kChunkFrames> words;  // advanced for each frame
  for (std::uint32_t start = 0; start < frames; start += kChunkFrames) {
    const std::uint32_t n = std::min(kChunkFrames, frames - start);
    const ChannelHead head{source + std::size_t{start} * stride, stride, words.data(), word};
    const auto tail = [&](std::size_t i, double y) {
      destination[(start + i) * stride] = storeWithExtendedDither(y, words[i]);
    };
    // Two frames at a time: see FramePair in core/double_pair.h.
    word = runChunk<FramePair>(std::span<double>(chunk.data(), n), memory, phases, c, head, tail)
               .word;
  }
  storeChunkMemory(record, memory);
  state.noiseWord = word;
}

}  // namespace ostrel
