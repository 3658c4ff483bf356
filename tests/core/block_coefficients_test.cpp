/*
 * Pins what computeBlockCoefficients gets from a sample rate and four parameters. The rate becomes
 * overallScale, a parameter and that scale give a raw step or a length, truncation turns this into
 * a whole period, and step and norm follow from the period, not from the raw value. Some tests
 * compare with worked constants, one recomputes the formulas beside the code, and others feed it
 * out-of-range input and check bounds. The tests share no state, so their order does not matter.
 */
#include "core/block_coefficients.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace ostrel {
namespace {

// Exact equality, NaN-safe: the worked values below are the shortest decimal forms of the
// doubles the computation must give.
void expectSameDouble(double expected, double actual, const char* what) {
  // Compares bit patterns because == would accept 0.0 for -0.0 and reject a NaN against itself.
  // The streamed values are rounded for print, so doubles one step apart can look alike there
  // while their bits differ.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(expected), std::bit_cast<std::uint64_t>(actual))
      << what << ": expected " << expected << ", got " << actual;
}

struct DefaultsAtRate {
  double rate;
  double overallScale;
  std::int32_t downRezPeriod;
  double downRezStep, downRezNorm;
  std::int32_t brightPeriod;
  double brightStep, brightNorm, brightPreScale;
  std::int32_t bassisPeriod;
  double bassisStep, bassisNorm, bassisPreScale;
};

TEST(BlockCoefficients, DefaultParametersAtCommonRates) {
  const DefaultsAtRate cases[] = {
      {44100.0, 1.0, 4, 0.2499999975, 0.800000002, 2, 0.499999995, 0.66666667, 0.45900000041,
       187, 0.005347593529411765, 0.9946808511170213, 0.49956149733058824},
      {48000.0, 1.08843537414966, 4, 0.2499999975, 0.800000002, 2, 0.499999995, 0.66666667,
       0.45900000041, 204, 0.004901960735294118, 0.9951219512682927, 0.49959803921970586},
      {96000.0, 2.17687074829932, 7, 0.14285714142857142, 0.87500000125, 5, 0.19999999799999998,
       0.8333333350000001, 0.483600000164, 408, 0.002450980367647059, 0.9975550122493888,
       0.49979901960985296},
  };
  for (const auto& e : cases) {
    SCOPED_TRACE(e.rate);
    const BlockCoefficients c = computeBlockCoefficients(e.rate, ParameterValues{});
    // The scales in the table carry 15 significant digits, too few to fix a double's bits, hence a
    // tolerance here and exact comparison for the steps and norms.
    EXPECT_NEAR(e.overallScale, c.overallScale, 1e-14);
    EXPECT_EQ(e.downRezPeriod, c.downRezPeriod);
    expectSameDouble(e.downRezStep, c.downRezStep, "downRezStep");
    expectSameDouble(e.downRezNorm, c.downRezNorm, "downRezNorm");
    EXPECT_EQ(e.brightPeriod, c.brightPeriod);
    expectSameDouble(e.brightStep, c.brightStep, "brightStep");
    expectSameDouble(e.brightNorm, c.brightNorm, "brightNorm");
    expectSameDouble(e.brightPreScale, c.brightPreScale, "brightPreScale");
    EXPECT_EQ(e.bassisPeriod, c.bassisPeriod);
    expectSameDouble(e.bassisStep, c.bassisStep, "bassisStep");
    expectSameDouble(e.bassisNorm, c.bassisNorm, "bassisNorm");
    expectSameDouble(e.bassisPreScale, c.bassisPreScale, "bassisPreScale");
    expectSameDouble(1.0, c.outputGain, "outputGain");
  }
}

TEST(BlockCoefficients, ScaleIsTheRateTimesTheReciprocal) {
  // Multiplied by the double nearest 1/44100, not divided by 44100: the two differ here.
  EXPECT_EQ(computeBlockCoefficients(48000.0, ParameterValues{}).overallScale,
            48000.0 * 2.2675736961451248e-05);
  // The rounded product must be exactly 1.0, so that at 44100 Hz the DownRez exponent, scale + 2,
  // is exactly 3.
  EXPECT_EQ(computeBlockCoefficients(44100.0, ParameterValues{}).overallScale, 1.0);
}

// At 44100 Hz the raw step is DownRez cubed. Zero gives the longest period with a step of 0.0, and
// one gives period 1.
TEST(BlockCoefficients, DownRezExtremes) {
  const ParameterValues defaults;
  struct Case {
    float downRez;
    std::int32_t period;
    double step, norm;
  } cases[] = {
      {0.0f, 999999, 0.0, 1.0},
      {1.0f, 1, 0.99999999, 0.500000005},
      // 1/0.0010000000447 = 999.99995...: truncated, not rounded.
      {0.1f, 999, 0.001001000990990991, 0.99900000001},
  };
  for (const auto& e : cases) {
    SCOPED_TRACE(e.downRez);
    const auto c = computeBlockCoefficients(44100.0, e.downRez, defaults.bright, defaults.bassis,
                                            defaults.output);
    EXPECT_EQ(e.period, c.downRezPeriod);
    expectSameDouble(e.step, c.downRezStep, "downRezStep");
    expectSameDouble(e.norm, c.downRezNorm, "downRezNorm");
  }
}

// A raw step that is tiny but not zero still gives a moving stage: the step is 0.99999999 /
// 999999, recomputed from the capped period. Only the period matches the zero case, where the step
// is 0.0 and the norm 1.0.
TEST(BlockCoefficients, TinyRawStepGivesTheLongestPeriod) {
  // DownRez 0.01 cubed is about 1e-6 from below; Bassis 0.04 gives 6.4e-7: both above 0 but
  // not above 1e-6.
  const auto c = computeBlockCoefficients(44100.0, 0.0099f, 0.618f, 0.04f, 1.0f);
  for (auto [period, step, norm] : {std::tuple{c.downRezPeriod, c.downRezStep, c.downRezNorm},
                                    std::tuple{c.bassisPeriod, c.bassisStep, c.bassisNorm}}) {
    EXPECT_EQ(999999, period);
    expectSameDouble(1.00000099000099e-06, step, "step");
    expectSameDouble(0.99999900000001, norm, "norm");
  }
}

TEST(BlockCoefficients, BrightAndBassisExtremes) {
  // Bright works the other way round from DownRez: its length is (1 - bright^2) * 4 * scale, so 0
  // gives the longest one, 4 at this rate.
  const auto bright0 = computeBlockCoefficients(44100.0, 0.618f, 0.0f, 0.382f, 1.0f);
  EXPECT_EQ(4, bright0.brightPeriod);
  expectSameDouble(0.2499999975, bright0.brightStep, "brightStep");
  expectSameDouble(0.800000002, bright0.brightNorm, "brightNorm");

  // A length of 1 or less switches the stage off: 0.9 gives (1 - 0.81) * 4 = 0.76. Off is marked
  // by a step of 1.1, above what a running stage can have, and the norm follows as 1 - 1.1 *
  // 999999 / 1000000 = -0.0999989.
  for (float off : {0.9f, 1.0f}) {
    const auto c = computeBlockCoefficients(44100.0, 0.618f, off, 0.382f, 1.0f);
    EXPECT_EQ(999999, c.brightPeriod);
    expectSameDouble(1.1, c.brightStep, "brightStep off");
    EXPECT_NEAR(-0.0999989, c.brightNorm, 1e-12);
  }

  const auto bassis0 = computeBlockCoefficients(44100.0, 0.618f, 0.618f, 0.0f, 1.0f);
  EXPECT_EQ(999999, bassis0.bassisPeriod);
  expectSameDouble(0.0, bassis0.bassisStep, "bassisStep");
  expectSameDouble(1.0, bassis0.bassisNorm, "bassisNorm");

  // The raw step is bassis^4 * 0.25 / scale, here 0.25, hence period 4.
  const auto bassis1 = computeBlockCoefficients(44100.0, 0.618f, 0.618f, 1.0f, 1.0f);
  EXPECT_EQ(4, bassis1.bassisPeriod);
  expectSameDouble(0.2499999975, bassis1.bassisStep, "bassisStep");
  expectSameDouble(0.800000002, bassis1.bassisNorm, "bassisNorm");

  expectSameDouble(0.5, computeBlockCoefficients(44100.0, 0.618f, 0.618f, 0.382f, 0.5f).outputGain,
                   "outputGain");
}

bool periodInRange(std::int32_t p) { return p >= 1 && p <= kMaxPeriod; }

// Covers the ten floating-point fields; the periods are integers and have their own range check.
bool allFinite(const BlockCoefficients& c) {
  for (double v : {c.overallScale, c.downRezStep, c.downRezNorm, c.brightStep, c.brightNorm,
                   c.brightPreScale, c.bassisStep, c.bassisNorm, c.bassisPreScale, c.outputGain})
    if (!std::isfinite(v)) return false;
  return true;
}

// Whatever a host sends, the record stays finite, every period is within 1..999999, every
// step lies where the stages expect it and the level stage never amplifies.
TEST(BlockCoefficients, HostileInputsKeepTheRecordUsable) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr float finf = std::numeric_limits<float>::infinity();
  // 11024 and 11025 straddle the rate where scale is 0.25 and a Bassis of 1 gives a raw step of
  // exactly 1.
  const double rates[] = {std::nan(""), inf, -inf, -44100.0, -1.0, 0.0, 1e-300, 1.0, 100.0,
                          8000.0, 11024.0, 11025.0, 44100.0, 192000.0, 1e7, 1e12,
                          std::numeric_limits<double>::max()};
  const float values[] = {std::nanf(""), finf, -finf, -3.4e38f, -2.0f, -1.0f, -0.5f, -0.0f,
                          1e-45f, 0.0f, 1e-3f, 0.5f, 1.0f, 1.0001f, 2.0f, 1e30f, 3.4e38f};
  // One parameter at a time takes the odd value while the others keep their defaults, so a failure
  // points to a single input.
  for (double rate : rates)
    for (float v : values)
      for (int which = 0; which < kNumParameters; ++which) {
        ParameterValues p;
        // The order of the slots gives the parameter number in the trace, and the array must have
        // an entry for every index below kNumParameters.
        float* slot[] = {&p.downRez, &p.bright, &p.bassis, &p.output};
        *slot[which] = v;
        const auto c = computeBlockCoefficients(rate, p);
        SCOPED_TRACE(testing::Message() << "rate " << rate << " parameter " << which << " = " << v);
        // ASSERT rather than EXPECT ends the test at the first bad combination instead of
        // reporting over a thousand.
        ASSERT_TRUE(allFinite(c));
        ASSERT_TRUE(periodInRange(c.downRezPeriod));
        ASSERT_TRUE(periodInRange(c.brightPeriod));
        ASSERT_TRUE(periodInRange(c.bassisPeriod));
        ASSERT_GE(c.downRezStep, 0.0);
        ASSERT_LT(c.downRezStep, 1.0);
        // The two allowed forms are the exact off marker 1.1 and a running step strictly between 0
        // and 1. Unlike the other two steps, this one may not be 0.
        ASSERT_TRUE(c.brightStep == 1.1 || (c.brightStep > 0.0 && c.brightStep < 1.0));
        ASSERT_GE(c.bassisStep, 0.0);
        ASSERT_LT(c.bassisStep, 1.0);
        ASSERT_GE(c.outputGain, -1.0);
      }
}

