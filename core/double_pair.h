#pragma once
// Two doubles held and computed together: one SSE2 register on x86, two doubles elsewhere or
// when the build sets OSTREL_SCALAR_LANES (which is how the form an arm64 machine runs is built
// and tested on x86). Each operator is exactly one IEEE operation on each lane, so a pair gives
// the bits that two separate doubles give.
//
// The pair has two meanings, kept apart as two types that do not mix:
// - SamplePair: the left and the right sample of one frame. The stereo chain's channels run the
//   same operations on one shared phase, so one instruction does the work of two.
// - FramePair: two successive frames of one channel. A single channel's stages carry their
//   phase, accumulator and stored points from frame to frame, but the curve, the ramp and the
//   division of one frame depend on nothing the next one needs, so two frames share them.

#include <array>
#include <concepts>
#include <cstddef>

#include "core/lanes.h"

#if !OSTREL_SCALAR_LANES && \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#include <emmintrin.h>
#define OSTREL_SSE2_LANES 1  // picks the SSE2 code here and in pair_noise.h
#else
#define OSTREL_SSE2_LANES 0
#endif

namespace ostrel {

struct LeftAndRight;      // a SamplePair's lanes
struct SuccessiveFrames;  // a FramePair's lanes

template <class Meaning>
class DoublePair {
 public:
  DoublePair() = default;  // DoublePair{} is 0 in both lanes
#if OSTREL_SSE2_LANES
  explicit DoublePair(__m128d lanes) : lanes_(lanes) {}
  DoublePair(double first, double second) : lanes_(_mm_set_pd(second, first)) {}
  static DoublePair both(double value) { return DoublePair(_mm_set1_pd(value)); }

  // Loads and stores each lane on its own, eight bytes at a time: a wider access across two
  // fields written separately stalls the processor's forwarding from store to load.
  static DoublePair load(const double& first, const double& second) {
    return DoublePair(_mm_loadh_pd(_mm_load_sd(&first), &second));
  }
  void store(double& first, double& second) const {
    _mm_storel_pd(&first, lanes_);
    _mm_storeh_pd(&second, lanes_);
  }

  double first() const { return _mm_cvtsd_f64(lanes_); }
  double second() const { return _mm_cvtsd_f64(_mm_unpackhi_pd(lanes_, lanes_)); }
  __m128d lanes() const { return lanes_; }

  friend DoublePair operator+(DoublePair a, DoublePair b) {
    return DoublePair(_mm_add_pd(a.lanes_, b.lanes_));
  }
  friend DoublePair operator-(DoublePair a, DoublePair b) {
    return DoublePair(_mm_sub_pd(a.lanes_, b.lanes_));
  }
  friend DoublePair operator*(DoublePair a, DoublePair b) {
    return DoublePair(_mm_mul_pd(a.lanes_, b.lanes_));
  }
  friend DoublePair operator/(DoublePair a, DoublePair b) {
    return DoublePair(_mm_div_pd(a.lanes_, b.lanes_));
  }

 private:
  __m128d lanes_;
#else
  DoublePair(double first, double second) : first_(first), second_(second) {}
  static DoublePair both(double value) { return DoublePair(value, value); }

  static DoublePair load(const double& first, const double& second) { return {first, second}; }
  void store(double& first, double& second) const {
    first = first_;
    second = second_;
  }

  double first() const { return first_; }
  double second() const { return second_; }

  friend DoublePair operator+(DoublePair a, DoublePair b) {
    return {a.first_ + b.first_, a.second_ + b.second_};
  }
  friend DoublePair operator-(DoublePair a, DoublePair b) {
    return {a.first_ - b.first_, a.second_ - b.second_};
  }
  friend DoublePair operator*(DoublePair a, DoublePair b) {
    return {a.first_ * b.first_, a.second_ * b.second_};
  }
  friend DoublePair operator/(DoublePair a, DoublePair b) {
    return {a.first_ / b.first_, a.second_ / b.second_};
  }

 private:
  double first_, second_;
#endif

 public:
  double left() const requires std::same_as<Meaning, LeftAndRight> { return first(); }
  double right() const requires std::same_as<Meaning, LeftAndRight> { return second(); }
  double earlier() const requires std::same_as<Meaning, SuccessiveFrames> { return first(); }
  double later() const requires std::same_as<Meaning, SuccessiveFrames> { return second(); }

  // With a scalar on either side: the scalar goes to both lanes, the operand order is kept.
  friend DoublePair operator+(DoublePair a, double b) { return a + both(b); }
  friend DoublePair operator-(DoublePair a, double b) { return a - both(b); }
  friend DoublePair operator*(DoublePair a, double b) { return a * both(b); }
  friend DoublePair operator/(DoublePair a, double b) { return a / both(b); }
  friend DoublePair operator+(double a, DoublePair b) { return both(a) + b; }
  friend DoublePair operator-(double a, DoublePair b) { return both(a) - b; }
  friend DoublePair operator*(double a, DoublePair b) { return both(a) * b; }
  friend double firstLane(DoublePair pair) { return pair.first(); }
};

using SamplePair = DoublePair<LeftAndRight>;
using FramePair = DoublePair<SuccessiveFrames>;

// A FramePair is a group of two frames of a double (see FrameGroup in core/lanes.h).
template <>
struct FrameGroup<FramePair> {
  using Frame = double;
  static constexpr std::size_t kFrames = 2;
  static FramePair gather(const std::array<double, 2>& frames) { return {frames[0], frames[1]}; }
  static double frame(FramePair group, std::size_t j) {
    return j == 0 ? group.earlier() : group.later();
  }
  static FramePair load(const double* frames) { return FramePair::load(frames[0], frames[1]); }
  static void store(FramePair group, double* frames) { group.store(frames[0], frames[1]); }
};

}  // namespace ostrel
