#pragma once
// The near-zero guard and the output dither on a left-right pair, lane by lane exactly as
// noise.h gives them for one sample, and the single-channel processor's extended dither on a
// pair of independent channels (core/extended_dither.h). With SSE2 both lanes are tested and
// scaled at once, without branches: which samples are near zero, and the exponents, follow the
// signal.

#include <bit>
#include <cstdint>
#include <limits>

#include "core/double_pair.h"
#include "core/extended_dither.h"
#include "core/host_sample.h"
#include "core/noise.h"

namespace ostrel {

inline SamplePair wordsAsPair(std::uint32_t wordL, std::uint32_t wordR) {
  return {static_cast<double>(wordL), static_cast<double>(wordR)};
}

// Two words side by side in memory, left then right, read only where the guard needs them.
struct StoredWordPair {
  const std::uint32_t* words;
};

inline SamplePair wordsAsPair(const StoredWordPair& stored) {
  return wordsAsPair(stored.words[0], stored.words[1]);
}

#if OSTREL_SSE2_LANES

namespace detail {

inline __m128d select(__m128d mask, __m128d ifSet, __m128d ifClear) {
  return _mm_or_pd(_mm_and_pd(mask, ifSet), _mm_andnot_pd(mask, ifClear));
}

inline __m128d laneConstant(std::uint64_t bits) { return _mm_set1_pd(std::bit_cast<double>(bits)); }

}  // namespace detail

// Both lanes are tested at once; the replacement is formed only when one of them needs it. A
// signal keeps every sample and digital silence replaces every one, so the branch is one the
// processor predicts.
// The words as two values or as a StoredWordPair, which is read only when needed.
template <class... Words>
inline SamplePair replaceNearZero(SamplePair x, const Words&... words) {
  const __m128d magnitude = _mm_and_pd(x.lanes(), detail::laneConstant(0x7FFFFFFFFFFFFFFFu));
  const __m128d keep =
      _mm_and_pd(_mm_cmpge_pd(magnitude, _mm_set1_pd(kNearZeroThreshold)),
                 _mm_cmple_pd(magnitude, _mm_set1_pd(std::numeric_limits<double>::max())));
  if (_mm_movemask_pd(keep) == 0b11) return x;
  const SamplePair replacement = wordsAsPair(words...) * kNoiseScale;
  return SamplePair(detail::select(keep, x.lanes(), replacement.lanes()));
}

// A host's double samples as the chain's head reads them: readHostSample (core/host_sample.h),
// then the near-zero guard, lane by lane as those give them. The common case, both samples
// finite, within the float range and not near zero, is one test of both lanes.
template <class... Words>
inline SamplePair readGuarded(const double& left, const double& right, const Words&... words) {
  const SamplePair x = SamplePair::load(left, right);
  const __m128d magnitude = _mm_and_pd(x.lanes(), detail::laneConstant(0x7FFFFFFFFFFFFFFFu));
  const __m128d usual =
      _mm_and_pd(_mm_cmpge_pd(magnitude, _mm_set1_pd(kNearZeroThreshold)),
                 _mm_cmple_pd(magnitude, _mm_set1_pd(kLargestInputMagnitude)));
  if (_mm_movemask_pd(usual) == 0b11) return x;
  return replaceNearZero(SamplePair{readHostSample(left), readHostSample(right)}, words...);
}

// The words are those already advanced for this frame. For a float f that is neither 0 nor
// infinite nor NaN, with frexp exponent e, the exponent bits of f alone are 2^(e - 1), so
// 2^(e + 62) is that times 2^63; the others take e = 0, as frexp gives.
inline SamplePair addOutputDither(SamplePair y, std::uint32_t wordL, std::uint32_t wordR) {
  const __m128d rounded = _mm_cvtps_pd(_mm_cvtpd_ps(y.lanes()));
  const __m128d exponentBits = _mm_and_pd(rounded, detail::laneConstant(0x7FF0000000000000u));
  const __m128d zeroOrNotFinite =
      _mm_or_pd(_mm_cmpeq_pd(exponentBits, _mm_setzero_pd()),
                _mm_cmpeq_pd(exponentBits, _mm_set1_pd(std::numeric_limits<double>::infinity())));
  const __m128d scale = detail::select(zeroOrNotFinite, _mm_set1_pd(0x1p62),
                                       _mm_mul_pd(exponentBits, _mm_set1_pd(0x1p63)));
  const SamplePair centred = wordsAsPair(wordL, wordR) - kWordCentre;
  return y + SamplePair(scale) * (centred * kDitherScale);
}

// Rounds each lane once, to the nearest float.
inline void storeRounded(SamplePair y, float& left, float& right) {
  const __m128 pair = _mm_cvtpd_ps(y.lanes());
  _mm_store_ss(&left, pair);
  _mm_store_ss(&right, _mm_shuffle_ps(pair, pair, 1));
}

#else

inline SamplePair replaceNearZero(SamplePair x, std::uint32_t wordL, std::uint32_t wordR) {
  return {replaceNearZero(x.left(), wordL), replaceNearZero(x.right(), wordR)};
}

inline SamplePair replaceNearZero(SamplePair x, const StoredWordPair& stored) {
  return replaceNearZero(x, stored.words[0], stored.words[1]);
}

template <class... Words>
inline SamplePair readGuarded(const double& left, const double& right, const Words&... words) {
  return replaceNearZero(SamplePair{readHostSample(left), readHostSample(right)}, words...);
}

inline SamplePair addOutputDither(SamplePair y, std::uint32_t wordL, std::uint32_t wordR) {
  return {y.left() + ditherTerm(ditherExponent(y.left()), wordL),
          y.right() + ditherTerm(ditherExponent(y.right()), wordR)};
}

inline void storeRounded(SamplePair y, float& left, float& right) {
  left = static_cast<float>(y.left());
  right = static_cast<float>(y.right());
}

#endif

// A host's float samples: widened, then guarded.
template <class... Words>
inline SamplePair readGuarded(const float& left, const float& right, const Words&... words) {
  return replaceNearZero(SamplePair{readHostSample(left), readHostSample(right)}, words...);
}

// Each lane rounded to a float with the dither of its advanced word; the sums are formed only
// where one of the floats could move (see ditherCannotMoveFloat), which for a signal is almost
// never, so the branch is one the processor predicts.
inline void storeDithered(SamplePair y, std::uint32_t wordL, std::uint32_t wordR, float& left,
                          float& right) {
  if (ditherCannotMoveFloat(y.left()) && ditherCannotMoveFloat(y.right()))
    storeRounded(y, left, right);
  else
    storeRounded(addOutputDither(y, wordL, wordR), left, right);
}

// Each lane rounded to a float as the single-channel processor stores it, with the extended
// dither of that lane's own advanced word; both floats rounded at once where neither can move.
// Always inlined: the AVX path's channel pairs store single frames with it too, and a copy it
// built for AVX must never be the one the linker keeps for every caller.
[[gnu::always_inline]] inline void storeWithExtendedDither(SamplePair y, std::uint32_t firstWord,
                                    std::uint32_t secondWord, float& first, float& second) {
  if (ditherCannotMoveFloat(y.left()) && ditherCannotMoveFloat(y.right())) {
    storeRounded(y, first, second);
    return;
  }
  first = storeWithExtendedDither(y.left(), firstWord);
  second = storeWithExtendedDither(y.right(), secondWord);
}

}  // namespace ostrel
