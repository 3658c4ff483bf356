#pragma once
// The Audio Unit kernel's output dither. The term is the one the stereo path adds, but its
// product and the sum with the sample are formed with a 64-bit significand (the x87 extended
// format), then rounded to double and only then to single precision. Where long double has
// that significand the hardware does it; elsewhere (arm64, whose long double is a double) an
// exact integer emulation of those few operations gives the same bits. The choice is made at
// compile time.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/noise.h"

namespace ostrel {

inline constexpr bool kNativeExtendedPrecision = std::numeric_limits<long double>::digits == 64;

namespace extended {

// 3.553e-44 rounded to a 64-bit significand, as a long double literal gives it:
// kDitherScaleSignificand × 2^kDitherScaleExponent (3553 × 10^-47 rounded to nearest).
inline constexpr std::uint64_t kDitherScaleSignificand = 0xCAD727366F70C47Dull;
inline constexpr int kDitherScaleExponent = -208;

// A non-zero finite binary value, significand × 2^exponent, significand's top bit set.
struct Extended {
  bool negative;
  std::uint64_t significand;
  int exponent;
};

struct Wide {  // 128-bit unsigned
  std::uint64_t hi;
  std::uint64_t lo;
};

inline int bitLength(Wide z) {
  return z.hi != 0 ? 128 - std::countl_zero(z.hi) : 64 - std::countl_zero(z.lo);
}

// z × 2^exponent rounded to 64 significant bits, ties to even. z must not be 0.
inline Extended roundToExtended(bool negative, Wide z, int exponent) {
  const int top = bitLength(z) - 1;
  if (top <= 63) {
    const int up = 63 - top;
    return {negative, z.lo << up, exponent - up};
  }
  const int shift = top - 63;  // 1 to 64
  std::uint64_t kept;
  std::uint64_t rest;
  if (shift == 64) {
    kept = z.hi;
    rest = z.lo;
  } else {
    kept = (z.hi << (64 - shift)) | (z.lo >> shift);
    rest = z.lo & ((std::uint64_t{1} << shift) - 1);
  }
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  exponent += shift;
  if (rest > half || (rest == half && (kept & 1) != 0)) {
    if (++kept == 0) {  // carried out of 64 bits
      kept = std::uint64_t{1} << 63;
      ++exponent;
    }
  }
  return {negative, kept, exponent};
}

// The double's value as an Extended; d must be finite and non-zero.
inline Extended fromDouble(double d) {
  const auto bits = std::bit_cast<std::uint64_t>(d);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int e = -1074;
  if (biased != 0) {
    m |= std::uint64_t{1} << 52;
    e = biased - 1075;
  }
  const int up = std::countl_zero(m);
  return {negative, m << up, e - up};
}

// The value rounded to double, ties to even. Sums here stay far inside the normal range.
inline double toDouble(Extended x) {
  std::uint64_t m = x.significand >> 11;
  const std::uint64_t rest = x.significand & 0x7FF;
  int e = x.exponent + 11;
  if (rest > 0x400 || (rest == 0x400 && (m & 1) != 0)) {
    if (++m == (std::uint64_t{1} << 53)) {
      m >>= 1;
      ++e;
    }
  }
  const double magnitude = std::ldexp(static_cast<double>(m), e);
  return x.negative ? -magnitude : magnitude;
}

// Shifts right by count, folding every bit shifted out into the lowest bit kept.
inline Wide shiftRightSticky(Wide z, long count) {
  if (count <= 0) return z;
  if (count >= 128) return {0, (z.hi | z.lo) != 0 ? 1u : 0u};
  Wide r;
  std::uint64_t lost;
  if (count >= 64) {
    const int s = static_cast<int>(count - 64);
    r = {0, s == 0 ? z.hi : z.hi >> s};
    lost = z.lo | (s == 0 ? 0 : z.hi << (64 - s));
  } else {
    const int s = static_cast<int>(count);
    r = {z.hi >> s, (z.lo >> s) | (z.hi << (64 - s))};
    lost = z.lo << (64 - s);
  }
  r.lo |= lost != 0 ? 1u : 0u;
  return r;
}

// a + b rounded to 64 significant bits. The smaller operand's bits below the 128-bit window
// are folded into its lowest bit; the window leaves at least 60 bits below the rounding
// position whenever that happens, so the fold never changes the rounding.
inline Extended add(Extended a, Extended b, bool& zero) {
  const bool aLarger = a.exponent > b.exponent ||
                       (a.exponent == b.exponent && a.significand >= b.significand);
  const Extended big = aLarger ? a : b;
  const Extended small = aLarger ? b : a;
  const Wide x{big.significand >> 2, big.significand << 62};
  const Wide y = shiftRightSticky({small.significand >> 2, small.significand << 62},
                                  static_cast<long>(big.exponent) - small.exponent);
  Wide z;
  if (big.negative == small.negative) {
    z.lo = x.lo + y.lo;
    z.hi = x.hi + y.hi + (z.lo < x.lo ? 1 : 0);
  } else {
    z.lo = x.lo - y.lo;
    z.hi = x.hi - y.hi - (x.lo < y.lo ? 1 : 0);
  }
  zero = z.hi == 0 && z.lo == 0;
  if (zero) return {false, 0, 0};
  return roundToExtended(big.negative, z, big.exponent - 62);
}

}  // namespace extended

// y + (n × 3.553e-44) × 2^(exponent + 62), n the word minus 2147483647: the product and the
// sum each rounded to a 64-bit significand, the power of two exact. The result is that sum
// rounded to double.
inline double emulatedExtendedDitherSum(double y, int exponent, std::uint32_t word) {
  using namespace extended;
  const std::int64_t n = static_cast<std::int64_t>(word) - 2147483647;
  if (!std::isfinite(y)) return y;
  if (n == 0) return y == 0.0 ? 0.0 : y;  // -0 + +0 is +0

  const auto magnitude = static_cast<std::uint64_t>(n < 0 ? -n : n);  // at most 2^31
  const std::uint64_t low = magnitude * (kDitherScaleSignificand & 0xFFFFFFFFu);
  const std::uint64_t high = magnitude * (kDitherScaleSignificand >> 32);
  Wide product{high >> 32, low + (high << 32)};
  if (product.lo < low) ++product.hi;
  Extended q = roundToExtended(n < 0, product, kDitherScaleExponent);
  q.exponent += exponent + kExponentAddend;  // times 2^(e + 62): exact

  if (y == 0.0) return toDouble(q);
  bool zero = false;
  const Extended r = add(fromDouble(y), q, zero);
  return zero ? 0.0 : toDouble(r);
}

// The same with the hardware's long double; exact only where its significand has 64 bits, and
// on x87 only inside an ExtendedPrecisionScope.
inline double nativeExtendedDitherSum(double y, int exponent, std::uint32_t word) {
  const double n = static_cast<double>(word) - kWordCentre;
  const long double p = static_cast<long double>(n) * 3.553e-44L;
  const double s = powerOfTwo(exponent + kExponentAddend);  // exactly what pow(2, n) gives
  const long double q = p * static_cast<long double>(s);
  const long double r = static_cast<long double>(y) + q;
  return static_cast<double>(r);
}

// x87 arithmetic rounds to the precision and in the direction its control word selects, and
// the control word belongs to the host, which may have left it at 53 bits (the Windows
// default) or another rounding. For its lifetime this selects a 64-bit significand and
// round-to-nearest, and then gives the host its own word back. Hold one around any use of the
// native path; where the emulation is used it does nothing.
class ExtendedPrecisionScope {
 public:
  ExtendedPrecisionScope() {
#if defined(__i386__) || defined(__x86_64__)
    if constexpr (kNativeExtendedPrecision) {
      __asm__ volatile("fnstcw %0" : "=m"(saved_));
      const auto wanted = static_cast<std::uint16_t>((saved_ & ~kRoundingMask) | kPrecision64);
      changed_ = wanted != saved_;
      if (changed_) __asm__ volatile("fldcw %0" : : "m"(wanted));
    }
#endif
  }
  ~ExtendedPrecisionScope() {
#if defined(__i386__) || defined(__x86_64__)
    if (changed_) __asm__ volatile("fldcw %0" : : "m"(saved_));
#endif
  }
  ExtendedPrecisionScope(const ExtendedPrecisionScope&) = delete;
  ExtendedPrecisionScope& operator=(const ExtendedPrecisionScope&) = delete;

