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

  // The right word's chain sets the pace of a chunk's first stage, so its steps are arranged
  // for the shortest path from one frame's word to the next:
  // - both candidates come from the word's first two steps, shared: twice is A(A(x)) with the
  //   two left shifts in the middle merged (x ^ x << 13, after x ^ x << 5, is x ^ x << 5 ^
  //   x << 13 ^ x << 18: bits shifted out are lost either way);
  // - noiseWordsClose(left, right) is left - right + (2^30 - 1) below 2^31 - 1, unsigned; with
  //   2^31 added that is below -1, signed. The constant is 0 in the left lane, where left - left
  //   + 0 is never below -1, and the upper lanes hold 0 words, whose advance is 0: only the right
  //   lane can take the second advance.
  NoiseWordPair advanced() const {
    const __m128i head = stepRight17(stepLeft13(lanes_));
    const __m128i once = stepLeft5(head);
    const __m128i twice = stepLeft5(stepRight17(stepLeft5And13(head)));
    const __m128i bias = _mm_set_epi32(
        0, 0, static_cast<int>(kClosenessLimit - 1 + 0x80000000u), 0);
    const __m128i shifted = _mm_add_epi32(_mm_shuffle_epi32(once, 0), _mm_sub_epi32(bias, once));
    const __m128i close = _mm_cmplt_epi32(shifted, _mm_set1_epi32(-1));
    return NoiseWordPair(_mm_or_si128(_mm_and_si128(close, twice), _mm_andnot_si128(close, once)));
  }

 private:
  explicit NoiseWordPair(__m128i lanes) : lanes_(lanes) {}

  static __m128i stepLeft13(__m128i x) { return _mm_xor_si128(x, _mm_slli_epi32(x, 13)); }
  static __m128i stepRight17(__m128i x) { return _mm_xor_si128(x, _mm_srli_epi32(x, 17)); }
  static __m128i stepLeft5(__m128i x) { return _mm_xor_si128(x, _mm_slli_epi32(x, 5)); }
  // stepLeft13(stepLeft5(x)).
  static __m128i stepLeft5And13(__m128i x) {
    return _mm_xor_si128(_mm_xor_si128(x, _mm_slli_epi32(x, 5)),
                         _mm_xor_si128(_mm_slli_epi32(x, 13), _mm_slli_epi32(x, 18)));
  }
  static __m128i step(__m128i x) { return stepLeft5(stepRight17(stepLeft13(x))); }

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
