// The DownRez stage's worked values, through the plain form and every loop that ships
// (tests/core/stage_forms.h).

#include "core/downrez_stage.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "core/block_coefficients.h"
#include "tests/core/stage_forms.h"

namespace ostrel {
namespace {

const BlockCoefficients kDefaults = computeBlockCoefficients(44100.0, ParameterValues{});
const BlockCoefficients kFullDownRez = computeBlockCoefficients(44100.0, 1.0f, 0.618f, 0.382f, 1.0f);
const BlockCoefficients kZeroDownRez = computeBlockCoefficients(44100.0, 0.0f, 0.618f, 0.382f, 1.0f);

std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }

struct DownRezCase {
  const char* name;
  const BlockCoefficients* c;
  std::vector<double> input;
  std::vector<double> output;      // exactly, frame by frame
  std::vector<double> phaseAfter;  // for the forms that run frame by frame; empty: not checked
  double startPhase = 0.0;
  double heldPrevious = 0.0, heldCurrent = 0.0;
  double endPhase = 0.0, endPrevious = 0.0, endCurrent = 0.0;
};

void PrintTo(const DownRezCase& c, std::ostream* os) { *os << c.name; }

std::vector<double> counting(int frames) {
  std::vector<double> x;
  for (int i = 0; i < frames; ++i) x.push_back(1.0 + i);
  return x;
}

const DownRezCase kCases[] = {
    // Period 4: captures on frames 3, 7 and 11, ramping from the capture before the last.
    {"defaults at 44100 Hz on 1, 2, 3, ...",
     &kDefaults,
     counting(12),
     {0.0, 0.0, 0.0, 0.0, 0.9999999899999998, 1.9999999799999997, 2.9999999699999997,
      4.9999999875, 5.999999977500001, 6.9999999675, 7.9999999575, 9.999999975},
     {0.2499999975, 0.499999995, 0.7499999924999999, 0.0, 0.2499999975, 0.499999995,
      0.7499999924999999, 0.0, 0.2499999975, 0.499999995, 0.7499999924999999, 0.0},
     0.0, 0.0, 0.0,
     0.0, 8.0, 12.0},
    // Period 1: a capture every frame, so the output is the previous frame's input over the
    // normaliser 0.500000005.
    {"DownRez 1 delays by one frame",
     &kFullDownRez,
     {0.5, -0.25, 0.75, 0.1, -1.0},
     {0.0, 0.5 / 0.500000005, -0.25 / 0.500000005, 0.75 / 0.500000005, 0.1 / 0.500000005},
     {0.0, 0.0, 0.0, 0.0, 0.0},
     0.0, 0.0, 0.0,
     0.0, 0.1, -1.0},
    // Silence, with the phase and the held values standing still.
    {"DownRez 0 is silent and keeps its state",
     &kZeroDownRez,
     {0.9, -0.9, 0.9, 0.3, 0.2, 0.1, 0.9, 0.9, 0.9, 0.9},
     std::vector<double>(10, 0.0),
     std::vector<double>(10, 0.3),
     0.3, 0.4, 0.8,
     0.3, 0.4, 0.8},
    // A carried phase of 0.5 plus a step of 0.99999999 passes the threshold at once.
    {"a carried phase captures on the first frame",
     &kFullDownRez,
     {0.25, 0.5},
     {0.7 / 0.500000005, 0.25 / 0.500000005},
     {0.0, 0.0},
     0.5, 0.1, 0.7,
     0.0, 0.25, 0.5},
    // The capture threshold, 0.9999999, to the last bit, at the defaults (step 0.2499999975,
    // normaliser 0.800000002): a phase that reaches it exactly does not capture, ramping on
    // from 0.5 towards 1 at k = 0.800000002 * 0.9999999 and capturing one frame later...
    {"a phase at the capture threshold does not capture",
     &kDefaults,
     {2.0, 3.0},
     {1.1249999484375, 1.249999996875},
     {0.9999999, 0.0},
     0.7499999025, 0.5, 1.0,
     0.0, 1.0, 3.0},
    // ... and one a double above it captures at once.
    {"a phase one double past the capture threshold captures",
     &kDefaults,
     {2.0, 3.0},
     {1.249999996875, 1.4999999943750002},
     {0.0, 0.2499999975},
     0.7499999025000001, 0.5, 1.0,
     0.2499999975, 1.0, 2.0},
};

class DownRezStage : public testing::TestWithParam<DownRezCase> {};

TEST_P(DownRezStage, EveryFormGivesTheWorkedValues) {
  const DownRezCase& k = GetParam();
  const auto runs =
      test::downRezForms(*k.c, k.input, k.startPhase, k.heldPrevious, k.heldCurrent);
  for (const test::StageRun& run : runs) {
    SCOPED_TRACE(run.form);
    ASSERT_EQ(k.output.size(), run.out.size());
    for (std::size_t i = 0; i < k.output.size(); ++i) {
      EXPECT_EQ(k.output[i], run.out[i]) << "frame " << i;
      // Same frames, same k: left and right differ only through their held values.
      if (!run.right.empty()) {
        EXPECT_EQ(-k.output[i], run.right[i]) << "frame " << i;
      }
      if (!run.phaseAfter.empty()) {
        EXPECT_EQ(k.phaseAfter[i], run.phaseAfter[i]) << "frame " << i;
      }
    }
    EXPECT_EQ(k.endPhase, run.phase);
    EXPECT_EQ(k.endPrevious, run.left.heldPrevious);
    EXPECT_EQ(k.endCurrent, run.left.heldCurrent);
  }
}

INSTANTIATE_TEST_SUITE_P(WorkedValues, DownRezStage, testing::ValuesIn(kCases));

// An irregular signal with state carried in, at several periods, every form against the plain
// one, on both lanes.
TEST(DownRezStageForms, IrregularSignalWithCarriedStateMatchesThePlainForm) {
  const BlockCoefficients settings[] = {
      kDefaults, kFullDownRez, kZeroDownRez,
      computeBlockCoefficients(96000.0, 0.3f, 0.618f, 0.382f, 1.0f),
      computeBlockCoefficients(48000.0, 0.05f, 0.618f, 0.382f, 1.0f)};
  std::vector<double> input;
  for (int i = 0; i < 3000; ++i) input.push_back(0.8 * std::sin(i * 0.37) + 0.3 * std::cos(i * 0.011));
  for (const BlockCoefficients& c : settings) {
    SCOPED_TRACE(c.downRezPeriod);
    const auto runs = test::downRezForms(c, input, 0.6, -0.2, 0.35);
    const test::StageRun& plain = runs.front();
    for (const test::StageRun& run : runs) {
      SCOPED_TRACE(run.form);
      for (std::size_t i = 0; i < input.size(); ++i) {
        ASSERT_EQ(bitsOf(plain.out[i]), bitsOf(run.out[i])) << "frame " << i;
        if (!run.right.empty()) {
          ASSERT_EQ(bitsOf(plain.right[i]), bitsOf(run.right[i])) << "right, frame " << i;
        }
      }
      EXPECT_EQ(bitsOf(plain.phase), bitsOf(run.phase));
      EXPECT_EQ(bitsOf(plain.left.heldPrevious), bitsOf(run.left.heldPrevious));
      EXPECT_EQ(bitsOf(plain.left.heldCurrent), bitsOf(run.left.heldCurrent));
    }
  }
}

}  // namespace
}  // namespace ostrel
