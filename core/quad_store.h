#pragma once
// How the AVX path's groups leave the chain: a StereoFramePair, two stereo frames, into the
// host's float buffers with the output dither or into its double buffers, or two frames of two
// independent channels with the extended dither; and a FrameQuad, four frames of one channel,
// with the extended dither. The same bits as the frame-by-frame forms
// (core/pair_noise.h, core/extended_dither.h); only the test that lets the dither's sum go
// unformed looks at all four samples at once. AVX translation units only (core/double_quad.h).

#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/double_quad.h"
#include "core/extended_dither.h"
#include "core/pair_noise.h"

namespace ostrel {
namespace detail {

// Whether the dither can leave all four stored floats alone, from floating-point arithmetic
// alone (AVX has no wide integer instructions). For a sample v in the normal floats, of
// binade 2^e, and its nearest float r, v - r is exact, and a midpoint between floats lies
// 2^(e - 24) - |v - r| away; |v - r| < 2^e (2^-24 - 2^-45) says it lies more than 128 units in
// the last place of v away, twice the margin ditherCannotMoveFloat (core/noise.h) asks for, so
// wherever this holds that test holds too. NaN, infinities and samples beyond the normal floats
// fail it, and then each frame takes the frame's own path.
inline bool ditherCannotMoveAny(__m256d v, __m128 rounded) {
  const __m256d magnitudeMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  const __m256d exponentMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FF0000000000000));
  const __m256d distance = _mm256_and_pd(_mm256_sub_pd(v, _mm256_cvtps_pd(rounded)), magnitudeMask);
  const __m256d binade = _mm256_and_pd(v, exponentMask);  // 2^e, for normal samples
  const __m256d limit = _mm256_mul_pd(binade, _mm256_set1_pd(0x1p-24 - 0x1p-45));
  const __m256d normalFloat =
      _mm256_and_pd(_mm256_cmp_pd(binade, _mm256_set1_pd(0x1p-126), _CMP_GE_OQ),
                    _mm256_cmp_pd(binade, _mm256_set1_pd(0x1p127), _CMP_LE_OQ));
  const __m256d safe = _mm256_and_pd(normalFloat, _mm256_cmp_pd(distance, limit, _CMP_LT_OQ));
  return _mm256_movemask_pd(safe) == 0b1111;
}

}  // namespace detail

// Frames i and i + 1: `left` and `right` point at frame i's samples, `words` holds the left and
// right words advanced for frame i, then those for frame i + 1.
inline void storeDithered(StereoFramePair y, const std::uint32_t* words, float* left,
                          float* right) {
  const __m128 rounded = _mm256_cvtpd_ps(y.lanes());  // left, right, left, right
  if (detail::ditherCannotMoveAny(y.lanes(), rounded)) {
    const __m128 byChannel = _mm_shuffle_ps(rounded, rounded, _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storel_pi(reinterpret_cast<__m64*>(left), byChannel);
    _mm_storeh_pi(reinterpret_cast<__m64*>(right), byChannel);
    return;
  }
  using G = FrameGroup<StereoFramePair>;
  storeDithered(G::frame(y, 0), words[0], words[1], left[0], right[0]);
  storeDithered(G::frame(y, 1), words[2], words[3], left[1], right[1]);
}

// Frames i and i + 1 of two independent channels, with the single-channel processor's extended
// dither: `first` and `second` point at frame i of each, `words` holds both channels' words
// advanced for frame i, then those for frame i + 1.
inline void storeWithExtendedDither(StereoFramePair y, const std::uint32_t* words, float* first,
                                    float* second) {
  const __m128 rounded = _mm256_cvtpd_ps(y.lanes());  // first, second, first, second
  if (detail::ditherCannotMoveAny(y.lanes(), rounded)) {
    const __m128 byChannel = _mm_shuffle_ps(rounded, rounded, _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storel_pi(reinterpret_cast<__m64*>(first), byChannel);
    _mm_storeh_pi(reinterpret_cast<__m64*>(second), byChannel);
    return;
  }
  using G = FrameGroup<StereoFramePair>;
  storeWithExtendedDither(G::frame(y, 0), words[0], words[1], first[0], second[0]);
  storeWithExtendedDither(G::frame(y, 1), words[2], words[3], first[1], second[1]);
}

// Four frames of one channel at `destination`, `stride` floats apart, the words those advanced
// for each frame.
inline void storeWithExtendedDither(FrameQuad y, const std::uint32_t* words, float* destination,
                                    std::uint32_t stride) {
  const __m128 rounded = _mm256_cvtpd_ps(y.lanes());
  if (stride == 1 && detail::ditherCannotMoveAny(y.lanes(), rounded)) {
    _mm_storeu_ps(destination, rounded);
    return;
  }
  using G = FrameGroup<FrameQuad>;
  for (std::size_t j = 0; j < 4; ++j)
    destination[j * stride] = storeWithExtendedDither(G::frame(y, j), words[j]);
}

inline void storeSamples(StereoFramePair y, double* left, double* right) {
  const __m128d earlier = _mm256_castpd256_pd128(y.lanes());
  const __m128d later = _mm256_extractf128_pd(y.lanes(), 1);
  _mm_storeu_pd(left, _mm_unpacklo_pd(earlier, later));
  _mm_storeu_pd(right, _mm_unpackhi_pd(earlier, later));
}

}  // namespace ostrel
