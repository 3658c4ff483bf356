// The smoothing stage's worked values, through the plain form and every loop that ships
// (tests/core/stage_forms.h), each instance alone from a fresh state unless a case says so.

#include "core/smoothing_stage.h"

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
// Bright 0.9 at 44100 Hz: the raw Bright length is not above 1, so Bright is off.
const BlockCoefficients kBrightOff = computeBlockCoefficients(44100.0, 0.618f, 0.9f, 0.0f, 1.0f);
// Bright 0.5 at 22050 Hz: raw length 1.5, a period of 1.
const BlockCoefficients kBrightPeriodOne =
    computeBlockCoefficients(22050.0, 0.618f, 0.5f, 0.382f, 1.0f);

std::vector<double> series(int frames, double (*at)(int)) {
  std::vector<double> x;
  for (int i = 0; i < frames; ++i) x.push_back(at(i));
  return x;
}

double constantOne(int) { return 1.0; }
double alternating(int i) { return i % 2 == 0 ? 1.0 : -1.0; }
double counting(int i) { return 1.0 + i; }

// Bassis 0: both Bassis instances are off.
const BlockCoefficients kBassisOff = computeBlockCoefficients(44100.0, 0.618f, 0.618f, 0.0f, 1.0f);

struct SmoothingCase {
  const char* name;
  Smoothing kind;
  const BlockCoefficients* c;
  double (*input)(int);
  int frames;
  std::vector<double> leading;  // the first outputs, exactly
  double settled;               // then this, within an ulp, from frame settledFrom on
  int settledFrom;
  std::vector<int> resets;  // the first frames after which the phase is 0, in order
  double startPhase = 0.0;
  SmoothingHistory start{};
  bool frozen = false;  // the instance is off: its state must stay as it started
};

void PrintTo(const SmoothingCase& c, std::ostream* os) { *os << c.name; }

std::vector<double> twice(std::vector<double> v) {
  for (double& x : v) x *= 2.0;
  return v;
}

std::vector<double> repeated(double value, int n) { return std::vector<double>(n, value); }

const std::vector<double> kFirstBrightOnOne{0.0,
                                            0.0,
                                            0.08606249706468752,
                                            0.34424999514375,
                                            0.6024374897803124,
                                            0.6884999902875};

const SmoothingCase kCases[] = {
    {"first Bright on constant 1", Smoothing::kFirstBright, &kDefaults, constantOne, 40,
     kFirstBrightOnOne, 0.6884999902875, 5, {1, 3, 5, 7}},
    // The second instance sums whole samples: exactly twice the first.
    {"second Bright on constant 1", Smoothing::kSecondBright, &kDefaults, constantOne, 40,
     twice(kFirstBrightOnOne), 1.376999980575, 5, {1, 3, 5}},
    // Every two-frame segment sums to exactly 0, so every point and every output is 0.
    {"second Bright on alternating 1 and -1", Smoothing::kSecondBright, &kDefaults, alternating,
     40, repeated(0.0, 40), 0.0, 0, {1, 3}},
    // The curve is still 0 until the first point, stored at frame 186, enters it at frame 187;
    // from 560 on all three points hold the same value.
    {"Bassis on constant 1", Smoothing::kBassis, &kDefaults, constantOne, 2000,
     repeated(1.0053475935291258, 187), 0.5031146493903432, 560, {186, 373, 560, 747}},
    {"Bright off passes its input and keeps its state", Smoothing::kFirstBright, &kBrightOff,
     counting, 20, series(20, counting), 20.0, 19, {}, 0.25, {1.0, 2.0, 3.0, 4.0}, true},
    {"Bassis off passes its input and keeps its state", Smoothing::kBassis, &kBassisOff,
     counting, 20, series(20, counting), 20.0, 19, {}, 0.25, {1.0, 2.0, 3.0, 4.0}, true},
};

std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }

// Same bits as the plain form in every output, on both lanes, and in the state at the end.
void expectSameAsPlain(const test::StageRun& plain, const test::StageRun& run, HistoryField field) {
  for (std::size_t i = 0; i < run.out.size(); ++i) {
    ASSERT_EQ(bitsOf(plain.out[i]), bitsOf(run.out[i])) << "frame " << i;
    if (run.right.empty()) continue;
    ASSERT_EQ(bitsOf(plain.right[i]), bitsOf(run.right[i])) << "right, frame " << i;
    ASSERT_EQ(-run.out[i], run.right[i]) << "right, frame " << i;
  }
  EXPECT_EQ(bitsOf(plain.phase), bitsOf(run.phase));
  EXPECT_EQ(plain.left.*field, run.left.*field);
}