 private:
  static constexpr std::uint16_t kPrecision64 = 0x0300;   // precision control: 64 bits
  static constexpr std::uint16_t kRoundingMask = 0x0C00;  // rounding control: 0 is to nearest
  [[maybe_unused]] std::uint16_t saved_ = 0;  // both read on x86 alone
  [[maybe_unused]] bool changed_ = false;
};

// Which arithmetic forms the sum: the hardware's where its long double has a 64-bit
// significand, the emulation elsewhere. Tests name the other one to check both on one machine.
enum class ExtendedArithmetic { kNative, kEmulated };
inline constexpr ExtendedArithmetic kExtendedArithmetic =
    kNativeExtendedPrecision ? ExtendedArithmetic::kNative : ExtendedArithmetic::kEmulated;

template <ExtendedArithmetic arithmetic = kExtendedArithmetic>
inline double extendedDitherSum(double y, int exponent, std::uint32_t word) {
  if constexpr (arithmetic == ExtendedArithmetic::kNative)
    return nativeExtendedDitherSum(y, exponent, word);
  else
    return emulatedExtendedDitherSum(y, exponent, word);
}

// The kernel's stored sample, with the word already advanced: the extended sum rounded to
// double and then to single precision, which is the sample's own rounding wherever the dither
// cannot move it.
template <ExtendedArithmetic arithmetic = kExtendedArithmetic>
inline float storeWithExtendedDither(double sample, std::uint32_t advancedWord) {
  if (ditherCannotMoveFloat(sample)) return static_cast<float>(sample);
  return static_cast<float>(
      extendedDitherSum<arithmetic>(sample, ditherExponent(sample), advancedWord));
}

}  // namespace ostrel
