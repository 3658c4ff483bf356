#pragma once
// How the AVX path's StereoFramePair groups enter the chain: two frames of a host's left and
// right buffers (or of two channels' buffers) read at once, where no sample of the four needs
// anything but widening: the near-zero guard leaves it alone and, for double samples, it lies
// within the float range (core/host_sample.h). Otherwise the head reads each frame on its own.
// AVX translation units only (core/double_quad.h).

#include <cstddef>
#include <limits>

#include "core/double_quad.h"
#include "core/host_sample.h"
#include "core/noise.h"

namespace ostrel {
namespace detail {

// Whether every lane of v is a sample the head passes on as it is.
inline bool allUsual(__m256d v, double largest) {
  const __m256d magnitude =
      _mm256_and_pd(v, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF)));
  const __m256d usual =
      _mm256_and_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(kNearZeroThreshold), _CMP_GE_OQ),
                    _mm256_cmp_pd(magnitude, _mm256_set1_pd(largest), _CMP_LE_OQ));
  return _mm256_movemask_pd(usual) == 0b1111;
}

}  // namespace detail

// Frames i and i + 1 from `left` and `right`, which point at frame i. False, and `in` not to be
// used, where a sample needs the guard.
inline bool readUsualGroup(const float* left, const float* right, StereoFramePair& in) {
  // Two floats as one unaligned 64-bit load: a host's buffer promises only a float's alignment.
  const __m128 l = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(left)));
  const __m128 r = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(right)));
  in = StereoFramePair(_mm256_cvtps_pd(_mm_unpacklo_ps(l, r)));  // l0, r0, l1, r1
  return detail::allUsual(in.lanes(), std::numeric_limits<double>::max());
}

inline bool readUsualGroup(const double* left, const double* right, StereoFramePair& in) {
  const __m128d l = _mm_loadu_pd(left);
  const __m128d r = _mm_loadu_pd(right);
  in = StereoFramePair(_mm256_set_m128d(_mm_unpackhi_pd(l, r), _mm_unpacklo_pd(l, r)));
  return detail::allUsual(in.lanes(), kLargestInputMagnitude);
}

}  // namespace ostrel
