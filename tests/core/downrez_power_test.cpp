// The DownRez raw step's power gives the same bits on every target, and the periods derived
// from it are glibc's. On Linux the results are compared with glibc's pow directly; every
// target compares them with golden hashes taken from the Linux build.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "tests/core/bit_hash.h"
#include "core/block_coefficients.h"
#include "core/portable_pow.h"

namespace ostrel {
namespace {


#if defined(__GLIBC__)
constexpr bool kHostPowIsGlibc = true;
#else
constexpr bool kHostPowIsGlibc = false;
#endif

// Taken from the Linux build; equal hashes on Windows mean equal bits.
constexpr std::uint64_t kSweepHash = 0x9af35acb4c279ccfu;

constexpr double kReciprocal44100 = 2.2675736961451248e-05;
constexpr double kRates[] = {11025.0, 22050.0, 44100.0,  48000.0,
                             88200.0, 96000.0, 176400.0, 192000.0};

double exponentAt(double rate) { return rate * kReciprocal44100 + 2.0; }

// The period from a raw step, by the plain formula (parameters in 0..1, rates from 11025 Hz).
std::int32_t plainPeriod(double raw) {
  return raw > 1e-6 ? static_cast<std::int32_t>(1.0 / raw) : 999999;
}

std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }

TEST(PortablePow, SpecialValuesAreCs) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double tiny = std::numeric_limits<double>::denorm_min();
  struct Case {
    double x, y, expected;
  };
  for (const Case& c :
       {Case{0.0, 3.2, 0.0}, Case{-0.0, 3.0, -0.0}, Case{-0.0, 3.5, 0.0}, Case{0.0, -2.0, inf},
        Case{1.0, nan, 1.0}, Case{nan, 0.0, 1.0}, Case{0.7, 0.0, 1.0}, Case{-0.5, 3.0, -0.125},
        Case{-0.5, 4.0, 0.0625}, Case{-0.5, 3.1, nan}, Case{inf, 2.5, inf}, Case{-inf, 3.0, -inf},
        Case{0.5, inf, 0.0}, Case{2.0, inf, inf}, Case{0.5, -inf, inf}, Case{nan, 2.0, nan},
        Case{0.5, nan, nan},
        // exact powers, and the edges of the range
        Case{0.5, 3.0, 0.125}, Case{0.75, 3.0, 0.421875}, Case{0.25, 2.5, 0.03125},
        Case{0.5, 1074.0, tiny}, Case{0.5, 1075.0, 0.0},  // 2^-1075: a tie, to even
        Case{0.5, 1022.0, 0x1p-1022}, Case{2.0, 1023.0, 0x1p1023}, Case{2.0, 1024.0, inf},
        Case{0.5, 4e300, 0.0}, Case{1.5, 4e300, inf}, Case{3.0, 2.0, 9.0}}) {
    const double got = portablePow(c.x, c.y);
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(got)) << c.x << " ^ " << c.y;
    else
      EXPECT_EQ(bitsOf(c.expected), bitsOf(got)) << c.x << " ^ " << c.y << " gave " << got;
  }
}

// Results near the bottom of the range round once, in the subnormals too.
TEST(PortablePow, SubnormalResultsAgreeWithGlibc) {
  if (!kHostPowIsGlibc) GTEST_SKIP() << "needs glibc's pow as the reference";
  std::uint32_t x = 12345u;
  for (int i = 0; i < 20000; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const double base = 0.01 + (x % 1000000u) * 1e-6;
    const double exponent = -1074.5 * std::log(2.0) / std::log(base) * (0.97 + (i % 61) * 0.001);
    ASSERT_EQ(bitsOf(std::pow(base, exponent)), bitsOf(portablePow(base, exponent)))
        << base << " ^ " << exponent;
  }
}

// Where 1 / raw is a whole number the period sits on its boundary: one ulp of error in the
// power, either way, moves it. A survey of every float DownRez in 0.001..1 at the rates
// below (downrez_power_survey) found no raw step within 4 ulps of a boundary other than
// these exact powers of two, where the period is 2^(k y).
struct Boundary {
  double rate;
  int k;  // DownRez = 2^-k
  std::int32_t period;
};

