#pragma once
// The per-channel noise word: the near-zero guard, the xorshift generator and the pieces of the
// exponent-scaled output dither of the single-precision paths, one sample at a time. The stereo
// processor runs them on left-right pairs (core/pair_noise.h), the single-channel processor with
// an extended-precision sum (core/extended_dither.h). The dither takes its exponent and its power
// of two from the bits: frexp and pow would cost tens of nanoseconds a sample. The plain forms,
// with frexp and pow, are in core/plain_chain.h.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace ostrel {

inline constexpr std::uint32_t kSeedFloor = 16386;
inline constexpr std::uint32_t kClosenessLimit = 0x40000000u;
inline constexpr double kNearZeroThreshold = 1.18e-23;
inline constexpr double kNoiseScale = 1.18e-17;
inline constexpr int kExponentAddend = 62;
inline constexpr double kWordCentre = 2147483647.0;  // 2^31 - 1, not 2^31
inline constexpr double kDitherScale = 3.553e-44;

// Draws words from `draw` (the C library's rand by default) until one is at least the floor.
// rand's results are far below 2^32 - 16386, so only a draw of 0 repeats.
template <class Draw>
inline std::uint32_t seedNoiseWord(Draw&& draw) {
  std::uint32_t word = 1;
  do {
    word = 0u - static_cast<std::uint32_t>(draw());
  } while (word < kSeedFloor);
  return word;
}

inline std::uint32_t seedNoiseWord() {
  return seedNoiseWord([] { return std::rand(); });
}

// Marsaglia's xorshift with the triple 13, 17, 5: maps every non-zero word to a non-zero word.
inline constexpr std::uint32_t advanceNoise(std::uint32_t x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// Close means less than 2^30 apart around the 32-bit circle; equal words are close. That is
// left - right in [0, 2^30) or in (2^32 - 2^30, 2^32); adding 2^30 - 1 (modulo 2^32) maps
// exactly those differences onto [0, 2^31 - 1), so one comparison tests both directions.
inline constexpr bool noiseWordsClose(std::uint32_t left, std::uint32_t right) {
  const auto shifted = static_cast<std::uint32_t>(left - right + (kClosenessLimit - 1));
  return shifted < 2 * kClosenessLimit - 1;
}

// The right word's advance: once, and once more when it then lies close to the left word
// (which has already had its advance for this frame). Closeness is a coin toss that no branch
// predictor guesses, so both candidates are formed and a mask, not a branch, picks one.
inline constexpr std::uint32_t advanceRightNoise(std::uint32_t right, std::uint32_t left) {
  const std::uint32_t once = advanceNoise(right);
  const std::uint32_t twice = advanceNoise(once);
  const std::uint32_t pickTwice = 0u - static_cast<std::uint32_t>(noiseWordsClose(left, once));
  return once ^ ((once ^ twice) & pickTwice);
}

// Near-zero input is replaced by a tiny positive value from the word, so silence never stays
// silent inside the chain. A NaN or infinite sample is treated as 0 and replaced the same way:
// one bad sample from a host must not poison the histories for a long period.
inline double replaceNearZero(double sample, std::uint32_t word) {
  const double magnitude = std::fabs(sample);
  if (magnitude >= kNearZeroThreshold && magnitude <= std::numeric_limits<double>::max())
    return sample;
  return static_cast<double>(word) * kNoiseScale;
}

// The binary exponent of the sample rounded to single precision, as frexp gives it: read from
// the bits of the rounded value widened to double (where every float, subnormal or not, is
// normal). frexp gives 0 for zero, and glibc gives 0 for infinities and NaN too.
inline int ditherExponent(double sample) {
  const double rounded = static_cast<double>(static_cast<float>(sample));
  const auto biased = static_cast<int>((std::bit_cast<std::uint64_t>(rounded) >> 52) & 0x7FF);
  return (biased == 0 || biased == 0x7FF) ? 0 : biased - 1022;
}

// 2^n exactly, as pow(2, n) gives it: built from the bits in the normal range, which the
// dither's exponents never leave.
inline double powerOfTwo(int n) {
  if (n < -1022 || n > 1023) return std::ldexp(1.0, n);
  return std::bit_cast<double>(static_cast<std::uint64_t>(n + 1023) << 52);
}

// About 2^(e - 51) at most: it moves the stored float only near a rounding boundary.
inline double ditherTerm(int exponent, std::uint32_t word) {
  return powerOfTwo(exponent + kExponentAddend) *
         ((static_cast<double>(word) - kWordCentre) * kDitherScale);
}

// Whether the dither can leave the stored float alone, read from the sample's bits. The term is
// at most 2^(e - 51.3) for a float of frexp exponent e, while a unit in the last place of the
// double sample is at least 2^(e - 54): under seven units, and the sum, in double or extended
// precision, rounds to within one more. The float can then differ from the sample's own
// rounding only where the sample lies that close to a midpoint between two floats, or outside
// the normal floats; a margin of 64 units leaves room to spare. Everywhere else the sum need
// not be formed, though the word still advances.
inline constexpr std::uint64_t kFloatDroppedBits = (std::uint64_t{1} << 29) - 1;  // below a float
inline constexpr std::uint64_t kFloatMidpoint = std::uint64_t{1} << 28;
inline constexpr std::uint64_t kDitherMargin = 64;
inline constexpr int kLowestNormalFloat = 1023 - 126;  // as biased double exponents
inline constexpr int kHighestNormalFloat = 1023 + 127;

// The distance from the midpoint is over the margin exactly where the dropped bits lie outside
// [midpoint - margin, midpoint + margin]: one unsigned comparison, with no branch on which side
// of the midpoint they lie, which is a coin toss.
inline bool ditherCannotMoveFloat(double sample) {
  const auto bits = std::bit_cast<std::uint64_t>(sample);
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t dropped = bits & kFloatDroppedBits;
  const bool farFromMidpoint = dropped - (kFloatMidpoint - kDitherMargin) > 2 * kDitherMargin;
  return biased >= kLowestNormalFloat && biased <= kHighestNormalFloat && farFromMidpoint;
}

}  // namespace ostrel
