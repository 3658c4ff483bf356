// The coefficients from hostile sample rates and parameter values: no conversion from floating
// point to an integer may see a value outside the integer's range (the sanitizer build checks
// every one of them), and the records, periods included, are the same bits on every target.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/block_coefficients.h"
#include "core/portable_pow.h"

namespace ostrel {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMaxDouble = std::numeric_limits<double>::max();

std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }

// Powers whose exact value every correct pow gives. -1 to a huge even power is where the
// logarithm is 0 and the exponent too large to split: that once came out as 0 through a NaN.
TEST(HostilePower, ExactResultsForExtremeOperands) {
  struct Case {
    double base, exponent, expected;
  };
  const Case cases[] = {
      {-1.0, 4.0824490067166386e303, 1.0},  // 1.79769e308 Hz scaled, plus 2
      {-1.0, kMaxDouble, 1.0},
      {-1.0, -kMaxDouble, 1.0},
      {-1.0, 0x1p53, 1.0},
      {-1.0, 0x1p53 + 2.0, 1.0},
      {-1.0, 0x1p52 + 1.0, -1.0},  // the largest odd integers still have a sign
      {-1.0, 3.0, -1.0},
      {-1.0, kInf, 1.0},
      {-1.0, -kInf, 1.0},
      {1.0, kMaxDouble, 1.0},
      {1.0, std::nan(""), 1.0},
      {0.5, kMaxDouble, 0.0},
      {-0.5, kMaxDouble, 0.0},
      {2.0, -kMaxDouble, 0.0},
      {2.0, kMaxDouble, kInf},
      {-2.0, kMaxDouble, kInf},
      {std::nextafter(1.0, 2.0), kMaxDouble, kInf},
      {std::nextafter(1.0, 0.0), kMaxDouble, 0.0},
      {kMaxDouble, 1.0, kMaxDouble},
      {std::numeric_limits<double>::denorm_min(), 1.0, std::numeric_limits<double>::denorm_min()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bitsOf(c.expected), bitsOf(portablePow(c.base, c.exponent)))
        << "pow(" << c.base << ", " << c.exponent << ") gave " << portablePow(c.base, c.exponent);
}

// FNV-1a over the bits of every field.
class RecordHash {
 public:
  void add(const BlockCoefficients& c) {
    for (double v : {c.overallScale, c.downRezStep, c.downRezNorm, c.brightStep, c.brightNorm,
                     c.brightPreScale, c.bassisStep, c.bassisNorm, c.bassisPreScale, c.outputGain})
      addBits(bitsOf(v), 8);
    for (std::int32_t p : {c.downRezPeriod, c.brightPeriod, c.bassisPeriod})
      addBits(static_cast<std::uint32_t>(p), 4);
  }
  std::uint64_t value() const { return hash_; }

 private:
  void addBits(std::uint64_t bits, int bytes) {
    for (int i = 0; i < bytes; ++i, bits >>= 8) {
      hash_ ^= bits & 0xFFu;
      hash_ *= 0x100000001B3u;
    }
  }
  std::uint64_t hash_ = 0xCBF29CE484222325u;
};

// Every hostile rate with every hostile value in each parameter and in all four at once. The
// golden hash was taken on x86-64 Linux; the Windows builds must give it too, and a target whose
// conversions of out-of-range values differ (arm64 gives 0 where x86 gives the lowest integer)
// would not, were one of those conversions still reached.
TEST(HostileCoefficients, SameRecordsOnEveryTarget) {
  constexpr float finf = std::numeric_limits<float>::infinity();
  const double rates[] = {std::nan(""), kInf, -kInf, -44100.0, -1.0, 0.0,
                          1e-300, std::numeric_limits<double>::denorm_min(), 1.0, 100.0,
                          8000.0, 11024.0, 11025.0, 44100.0, 192000.0, 1e7, 1e12, 1e300,
                          kMaxDouble};
  const float values[] = {std::nanf(""), finf, -finf, -3.4e38f, -2.0f, -1.0f, -0.5f, -0.0f,
                          1e-45f, 0.0f, 1e-3f, 0.0448f, 0.5f, 1.0f, 1.0001f, 2.0f, 1e30f,
                          3.4e38f};
  RecordHash hash;
  int records = 0;
  for (double rate : rates)
    for (float v : values)
      for (int which = 0; which <= kNumParameters; ++which) {
        ParameterValues p;
        float* slot[] = {&p.downRez, &p.bright, &p.bassis, &p.output};
        for (int k = 0; k < kNumParameters; ++k)
          if (k == which || which == kNumParameters) *slot[k] = v;
        hash.add(computeBlockCoefficients(rate, p));
        ++records;
      }
  EXPECT_EQ(19 * 18 * 5, records);
  EXPECT_EQ(0x0395D5E7BAD473B1u, hash.value()) << std::hex << hash.value();
}

// DownRez -1 at the largest rate raises -1 to a huge even power: 1, so the period is 1.
TEST(HostileCoefficients, NegativeDownRezAtTheLargestRate) {
  const BlockCoefficients c = computeBlockCoefficients(kMaxDouble, -1.0f, 0.5f, 0.5f, 1.0f);
  EXPECT_EQ(1, c.downRezPeriod);
  EXPECT_EQ(bitsOf(0.99999999), bitsOf(c.downRezStep));
}

}  // namespace
}  // namespace ostrel