constexpr Boundary kBoundaries[] = {
    {11025.0, 0, 1},       {11025.0, 4, 512},    {11025.0, 8, 262144}, {22050.0, 0, 1},
    {22050.0, 2, 32},      {22050.0, 4, 1024},   {22050.0, 6, 32768},  {44100.0, 0, 1},
    {44100.0, 1, 8},       {44100.0, 2, 64},     {44100.0, 3, 512},    {44100.0, 4, 4096},
    {44100.0, 5, 32768},   {44100.0, 6, 262144}, {48000.0, 0, 1},      {88200.0, 0, 1},
    {88200.0, 1, 16},      {88200.0, 2, 256},    {88200.0, 3, 4096},   {88200.0, 4, 65536},
    {96000.0, 0, 1},       {176400.0, 0, 1},     {176400.0, 1, 64},    {176400.0, 2, 4096},
    {176400.0, 3, 262144}, {192000.0, 0, 1},
};

// On the boundary and one float either side: exactly n, then n - 1 just above (a larger
// raw step), and n just below.
TEST(DownRezPeriod, ExactBoundariesAndTheirNeighbours) {
  for (const Boundary& b : kBoundaries) {
    const float a = std::ldexp(1.0f, -b.k);
    const float above = std::nextafter(a, 2.0f);
    const float below = std::nextafter(a, 0.0f);
    struct Probe {
      float value;
      std::int32_t period;
    };
    for (const Probe& p :
         {Probe{a, b.period}, Probe{above, b.period - 1}, Probe{below, b.period}}) {
      if (p.value > 1.0f) continue;
      const auto c = computeBlockCoefficients(b.rate, p.value, 0.5f, 0.5f, 1.0f);
      EXPECT_EQ(p.period, c.downRezPeriod) << "rate " << b.rate << " DownRez " << p.value;
      if (kHostPowIsGlibc) {
        EXPECT_EQ(plainPeriod(std::pow(static_cast<double>(p.value), exponentAt(b.rate))),
                  c.downRezPeriod)
            << "glibc, rate " << b.rate << " DownRez " << p.value;
      }
    }
  }
}

TEST(DownRezPeriod, LargeSweepMatchesGlibcAndIsTheSameOnEveryTarget) {
  test::BitHash hash;
  std::int64_t rawDifferences = 0;
  std::int64_t hostPeriodDifferences = 0;
  std::int64_t total = 0;
  std::uint32_t x = 0x9E3779B9u;
  for (double rate : kRates) {
    const double y = exponentAt(rate);
    for (int i = 0; i < 125000; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      const float a = std::bit_cast<float>(x % 0x3F800001u);  // every float in 0..1 alike
      const double raw = portablePow(static_cast<double>(a), y);
      const double hostRaw = std::pow(static_cast<double>(a), y);
      const std::int32_t period =
          computeBlockCoefficients(rate, a, 0.5f, 0.5f, 1.0f).downRezPeriod;
      hash.add(raw);
      hash.add(period);
      ++total;
      if (!kHostPowIsGlibc) {
        if (plainPeriod(hostRaw) != period) ++hostPeriodDifferences;
        if (hostRaw != raw) ++rawDifferences;
        continue;
      }
      const double glibc = hostRaw;
      ASSERT_EQ(plainPeriod(glibc), period) << "rate " << rate << " DownRez " << a;
      if (raw != glibc) {
        // glibc's pow is within 0.52 ulp, so it may round the other way when the exact
        // power lies very near half-way: never more than one step.
        ASSERT_EQ(1u, bitsOf(raw) > bitsOf(glibc) ? bitsOf(raw) - bitsOf(glibc)
                                                  : bitsOf(glibc) - bitsOf(raw));
        ++rawDifferences;
      }
    }
  }
  if (kHostPowIsGlibc) {
    std::printf("%lld of %lld raw steps differ from glibc's pow by one ulp; no period does\n",
                static_cast<long long>(rawDifferences), static_cast<long long>(total));
    EXPECT_LT(rawDifferences * 200, total);  // under half a percent
  } else {
    std::printf(
        "%lld of %lld raw steps differ from this platform's pow; it would move %lld periods\n",
        static_cast<long long>(rawDifferences), static_cast<long long>(total),
        static_cast<long long>(hostPeriodDifferences));
  }
  EXPECT_EQ(kSweepHash, hash.value()) << std::hex << "hash 0x" << hash.value();
}

}  // namespace
}  // namespace ostrel
