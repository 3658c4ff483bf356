#pragma once
// Four doubles held and computed together in one AVX register, for the AVX path only: this
// header compiles only in its translation units (built with -mavx, never with FMA), and nothing
// from them runs unless the processor and the system run AVX (core/vector_path.h). Each
// operator is exactly one IEEE operation on each lane, as in core/double_pair.h, so the quads
// give the bits that separate doubles give.
//
// Two group lanes (core/lanes.h) of two meanings, which do not mix:
// - StereoFramePair: two successive stereo frames, [left, right] of the earlier frame in the
//   low half and of the later one in the high half. Its frame lane is the SamplePair, and its
//   memory is exactly that of two SamplePairs in a row.
// - FrameQuad: four successive frames of one channel, the earliest in the lowest lane.

#if !defined(__AVX__)
#error "core/double_quad.h belongs to the AVX translation units, built with -mavx"
#endif

#include <immintrin.h>

#include <array>
#include <cstddef>

#include "core/double_pair.h"
#include "core/lanes.h"

namespace ostrel {

struct TwoStereoFrames;  // a StereoFramePair's lanes
struct FourFrames;       // a FrameQuad's lanes

template <class Meaning>
class DoubleQuad {
 public:
  DoubleQuad() : lanes_(_mm256_setzero_pd()) {}  // 0 in every lane, as for the pairs
  explicit DoubleQuad(__m256d lanes) : lanes_(lanes) {}
  static DoubleQuad both(double value) { return DoubleQuad(_mm256_set1_pd(value)); }
  __m256d lanes() const { return lanes_; }

  friend DoubleQuad operator+(DoubleQuad a, DoubleQuad b) {
    return DoubleQuad(_mm256_add_pd(a.lanes_, b.lanes_));
  }
  friend DoubleQuad operator-(DoubleQuad a, DoubleQuad b) {
    return DoubleQuad(_mm256_sub_pd(a.lanes_, b.lanes_));
  }
  friend DoubleQuad operator*(DoubleQuad a, DoubleQuad b) {
    return DoubleQuad(_mm256_mul_pd(a.lanes_, b.lanes_));
  }
  friend DoubleQuad operator/(DoubleQuad a, DoubleQuad b) {
    return DoubleQuad(_mm256_div_pd(a.lanes_, b.lanes_));
  }
  friend DoubleQuad operator+(DoubleQuad a, double b) { return a + both(b); }
  friend DoubleQuad operator-(DoubleQuad a, double b) { return a - both(b); }
  friend DoubleQuad operator*(DoubleQuad a, double b) { return a * both(b); }
  friend DoubleQuad operator/(DoubleQuad a, double b) { return a / both(b); }
  friend DoubleQuad operator+(double a, DoubleQuad b) { return both(a) + b; }
  friend DoubleQuad operator-(double a, DoubleQuad b) { return both(a) - b; }
  friend DoubleQuad operator*(double a, DoubleQuad b) { return both(a) * b; }
  friend double firstLane(DoubleQuad quad) { return _mm256_cvtsd_f64(quad.lanes_); }

 private:
  __m256d lanes_;
};

using StereoFramePair = DoubleQuad<TwoStereoFrames>;
using FrameQuad = DoubleQuad<FourFrames>;

// Unaligned loads and stores throughout: the chunks on the stack are aligned to 16 bytes only.
template <>
struct FrameGroup<StereoFramePair> {
  using Frame = SamplePair;
  static constexpr std::size_t kFrames = 2;
  static StereoFramePair gather(const std::array<SamplePair, 2>& frames) {
    return StereoFramePair(_mm256_set_m128d(frames[1].lanes(), frames[0].lanes()));
  }
  static SamplePair frame(StereoFramePair group, std::size_t j) {
    return SamplePair(j == 0 ? _mm256_castpd256_pd128(group.lanes())
                             : _mm256_extractf128_pd(group.lanes(), 1));
  }
  static StereoFramePair load(const SamplePair* frames) {
    return StereoFramePair(_mm256_loadu_pd(reinterpret_cast<const double*>(frames)));
  }
  static void store(StereoFramePair group, SamplePair* frames) {
    _mm256_storeu_pd(reinterpret_cast<double*>(frames), group.lanes());
  }
};

template <>
struct FrameGroup<FrameQuad> {
  using Frame = double;
  static constexpr std::size_t kFrames = 4;
  static FrameQuad gather(const std::array<double, 4>& frames) {
    return FrameQuad(_mm256_set_pd(frames[3], frames[2], frames[1], frames[0]));
  }
  static double frame(FrameQuad group, std::size_t j) {
    const __m128d half = j < 2 ? _mm256_castpd256_pd128(group.lanes())
                               : _mm256_extractf128_pd(group.lanes(), 1);
    return _mm_cvtsd_f64(j % 2 == 0 ? half : _mm_unpackhi_pd(half, half));
  }
  static FrameQuad load(const double* frames) { return FrameQuad(_mm256_loadu_pd(frames)); }
  static void store(FrameQuad group, double* frames) { _mm256_storeu_pd(frames, group.lanes()); }
};

}  // namespace ostrel