class SmoothingStage : public testing::TestWithParam<SmoothingCase> {};

TEST_P(SmoothingStage, EveryFormGivesTheWorkedValues) {
  const SmoothingCase& k = GetParam();
  const std::vector<double> input = series(k.frames, k.input);
  const auto runs = test::smoothingForms(k.kind, *k.c, input, k.startPhase, k.start);
  const HistoryField field = test::historyFieldOf(k.kind);
  for (const test::StageRun& run : runs) {
    SCOPED_TRACE(run.form);
    ASSERT_EQ(input.size(), run.out.size());
    for (std::size_t i = 0; i < k.leading.size(); ++i)
      ASSERT_EQ(k.leading[i], run.out[i]) << "frame " << i;
    for (int i = k.settledFrom; i < k.frames; ++i)
      ASSERT_NEAR(k.settled, run.out[i], std::nextafter(k.settled, 1e300) - k.settled)
          << "frame " << i;  // within an ulp
    if (!run.phaseAfter.empty()) {
      const int last = k.resets.empty() ? k.frames : k.resets.back() + 1;
      std::size_t next = 0;
      for (int i = 0; i < last; ++i) {
        const bool listed = next < k.resets.size() && k.resets[next] == i;
        EXPECT_EQ(listed, run.phaseAfter[i] == 0.0) << "frame " << i;
        if (listed) ++next;
      }
    }
    if (k.frozen) {
      EXPECT_EQ(k.startPhase, run.phase);
      EXPECT_EQ(k.start, run.left.*field);
    }
    expectSameAsPlain(runs.front(), run, field);
  }
}

INSTANTIATE_TEST_SUITE_P(WorkedValues, SmoothingStage, testing::ValuesIn(kCases));

// A period of 1 resets every frame, so t is always 0 and the curve is oldest + middle: each
// output is the sum of the points stored two frames and one frame earlier, over brightNorm.
TEST(SmoothingStagePeriodOne, EachOutputIsTheTwoOlderPointsOverTheNorm) {
  const BlockCoefficients& c = kBrightPeriodOne;
  ASSERT_EQ(1, c.brightPeriod);
  ASSERT_EQ(0.500000005, c.brightNorm);
  const std::vector<double> input = series(70, counting);
  std::vector<double> points;  // the point each frame stores: the pre-scaled step-weighted input
  for (double x : input) points.push_back(c.brightPreScale * (x * c.brightStep));
  for (const test::StageRun& run : test::smoothingForms(Smoothing::kSecondBright, c, input)) {
    SCOPED_TRACE(run.form);
    for (std::size_t i = 0; i < input.size(); ++i) {
      const double oldest = i >= 2 ? points[i - 2] : 0.0, middle = i >= 1 ? points[i - 1] : 0.0;
      ASSERT_EQ((oldest + middle) / 0.500000005, run.out[i]) << "frame " << i;
      if (!run.phaseAfter.empty()) {
        ASSERT_EQ(0.0, run.phaseAfter[i]) << "frame " << i;
      }
    }
  }
}

// An irregular signal with state carried in, at several rates and settings, every form against
// the plain one: what the worked values leave out (carried phases, points that differ, frames
// whose t differ within a group).
TEST(SmoothingStageForms, IrregularSignalWithCarriedStateMatchesThePlainForm) {
  const BlockCoefficients settings[] = {
      kDefaults, kBrightPeriodOne, computeBlockCoefficients(96000.0, 0.3f, 0.2f, 0.9f, 1.0f),
      computeBlockCoefficients(48000.0, 0.5f, 0.0f, 1.0f, 1.0f)};
  std::vector<double> input;
  for (int i = 0; i < 3000; ++i) input.push_back(0.8 * std::sin(i * 0.37) + 0.3 * std::cos(i * 0.011));
  const SmoothingHistory carried{0.1, -0.2, 0.3, -0.4};
  for (const BlockCoefficients& c : settings)
    for (Smoothing kind : {Smoothing::kFirstBright, Smoothing::kSecondBright, Smoothing::kBassis}) {
      const auto runs = test::smoothingForms(kind, c, input, 0.3, carried);
      for (const test::StageRun& run : runs) {
        SCOPED_TRACE(run.form);
        expectSameAsPlain(runs.front(), run, test::historyFieldOf(kind));
      }
    }
}

}  // namespace
}  // namespace ostrel
