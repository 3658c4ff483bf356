// The stereo processor's chunks on AVX: two stereo frames per instruction where the chain
// allows (core/stereo_chunks.h, core/double_quad.h). Built with -mavx and without FMA; reached
// only through the dispatch in core/stereo_processor.cpp.

#include "core/avx_path.h"
#include "core/double_quad.h"
#include "core/quad_load.h"
#include "core/quad_store.h"
#include "core/stereo_chunks.h"

namespace ostrel::avx {

void processStereoInChunks(StereoState& state, const BlockCoefficients& c,
                           const float* const* input, float* const* output,
                           std::int32_t frames) noexcept {
  runInChunks<StereoFramePair>(state, c, input, StoreDitheredFloats{output}, frames);
}

void processStereoInChunks(StereoState& state, const BlockCoefficients& c,
                           const double* const* input, double* const* output,
                           std::int32_t frames) noexcept {
  runInChunks<StereoFramePair>(state, c, input, StoreDoubles{output}, frames);
}

}  // namespace ostrel::avx
