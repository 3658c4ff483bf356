#pragma once
// The entries of the AVX path (core/*_avx.cpp), for the processors' own dispatch: they run a
// block that is long enough for chunks on AVX instructions. Called only when the instance's
// vector path is VectorPath::kAvx, which fastestVectorPath() gives only where the processor
// and the system run AVX. Builds without the AVX path (other processors, 32-bit x86, scalar
// lanes) define OSTREL_AVX_PATH 0, and the processors then never name these.

#include <array>
#include <cstdint>

#include "core/block_coefficients.h"
#include "core/channel_state.h"
#include "core/stereo_processor.h"

#if !defined(OSTREL_AVX_PATH)
#define OSTREL_AVX_PATH 0
#endif

namespace ostrel {

inline constexpr bool kAvxPathBuilt = OSTREL_AVX_PATH;

namespace avx {

// As processStereo, processChannel and processChannelPair, for at least a few frames.
void processStereoInChunks(StereoState& state, const BlockCoefficients& c,
                           const float* const* input, float* const* output,
                           std::int32_t frames) noexcept;
void processStereoInChunks(StereoState& state, const BlockCoefficients& c,
                           const double* const* input, double* const* output,
                           std::int32_t frames) noexcept;
void processChannelInChunks(ChannelState& state, StagePhases& phases, const BlockCoefficients& c,
                            const float* source, float* destination, std::uint32_t frames,
                            std::uint32_t stride) noexcept;
void processChannelPairInChunks(ChannelState& first, ChannelState& second, StagePhases& phases,
                                const BlockCoefficients& c,
                                const std::array<const float*, 2>& source,
                                const std::array<float*, 2>& destination,
                                std::uint32_t frames) noexcept;

}  // namespace avx
}  // namespace ostrel