// Compares whole records, so no coefficient may keep a trace of the rejected rate.
TEST(BlockCoefficients, UnusableSampleRateReadsAsTheDefaultRate) {
  const auto reference = computeBlockCoefficients(44100.0, ParameterValues{});
  for (double rate : {std::nan(""), std::numeric_limits<double>::infinity(), 0.0, -48000.0})
    EXPECT_EQ(reference, computeBlockCoefficients(rate, ParameterValues{})) << rate;
}

TEST(BlockCoefficients, LowRatesStayBoundedAtHighBassis) {
  // Below 11025 Hz a Bassis of 1 asks for a raw step above 1: the period stops at 1.
  const auto c = computeBlockCoefficients(8000.0, 0.618f, 0.618f, 1.0f, 1.0f);
  // Scale is about 0.181, so the raw step is 0.25 / 0.181, about 1.38, and its reciprocal 0.73
  // would truncate to a period of 0.
  EXPECT_EQ(1, c.bassisPeriod);
  expectSameDouble(0.99999999, c.bassisStep, "bassisStep");
  expectSameDouble(0.500000005, c.bassisNorm, "bassisNorm");
}

// From 11025 Hz up, with parameters in 0..1, every period follows the plain formula.
TEST(BlockCoefficients, NormalRangeFollowsThePlainFormula) {
  for (double rate : {11025.0, 22050.0, 44100.0, 88200.0, 192000.0}) {
    // All four parameters get the same value. For 0.5 at 44100 Hz the raw DownRez step is 0.125
    // and the period 8, the Bright length is 3, and the raw Bassis step is 1/64, which gives
    // period 64.
    for (int i = 0; i <= 1000; ++i) {
      const float v = static_cast<float>(i) / 1000.0f;
      const auto c = computeBlockCoefficients(rate, v, v, v, v);
      const double scale = rate * 2.2675736961451248e-05;
      const double raw = std::pow(static_cast<double>(v), scale + 2.0);
      // The guard comes before the division, so a raw step of 0 never reaches 1.0 / raw and the
      // quotient stays below a million, well within int32.
      const std::int32_t period = raw > 1e-6 ? static_cast<std::int32_t>(1.0 / raw) : 999999;
      ASSERT_EQ(period, c.downRezPeriod) << rate << " " << v;
      const double length = (1.0 - std::pow(static_cast<double>(v), 2.0)) * 4.0 * scale;
      ASSERT_EQ(length > 1.0 ? static_cast<std::int32_t>(length) : 999999, c.brightPeriod);
      const double bassisRaw = std::pow(static_cast<double>(v), 4.0) * 0.25 / scale;
      ASSERT_EQ(bassisRaw > 1e-6 ? static_cast<std::int32_t>(1.0 / bassisRaw) : 999999,
                c.bassisPeriod);
      // The step is tested against 0, not 1e-6: at 44100 Hz a Bassis of 0.001 has a raw step of
      // 2.5e-13, which takes the longest period but keeps a nonzero step.
      expectSameDouble(bassisRaw > 0.0 ? 0.99999999 / c.bassisPeriod : 0.0, c.bassisStep,
                       "bassisStep");
    }
  }
}

}  // namespace
}  // namespace ostrel
