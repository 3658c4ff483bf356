#include "core/smoothing_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/block_coefficients.h"

namespace ostrel {
namespace {

const BlockCoefficients kDefaults = computeBlockCoefficients(44100.0, ParameterValues{});

// One smoothing instance alone on one channel, from a fresh state.
struct Instance {
  double phase = 0.0;
  SmoothingHistory history;
  const BlockCoefficients& c = kDefaults;

  double bright(double x, double weight) {
    Samples<1> s{x};
    applyBright(s, phase, Histories<1>{&history}, c.brightStep, c.brightNorm, c.brightPreScale,
                weight);
    return s[0];
  }
  double bassis(double x) {
    Samples<1> s{x};
    applyBassis(s, phase, Histories<1>{&history}, c.bassisStep, c.bassisNorm, c.bassisPreScale);
    return s[0];
  }
};

TEST(SmoothingStage, FirstBrightOnConstantInput) {
  const double expected[] = {0.0, 0.0, 0.08606249706468752, 0.34424999514375, 0.6024374897803124,
                             0.6884999902875, 0.6884999902875, 0.6884999902875};
  Instance first, second;
  for (double e : expected) {
    EXPECT_EQ(e, first.bright(1.0, 0.5));
    // The second instance sums whole samples: exactly twice the first.
    EXPECT_EQ(2.0 * e, second.bright(1.0, 1.0));
  }
}

TEST(SmoothingStage, BrightResetsOnEveryPeriodthFrame) {
  Instance s;
  for (int frame = 0; frame < 12; ++frame) {
    s.bright(1.0, 0.5);
    EXPECT_EQ(frame % 2 == 1, s.phase == 0.0) << frame;
  }
}

TEST(SmoothingStage, AlternatingInputCancelsInEverySegment) {
  Instance s;
  for (int frame = 0; frame < 40; ++frame)
    ASSERT_EQ(0.0, s.bright(frame % 2 == 0 ? 1.0 : -1.0, 1.0)) << frame;
  EXPECT_EQ(0.0, s.history.newest);
}

TEST(SmoothingStage, BassisOnConstantInput) {
  Instance s;
  for (int frame = 0; frame < 187; ++frame)
    ASSERT_EQ(1.0053475935291258, s.bassis(1.0)) << frame;  // the curve is still 0
  EXPECT_EQ(0.0, s.phase);  // the first point was stored at frame 186
  std::vector<int> resets;
  double last = 0.0;
  for (int frame = 187; frame < 2000; ++frame) {
    last = s.bassis(1.0);
    if (s.phase == 0.0) resets.push_back(frame);
    if (frame >= 560) {
      ASSERT_NEAR(0.5031146493903432, last, 2e-16) << frame;  // within an ulp
    }
  }
  ASSERT_GE(resets.size(), 2u);
  EXPECT_EQ(373, resets[0]);
  EXPECT_EQ(560, resets[1]);
}

TEST(SmoothingStage, OffInstancesPassInputAndFreezeState) {
  const auto brightOff = computeBlockCoefficients(44100.0, 0.618f, 0.9f, 0.0f, 1.0f);
  Instance s{.phase = 0.25, .history = {1.0, 2.0, 3.0, 4.0}, .c = brightOff};
  EXPECT_EQ(0.7, s.bright(0.7, 1.0));
  EXPECT_EQ(-0.3, s.bassis(-0.3));
  EXPECT_EQ(0.25, s.phase);
  EXPECT_EQ(1.0, s.history.accumulator);
  EXPECT_EQ(4.0, s.history.oldest);
}

TEST(SmoothingStage, PeriodOfOneResetsEveryFrame) {
  // Bright 0.5 at 44100 Hz: raw length 3; at 22050 Hz it is 1.5, a period of 1.
  const auto c = computeBlockCoefficients(22050.0, 0.618f, 0.5f, 0.382f, 1.0f);
  ASSERT_EQ(1, c.brightPeriod);
  Instance s{.phase = 0.0, .history = {}, .c = c};
  for (int frame = 0; frame < 10; ++frame) {
    const double before_middle = s.history.newest;  // becomes middle at this frame's reset
    const double before_oldest = s.history.middle;
    const double out = s.bright(1.0 + frame, 1.0);
    EXPECT_EQ(0.0, s.phase);
    EXPECT_EQ((before_oldest + before_middle) / 0.500000005, out) << frame;
  }
}

TEST(SmoothingStage, StereoChannelsShareThePhase) {
  // Two channels through one call equal each channel through its own instance.
  Instance left, right;
  double phase = 0.0;
  SmoothingHistory hl, hr;
  for (int frame = 0; frame < 500; ++frame) {
    const double xl = std::sin(frame * 0.1), xr = std::cos(frame * 0.37);
    Samples<2> x{xl, xr};
    applyBassis(x, phase, Histories<2>{&hl, &hr}, kDefaults.bassisStep, kDefaults.bassisNorm,
                kDefaults.bassisPreScale);
    ASSERT_EQ(left.bassis(xl), x[0]);
    ASSERT_EQ(right.bassis(xr), x[1]);
  }
  EXPECT_EQ(left.phase, phase);
}

}  // namespace
}  // namespace ostrel
