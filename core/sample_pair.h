#pragma once
// A left and a right sample held and computed together. The two channels of the stereo chain
// run the same operations on one shared phase, so on x86 one SSE2 instruction does the work of
// two; elsewhere the pair is two doubles. Each operator is exactly one IEEE operation on each
// lane, so a pair gives the bits that two separate doubles give.

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define OSTREL_SAMPLE_PAIR_SSE2 1  // picks the SSE2 code here and in pair_noise.h
#endif

namespace ostrel {

#if OSTREL_SAMPLE_PAIR_SSE2

class SamplePair {
 public:
  SamplePair() = default;
  explicit SamplePair(__m128d lanes) : lanes_(lanes) {}
  SamplePair(double left, double right) : lanes_(_mm_set_pd(right, left)) {}
  static SamplePair both(double value) { return SamplePair(_mm_set1_pd(value)); }

  // Loads and stores each lane on its own, eight bytes at a time: a wider access across two
  // fields written separately stalls the processor's forwarding from store to load.
  static SamplePair load(const double& left, const double& right) {
    return SamplePair(_mm_loadh_pd(_mm_load_sd(&left), &right));
  }
  void store(double& left, double& right) const {
    _mm_storel_pd(&left, lanes_);
    _mm_storeh_pd(&right, lanes_);
  }

  double left() const { return _mm_cvtsd_f64(lanes_); }
  double right() const { return _mm_cvtsd_f64(_mm_unpackhi_pd(lanes_, lanes_)); }
  __m128d lanes() const { return lanes_; }

  friend SamplePair operator+(SamplePair a, SamplePair b) {
    return SamplePair(_mm_add_pd(a.lanes_, b.lanes_));
  }
  friend SamplePair operator-(SamplePair a, SamplePair b) {
    return SamplePair(_mm_sub_pd(a.lanes_, b.lanes_));
  }
  friend SamplePair operator*(SamplePair a, SamplePair b) {
    return SamplePair(_mm_mul_pd(a.lanes_, b.lanes_));
  }
  friend SamplePair operator/(SamplePair a, SamplePair b) {
    return SamplePair(_mm_div_pd(a.lanes_, b.lanes_));
  }

 private:
  __m128d lanes_;
};

#else

class SamplePair {
 public:
  SamplePair() = default;
  SamplePair(double left, double right) : left_(left), right_(right) {}
  static SamplePair both(double value) { return SamplePair(value, value); }

  static SamplePair load(const double& left, const double& right) { return {left, right}; }
  void store(double& left, double& right) const {
    left = left_;
    right = right_;
  }

  double left() const { return left_; }
  double right() const { return right_; }

  friend SamplePair operator+(SamplePair a, SamplePair b) {
    return {a.left_ + b.left_, a.right_ + b.right_};
  }
  friend SamplePair operator-(SamplePair a, SamplePair b) {
    return {a.left_ - b.left_, a.right_ - b.right_};
  }
  friend SamplePair operator*(SamplePair a, SamplePair b) {
    return {a.left_ * b.left_, a.right_ * b.right_};
  }
  friend SamplePair operator/(SamplePair a, SamplePair b) {
    return {a.left_ / b.left_, a.right_ / b.right_};
  }

 private:
  double left_, right_;
};

#endif

inline double firstLane(SamplePair pair) { return pair.left(); }

// With a scalar on either side: the scalar goes to both lanes, the operand order is kept.
inline SamplePair operator+(SamplePair a, double b) { return a + SamplePair::both(b); }
inline SamplePair operator-(SamplePair a, double b) { return a - SamplePair::both(b); }
inline SamplePair operator*(SamplePair a, double b) { return a * SamplePair::both(b); }
inline SamplePair operator/(SamplePair a, double b) { return a / SamplePair::both(b); }
inline SamplePair operator+(double a, SamplePair b) { return SamplePair::both(a) + b; }
inline SamplePair operator-(double a, SamplePair b) { return SamplePair::both(a) - b; }
inline SamplePair operator*(double a, SamplePair b) { return SamplePair::both(a) * b; }

}  // namespace ostrel
