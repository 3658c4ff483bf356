#include "core/downrez_stage.h"

#include <gtest/gtest.h>

#include "core/block_coefficients.h"

namespace ostrel {
namespace {

struct DownRez {
  double phase = 0.0;
  ChannelState left, right;
  BlockCoefficients c = computeBlockCoefficients(44100.0, ParameterValues{});

  Samples<2> run(double l, double r) {
    Samples<2> x{l, r};
    applyDownRez(x, phase, Channels<2>{&left, &right}, c.downRezStep, c.downRezNorm);
    return x;
  }
};

TEST(DownRezStage, RampsBetweenCapturesAtDefaults) {
  struct Row {
    bool capture;
    double phase, output;
  } rows[] = {
      {false, 0.2499999975, 0.0},       {false, 0.499999995, 0.0},
      {false, 0.7499999924999999, 0.0}, {true, 0.0, 0.0},
      {false, 0.2499999975, 0.9999999899999998}, {false, 0.499999995, 1.9999999799999997},
      {false, 0.7499999924999999, 2.9999999699999997}, {true, 0.0, 4.9999999875},
      {false, 0.2499999975, 5.999999977500001}, {false, 0.499999995, 6.9999999675},
      {false, 0.7499999924999999, 7.9999999575}, {true, 0.0, 9.999999975},
  };
  DownRez s;
  double input = 1.0;
  for (const Row& row : rows) {
    SCOPED_TRACE(input);
    const double heldBefore = s.left.heldCurrent;
    const Samples<2> out = s.run(input, -input);
    EXPECT_EQ(row.capture, s.left.heldCurrent != heldBefore);
    EXPECT_EQ(row.phase, s.phase);
    EXPECT_EQ(row.output, out[0]);
    EXPECT_EQ(-row.output, out[1]);  // same frames, same k: only the held values differ
    input += 1.0;
  }
}

TEST(DownRezStage, FullDownRezDelaysByOneFrame) {
  DownRez s;
  s.c = computeBlockCoefficients(44100.0, 1.0f, 0.618f, 0.382f, 1.0f);
  double previous = 0.0;
  for (double x : {0.5, -0.25, 0.75, 0.1, -1.0}) {
    EXPECT_EQ(previous / 0.500000005, s.run(x, x)[0]);
    previous = x;
  }
}

TEST(DownRezStage, ZeroDownRezIsSilentAndFrozen) {
  DownRez s;
  s.phase = 0.3;
  s.left.heldCurrent = 0.8;
  s.c = computeBlockCoefficients(44100.0, 0.0f, 0.618f, 0.382f, 1.0f);
  for (int i = 0; i < 10; ++i) {
    const Samples<2> out = s.run(0.9, -0.9);
    EXPECT_EQ(0.0, out[0]);
    EXPECT_EQ(0.0, out[1]);
  }
  EXPECT_EQ(0.3, s.phase);
  EXPECT_EQ(0.8, s.left.heldCurrent);
}

TEST(DownRezStage, CarriedPhaseCapturesAtOnce) {
  DownRez s;
  s.phase = 0.5;
  s.c = computeBlockCoefficients(44100.0, 1.0f, 0.618f, 0.382f, 1.0f);
  s.run(0.25, 0.5);
  EXPECT_EQ(0.0, s.phase);
  EXPECT_EQ(0.25, s.left.heldCurrent);
  EXPECT_EQ(0.5, s.right.heldCurrent);
}

}  // namespace
}  // namespace ostrel
