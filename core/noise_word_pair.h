#pragma once
// Two noise words advanced together: one SSE2 register on x86, two words elsewhere or with
// OSTREL_SCALAR_LANES. Each lane takes exactly the xorshift steps noise.h gives one word, so
// the words are those of separate advances. Two rules:
// - advanced(): the stereo processor's left and right words, the right one advanced once more
//   where it lands close to the left (advanceRightNoise);
// - advancedApart(): two independent channels' words, each advanced once.
// The right word's advance is a serial chain of a dozen operations a frame; in one register,
// both words take one instruction per step, and the left word's chain costs nothing more.

#include <cstdint>

#include "core/double_pair.h"
#include "core/noise.h"

namespace ostrel {

#if OSTREL_SSE2_LANES

class NoiseWordPair {
 public:
  NoiseWordPair(std::uint32_t left, std::uint32_t right)
      : lanes_(_mm_set_epi32(0, 0, static_cast<int>(right), static_cast<int>(left))) {}

  std::uint32_t left() const { return static_cast<std::uint32_t>(_mm_cvtsi128_si32(lanes_)); }
  std::uint32_t right() const {
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(lanes_, 4)));
  }

  // The left word to words[0], the right one to words[1].
  void store(std::uint32_t* words) const {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(words), lanes_);
  }

  NoiseWordPair advancedApart() const { return NoiseWordPair(step(lanes_)); }

  // noiseWordsClose in the right lane: left - right + (2^30 - 1) below 2^31 - 1, unsigned, is
  // the biased value below -1, signed.
  NoiseWordPair advanced() const {
    const __m128i once = step(lanes_);
    const __m128i twice = step(once);
    const __m128i leftEverywhere = _mm_shuffle_epi32(once, 0);
    const __m128i shifted = _mm_add_epi32(_mm_sub_epi32(leftEverywhere, once),
                                          _mm_set1_epi32(static_cast<int>(kClosenessLimit - 1)));
    const __m128i biased = _mm_xor_si128(shifted, _mm_set1_epi32(INT32_MIN));
    const __m128i close = _mm_and_si128(_mm_cmplt_epi32(biased, _mm_set1_epi32(-1)),
                                        _mm_set_epi32(0, 0, -1, 0));  // the right lane only
    return NoiseWordPair(_mm_xor_si128(once, _mm_and_si128(_mm_xor_si128(once, twice), close)));
  }

 private:
  explicit NoiseWordPair(__m128i lanes) : lanes_(lanes) {}

  static __m128i step(__m128i x) {
    x = _mm_xor_si128(x, _mm_slli_epi32(x, 13));
    x = _mm_xor_si128(x, _mm_srli_epi32(x, 17));
    return _mm_xor_si128(x, _mm_slli_epi32(x, 5));
  }

  __m128i lanes_;
};

#else

class NoiseWordPair {
 public:
  NoiseWordPair(std::uint32_t left, std::uint32_t right) : left_(left), right_(right) {}

  std::uint32_t left() const { return left_; }
  std::uint32_t right() const { return right_; }

  void store(std::uint32_t* words) const {
    words[0] = left_;
    words[1] = right_;
  }

  NoiseWordPair advancedApart() const { return {advanceNoise(left_), advanceNoise(right_)}; }
  NoiseWordPair advanced() const {
    const std::uint32_t left = advanceNoise(left_);
    return {left, advanceRightNoise(right_, left)};
  }

 private:
  std::uint32_t left_, right_;
};

#endif

}  // namespace ostrel
