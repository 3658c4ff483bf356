/*
 * Checks the ramp between the two sides of a bypass switch: a step is derived from the sample
 * rate, advance moves the mix by it once a frame, and blend weighs two samples by that mix. Rates
 * and samples that are not usable numbers get fixed substitutes.
 */
#include "common/bypass_fade.h"

#include <gtest/gtest.h>

#include <limits>

namespace ostrel {
namespace {

TEST(BypassFade, RampsAcrossTenMillisecondsAndEndsExactlyAtEitherEnd) {
  // Ten milliseconds at 400 Hz are 4 frames, so the step is 1/4, which a double holds exactly.
  const double step = BypassFade::stepFor(400.0);
  EXPECT_EQ(step, 0.25);
  BypassFade fade;
  fade.settle(true);
  double mix = 1.0;
  int frames = 0;
  while (mix > 0.0) {
    mix = fade.advance(false, step);
    ++frames;
  }
  EXPECT_EQ(frames, 4);
  EXPECT_TRUE(fade.settledAt(false));
  EXPECT_EQ(BypassFade::blend(0.25f, -0.5f, 1.0), 0.25f);
  EXPECT_EQ(BypassFade::blend(0.25, -0.5, 0.0), -0.5);
  EXPECT_EQ(BypassFade::blend(1.0f, 0.0f, 0.5), 0.5f);
}

TEST(BypassFade, UnusableRatesAndSamplesHaveDefinedAnswers) {
  EXPECT_EQ(BypassFade::stepFor(0.0), BypassFade::stepFor(44100.0));
  EXPECT_EQ(BypassFade::stepFor(std::numeric_limits<double>::quiet_NaN()),
            BypassFade::stepFor(44100.0));
  // Ten milliseconds at 1 Hz are 0.01 frame; the bare quotient would be a step of 100.
  EXPECT_EQ(BypassFade::stepFor(1.0), 1.0);  // a ramp never takes less than one frame
  EXPECT_EQ(BypassFade::usableInput(std::numeric_limits<float>::infinity()), 0.0f);
  EXPECT_EQ(BypassFade::usableInput(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

}  // namespace
}  // namespace ostrel
