// The kernel's extended-precision dither: the integer emulation against the hardware's 64-bit
// significand, the worked rounding case where the kernel and the stereo path part, and the
// shortcut that skips the sum where it cannot move the stored float.

#include "core/extended_dither.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "tests/au/x87_control.h"
#include "tests/core/near_float_midpoints.h"

namespace ostrel {
namespace {

// What the stereo processor's single-precision path stores for the same y and word.
float doublePathOutput(double y, std::uint32_t word) {
  return static_cast<float>(y + ditherTerm(ditherExponent(y), word));
}

float kernelOutput(double y, std::uint32_t word, bool native) {
  const int e = ditherExponent(y);
  return static_cast<float>(native ? nativeExtendedDitherSum(y, e, word)
                                   : emulatedExtendedDitherSum(y, e, word));
}

TEST(ExtendedDither, ScaleConstantIsTheLongDoubleLiteral) {
  if (!kNativeExtendedPrecision) GTEST_SKIP() << "long double has no 64-bit significand here";
  EXPECT_EQ(std::ldexp(static_cast<long double>(extended::kDitherScaleSignificand),
                       extended::kDitherScaleExponent),
            3.553e-44L);
}

// y = 0.75 + 3 * 2^-25 - 2^-53 lies one double below a double that is itself a midpoint
// between two floats: the extended sum reaches the midpoint between y and that double, rounds
// to it (ties to even), and from there to the even float above; the double sum stays at y.
TEST(ExtendedDither, WorkedRoundingCase) {
  const double y = 0.75 + 3.0 * std::ldexp(1.0, -25) - std::ldexp(1.0, -53);
  ASSERT_EQ(ditherExponent(y), 0);
  struct Case {
    std::uint32_t word;
    float kernel;
    float stereo;
  };
  const float up = static_cast<float>(0.75 + std::ldexp(1.0, -23));
  const float down = static_cast<float>(0.75 + std::ldexp(1.0, -24));
  for (const Case& c : {Case{2486104814u, up, down}, Case{1u, down, down},
                        Case{2147483647u, down, down}, Case{4294967295u, up, up}}) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(doublePathOutput(y, c.word), c.stereo);
    EXPECT_EQ(kernelOutput(y, c.word, false), c.kernel);
    if (kNativeExtendedPrecision) {
      EXPECT_EQ(kernelOutput(y, c.word, true), c.kernel);
    }
  }
}

// Whatever precision and rounding the host left in the x87 control word, the native path
// inside the scope gives the worked case's result, and the host gets its word back.
TEST(ExtendedDither, NativePathHoldsItsPrecisionAgainstTheHostsControlWord) {
  if (!kNativeExtendedPrecision || !ostrel_au_test::kHasX87) GTEST_SKIP() << "no x87 here";
  const double y = 0.75 + 3.0 * std::ldexp(1.0, -25) - std::ldexp(1.0, -53);
  const float up = static_cast<float>(0.75 + std::ldexp(1.0, -23));
  for (std::uint16_t word : {ostrel_au_test::kDoublePrecisionControlWord,
                             ostrel_au_test::kRoundUpControlWord}) {
    SCOPED_TRACE(word);
    const ostrel_au_test::HostControlWord host(word);
    {
      const ExtendedPrecisionScope scope;
      EXPECT_EQ(kernelOutput(y, 2486104814u, true), up);
    }
    EXPECT_EQ(ostrel_au_test::x87ControlWord(), word);
  }
}

TEST(ExtendedDither, FinalStepAdvancesTheWordOnce) {
  std::uint32_t word = 4294967255u;
  word = advanceNoise(word);
  const float out = storeWithExtendedDither(0.5, word);
  EXPECT_EQ(word, 10937717u);
  EXPECT_EQ(out, kernelOutput(0.5, 10937717u, false));
}

// Ties and bits shifted out of the window hardly ever occur with real dither words, so the
// emulation's rounding steps are checked on their own.
TEST(ExtendedDither, EmulatedRoundingBreaksTiesToEvenAndKeepsShiftedOutBits) {
  using namespace extended;
  struct Case {
    Wide z;
    std::uint64_t significand;
    int exponent;
  };
  constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
  for (const Case& c : {
           Case{{1, kTop}, kTop | (kTop >> 1), 1},            // 2^64 + 2^63: exact
           Case{{0, kTop | 3}, kTop | 3, 0},                   // 64 bits: exact
           Case{{1, 1}, kTop, 1},                               // 2^64 + 1: tie, even kept
           Case{{0x2, 0x1}, kTop, 2},                           // 2^65 + 1: below half
           Case{{0x2, 0x2}, kTop, 2},                           // tie, even kept: stays
           Case{{0x2, 0x6}, kTop | 2, 2},                       // tie, odd kept: up to even
           Case{{0x2, 0x3}, kTop | 1, 2},                       // above half
           Case{{0x3, 0xFFFFFFFFFFFFFFFFu}, kTop, 3},           // carries out of 64 bits
       }) {
    const Extended r = roundToExtended(false, c.z, 0);
    EXPECT_EQ(r.significand, c.significand) << c.z.hi << ":" << c.z.lo;
    EXPECT_EQ(r.exponent, c.exponent) << c.z.hi << ":" << c.z.lo;
  }
  // Bits shifted out fold into the lowest bit kept.
  EXPECT_EQ(shiftRightSticky({0, 0b1011}, 2).lo, 0b11u);
  EXPECT_EQ(shiftRightSticky({0, 0b1000}, 2).lo, 0b10u);
  EXPECT_EQ(shiftRightSticky({1, 0}, 65).lo, 1u);
  EXPECT_EQ(shiftRightSticky({1, 1}, 64).lo, 1u);
  EXPECT_EQ(shiftRightSticky({4, 0}, 65).lo, 2u);
  EXPECT_EQ(shiftRightSticky({0, 1}, 300).lo, 1u);
  // Rounding to double: a tie goes to the even significand.
  EXPECT_EQ(toDouble({false, kTop | 0x400, -63}), 1.0);
  EXPECT_EQ(toDouble({false, kTop | 0xC00, -63}), 1.0 + std::ldexp(1.0, -51));
  EXPECT_EQ(toDouble({true, kTop | 0x401, -63}), -(1.0 + std::ldexp(1.0, -52)));
}

// Samples that make the rounding hard: doubles a few units in the last place from a midpoint
// between two floats (where the dither decides), arbitrary doubles of any size and sign, and
// values whose float rounding is subnormal or zero (exponent 0 or very small).
double hardSample(std::mt19937_64& rng) {
  const std::uint64_t bits = rng();
  switch (bits & 3) {
    case 0:
    case 1: {
      // Random float bits with the exponent's top bit cleared half the time, so that small
      // magnitudes are as common as large ones.
      const auto high = static_cast<std::uint32_t>(bits >> 32);
      const auto f = std::bit_cast<float>((bits & 4) != 0 ? high & 0xBFFFFFFFu : high);
      if (!std::isfinite(f)) return 0.5;
      const double lo = f;
      const double hi = std::nextafter(f, INFINITY);
      const double midpoint = lo + (hi - lo) / 2;
      const int offset = static_cast<int>((bits >> 3) & 31) - 16;
      return midpoint + offset * (std::nextafter(midpoint, INFINITY) - midpoint);
    }
    case 2: {
      const double d = std::bit_cast<double>(bits ^ (rng() & 0x7FF0000000000000u));
      return std::isfinite(d) ? d : -d * 0.0;
    }
    default:
      return std::ldexp(static_cast<double>(static_cast<std::int64_t>(rng())),
                        -static_cast<int>((bits >> 2) & 255) - 150);
  }
}

TEST(ExtendedDither, EmulationMatchesNativeBitForBit) {
  if (!kNativeExtendedPrecision) GTEST_SKIP() << "no native 64-bit significand to compare with";
  std::mt19937_64 rng(0x5EED);
  constexpr int kPairs = 16'000'000;
  int differFromDoublePath = 0;
  for (int i = 0; i < kPairs; ++i) {
    const double y = hardSample(rng);
    const auto word = static_cast<std::uint32_t>(rng());
    const int e = ditherExponent(y);
    const double emulated = emulatedExtendedDitherSum(y, e, word);
    const double native = nativeExtendedDitherSum(y, e, word);
    if (std::bit_cast<std::uint64_t>(emulated) != std::bit_cast<std::uint64_t>(native)) {
      FAIL() << "y " << std::hexfloat << y << " word " << std::dec << word << ": emulated "
             << std::hexfloat << emulated << ", native " << native;
    }
    if (static_cast<float>(native) != doublePathOutput(y, word)) ++differFromDoublePath;
  }
  // The samples really reach the boundaries where the two precisions part.
  EXPECT_GT(differFromDoublePath, 1000);
}

// Samples at every distance up to twice the margin from a midpoint between two floats, with
// random words: the shortcut stores exactly what the full sum gives. The dither does move floats
// near the midpoints, never as far out as the margin.
TEST(ExtendedDither, ShortcutStoresWhatTheFullSumGives) {
  std::mt19937_64 rng(0x5EED2);
  std::int64_t moved = 0, farthestMoved = 0;
  test::forEachSampleNearAFloatMidpoint(rng, [&](double y, std::int64_t distance) {
    if (testing::Test::HasFatalFailure()) return;  // one report is enough
    const auto word = static_cast<std::uint32_t>(rng());
    const float full = static_cast<float>(extendedDitherSum(y, ditherExponent(y), word));
    ASSERT_EQ(std::bit_cast<std::uint32_t>(storeWithExtendedDither(y, word)),
              std::bit_cast<std::uint32_t>(full))
        << std::hexfloat << y << " word " << std::dec << word;
    if (full != static_cast<float>(y)) {
      ++moved;
      farthestMoved = std::max(farthestMoved, distance);
    }
  });
  EXPECT_GT(moved, 1000);
  EXPECT_LT(farthestMoved, 16);
}

}  // namespace
}  // namespace ostrel
