// Double input beyond the float range, as an upstream filter on its way to infinity sends it: read
// at the float range's limit, so the double path survives what the single-precision path does.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "core/block_coefficients.h"
#include "core/stereo_processor.h"

namespace ostrel {
namespace {

constexpr double kFloatMax = std::numeric_limits<float>::max();
constexpr double kDoubleMax = std::numeric_limits<double>::max();
constexpr std::uint32_t kWordL = 0x12345678u, kWordR = 0x9ABCDEF0u;

struct Stereo {
  std::vector<double> left, right;
  explicit Stereo(std::size_t frames) : left(frames), right(frames) {}
};

// Runs `input` through a fresh processor in blocks of `block` frames.
Stereo run(const BlockCoefficients& c, const Stereo& input, std::size_t block) {
  StereoState state = makeStereoState(kWordL, kWordR);
  Stereo out(input.left.size());
  for (std::size_t start = 0; start < input.left.size(); start += block) {
    const auto n = static_cast<std::int32_t>(std::min(block, input.left.size() - start));
    const double* in[2] = {input.left.data() + start, input.right.data() + start};
    double* o[2] = {out.left.data() + start, out.right.data() + start};
    processStereo(state, c, in, o, n);
  }
  return out;
}

std::size_t firstNonFinite(const Stereo& s) {
  for (std::size_t i = 0; i < s.left.size(); ++i)
    if (!std::isfinite(s.left[i]) || !std::isfinite(s.right[i])) return i;
  return s.left.size();
}

// One 961-frame block of +-1.5e308 in random signs, then a quiet tone. At Bassis 0.0448 a Bassis
// segment lasts about 22 s: read as they came, the values overflowed at the first reset and left
// NaN and infinities in every sample until the fourth, at second 90. Read at the float limit,
// every sample is finite, and the output is exactly that of +-FLT_MAX in their place.
TEST(HugeDoubleInput, DoesNotPoisonTheStateLater) {
  ParameterValues p;
  p.bassis = 0.0448f;
  const BlockCoefficients c = computeBlockCoefficients(44100.0, p);
  ASSERT_GT(c.bassisPeriod, 22 * 44100);

  const std::size_t frames = 95 * 44100;
  Stereo huge(frames), limit(frames);
  std::mt19937 signs(961);
  for (std::size_t i = 0; i < frames; ++i) {
    for (auto [h, l] : {std::pair{&huge.left, &limit.left}, std::pair{&huge.right, &limit.right}}) {
      if (i < 961) {
        const double sign = (signs() & 1u) != 0 ? 1.0 : -1.0;
        (*h)[i] = sign * 1.5e308;
        (*l)[i] = sign * kFloatMax;
      } else {
        (*h)[i] = (*l)[i] = 0.25 * std::sin(0.01 * static_cast<double>(i));
      }
    }
  }
  const Stereo out = run(c, huge, 961);
  EXPECT_EQ(frames, firstNonFinite(out)) << "first non-finite frame";
  const Stereo expected = run(c, limit, 961);
  EXPECT_TRUE(out.left == expected.left && out.right == expected.right);
}

// Each value is read as its partner: beyond the float range at the limit, NaN and infinities as
// silence (the guard's rule). The largest float and the double just below it stay themselves.
TEST(HugeDoubleInput, ReadAtTheFloatLimitAndNoFurther) {
  struct Case {
    double given, readAs;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {1.5e308, kFloatMax},
      {-1.5e308, -kFloatMax},
      {kDoubleMax, kFloatMax},
      {-kDoubleMax, -kFloatMax},
      {std::nextafter(kFloatMax, inf), kFloatMax},
      {std::nextafter(-kFloatMax, -inf), -kFloatMax},
      {inf, 0.0},
      {-inf, 0.0},
      {std::nan(""), 0.0},
  };
  const BlockCoefficients c = computeBlockCoefficients(44100.0, 1.0f, 1.0f, 0.0f, 1.0f);
  const auto outputFor = [&](double x) {
    Stereo in(8);
    for (std::size_t i = 0; i < 8; ++i) in.left[i] = in.right[i] = i == 2 ? x : 0.5;
    return run(c, in, 8);
  };
  for (const Case& k : cases) {
    const Stereo got = outputFor(k.given), want = outputFor(k.readAs);
    EXPECT_TRUE(got.left == want.left && got.right == want.right) << k.given;
  }
  // In range, nothing moves: these two differ by one unit in the last place and so does the output.
  const Stereo top = outputFor(kFloatMax), below = outputFor(std::nextafter(kFloatMax, 0.0));
  EXPECT_NE(top.left, below.left);
  EXPECT_EQ(kFloatMax / 0.500000005, top.left[3]);
}

}  // namespace
}  // namespace ostrel
