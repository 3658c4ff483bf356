/*
 * Feeds known signals through processStereo and compares the output, and in places the final
 * StereoState, with values worked out in the test or with a second run. The sample type picks the
 * path: double adds no dither, float does. The state that run takes by reference carries the
 * delay, the filter stages and the noise words into the next call. Runs to be compared start from
 * equal states with fixed words, so exact equality can be demanded.
 */
#include "core/stereo_processor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/noise.h"

namespace ostrel {
namespace {

constexpr std::uint32_t kWordL = 0x9E3779B9u;
constexpr std::uint32_t kWordR = 0x7F4A7C15u;

template <class Sample>
struct Stereo {
  std::vector<Sample> left, right;
  explicit Stereo(std::size_t n, Sample fill = 0) : left(n, fill), right(n, fill) {}
  std::array<Sample*, 2> ptrs() { return {left.data(), right.data()}; }
};

// A test signal with no sample near zero.
template <class Sample>
Stereo<Sample> tone(std::size_t n, double rightPhase = 0.7) {
  Stereo<Sample> s(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Left stays within 0.1 to 0.9 and right within -0.8 to -0.2. A sample near zero would be
    // replaced by noise, and the tests that expect the delayed input itself would fail.
    s.left[i] = static_cast<Sample>(0.5 + 0.4 * std::sin(0.013 * i));
    s.right[i] = static_cast<Sample>(-0.5 + 0.3 * std::sin(0.029 * i + rightPhase));
  }
  return s;
}

// Takes the input by value, so the caller can reuse its signal for another run; only `state`
// changes.
template <class Sample>
Stereo<Sample> run(StereoState& state, const BlockCoefficients& c, Stereo<Sample> in) {
  Stereo<Sample> out(in.left.size());
  const auto i = in.ptrs();
  const auto o = out.ptrs();
  processStereo(state, c, i.data(), o.data(), static_cast<std::int32_t>(in.left.size()));
  return out;
}

const BlockCoefficients kDefaults = computeBlockCoefficients(44100.0, ParameterValues{});
// Bright off, Bassis off, DownRez 1: the chain is a one-frame delay divided by 0.500000005.
const BlockCoefficients kDelayOnly = computeBlockCoefficients(48000.0, 1.0f, 1.0f, 0.0f, 1.0f);

TEST(StereoProcessor, EmptyAndNegativeFrameCountsDoNothing) {
  // The smallest value has no positive counterpart, so a count negated or made unsigned before the
  // check would show up here.
  for (std::int32_t frames : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
    StereoState state = makeStereoState(kWordL, kWordR);
    const StereoState before = state;
    float sentinel[2] = {42.0f, 42.0f};
    float* out[2] = {&sentinel[0], &sentinel[1]};
    processStereo(state, kDefaults, out, out, frames);
    EXPECT_EQ(before, state);
    EXPECT_EQ(42.0f, sentinel[0]);
  }
}

TEST(StereoProcessor, DelayOnlyChainOnTheDoublePath) {
  StereoState state = makeStereoState(kWordL, kWordR);
  const auto in = tone<double>(300);
  const auto out = run(state, kDelayOnly, in);
  // The delay starts empty and this path adds no dither, so frame 0 is exactly 0. Frame 1 then
  // gives the first input: 0.5 / 0.500000005, about 0.99999999.
  EXPECT_EQ(0.0, out.left[0]);
  EXPECT_EQ(0.0, out.right[0]);
  for (std::size_t i = 1; i < in.left.size(); ++i) {
    ASSERT_EQ(in.left[i - 1] / 0.500000005, out.left[i]) << i;
    ASSERT_EQ(in.right[i - 1] / 0.500000005, out.right[i]) << i;
  }
}

TEST(StereoProcessor, DelayOnlyChainOnTheSinglePathAddsTheDither) {
  StereoState state = makeStereoState(kWordL, kWordR);
  const auto in = tone<float>(300);
  const auto out = run(state, kDelayOnly, in);
  std::uint32_t wl = kWordL, wr = kWordR;
  double prevL = 0.0, prevR = 0.0;
  for (std::size_t i = 0; i < in.left.size(); ++i) {
    const double yl = prevL / 0.500000005, yr = prevR / 0.500000005;
    const int el = ditherExponent(yl), er = ditherExponent(yr);
    // The order matters: the exponents come from the values before dither, the left word steps
    // first, and the right word's step takes the new left word. With the old left word the right
    // channel would not match.
    wl = advanceNoise(wl);
    wr = advanceRightNoise(wr, wl);
    ASSERT_EQ(static_cast<float>(yl + ditherTerm(el, wl)), out.left[i]) << i;
    ASSERT_EQ(static_cast<float>(yr + ditherTerm(er, wr)), out.right[i]) << i;
    prevL = in.left[i];
    prevR = in.right[i];
  }
  EXPECT_EQ(wl, state.left.noiseWord);
  EXPECT_EQ(wr, state.right.noiseWord);
}

TEST(StereoProcessor, ZeroDownRezSilencesANewInstance) {
  const auto c = computeBlockCoefficients(44100.0, 0.0f, 0.618f, 0.382f, 1.0f);
  StereoState d = makeStereoState(kWordL, kWordR), f = d;
  const auto outD = run(d, c, tone<double>(2000));
  const auto outF = run(f, c, tone<float>(2000));
  for (std::size_t i = 0; i < outD.left.size(); ++i) {
    ASSERT_EQ(0.0, outD.left[i]);
    ASSERT_EQ(0.0, outD.right[i]);
    ASSERT_LE(std::fabs(outF.left[i]), 3.52e-16f);  // the dither alone
    ASSERT_LE(std::fabs(outF.right[i]), 3.52e-16f);
  }
}

TEST(StereoProcessor, OutputLevelScalesBeforeTheDither) {
  const auto half = computeBlockCoefficients(48000.0, 1.0f, 1.0f, 0.0f, 0.5f);
  StereoState a = makeStereoState(kWordL, kWordR), b = a;
  const auto in = tone<double>(100);
  const auto full = run(a, kDelayOnly, in);
  const auto halved = run(b, half, in);
  // Halving a double of this size is exact, so equality can be demanded, and the double path keeps
  // dither out of the comparison.
  for (std::size_t i = 0; i < in.left.size(); ++i) ASSERT_EQ(full.left[i] * 0.5, halved.left[i]);
}

TEST(StereoProcessor, SilenceIsReplacedByNoise) {
  StereoState state = makeStereoState(kWordL, kWordR);
  const auto out = run(state, kDelayOnly, Stereo<double>(3));
  // Frame 0 goes in as noise made from the word before its first step and leaves the delay at
  // frame 1: 2654435769 * 1.18e-17 is about 3.13e-8, which the division turns into about 6.26e-8.
  EXPECT_EQ(kWordL * 1.18e-17 / 0.500000005, out.left[1]);
  EXPECT_GT(out.right[2], 0.0);
}

TEST(StereoProcessor, IdenticalChannelsGiveIdenticalDoubleOutput) {
  StereoState state = makeStereoState(kWordL, kWordR);
  auto in = tone<double>(5000);
  // The noise words still differ between the channels. The outputs agree because no sample is near
  // zero and this path has no dither.
  in.right = in.left;
  const auto out = run(state, kDefaults, in);
  EXPECT_EQ(out.left, out.right);
}

TEST(StereoProcessor, InPlaceEqualsOutOfPlace) {
  StereoState a = makeStereoState(kWordL, kWordR), b = a;
  auto buffers = tone<float>(1000);
  const auto outOfPlace = run(a, kDefaults, buffers);
  const auto p = buffers.ptrs();
  // `buffers` still holds the input, as run worked on a copy. Here each sample must be read before
  // its slot is overwritten.
  processStereo(b, kDefaults, p.data(), p.data(), 1000);
  EXPECT_EQ(outOfPlace.left, buffers.left);
  EXPECT_EQ(outOfPlace.right, buffers.right);
}

// The words advance by one rule on both paths and the stages are shared, so a host that
// switches precision mid-stream continues exactly where the other path left off.
TEST(StereoProcessor, SwitchingPathsContinuesOneState) {
  const auto first = tone<float>(700, 0.1);
  Stereo<double> firstAsDouble(first.left.size());
  for (std::size_t i = 0; i < first.left.size(); ++i) {
    firstAsDouble.left[i] = first.left[i];
    firstAsDouble.right[i] = first.right[i];
  }
  const auto second = tone<float>(900, 2.0);
  StereoState viaDouble = makeStereoState(kWordL, kWordR), viaSingle = viaDouble;
  run(viaDouble, kDefaults, firstAsDouble);
  run(viaSingle, kDefaults, first);
  EXPECT_EQ(viaSingle, viaDouble);
  // Both second runs take the single path, so equal dithered output shows that the first runs left
  // the same words and stages behind. Each call advances its own state, so their order is free.
  EXPECT_EQ(run(viaSingle, kDefaults, second).left, run(viaDouble, kDefaults, second).left);
  EXPECT_EQ(viaSingle, viaDouble);
}

TEST(StereoProcessor, SeedsLeftThenRightFromRand) {
  std::srand(12345);
  // Declarators in one declaration are evaluated left to right, so l is the first draw; as two
  // function arguments the calls would have no fixed order.
  const std::uint32_t l = seedNoiseWord(), r = seedNoiseWord();
  std::srand(12345);
  const StereoState s = makeStereoState();
  EXPECT_EQ(l, s.left.noiseWord);
  EXPECT_EQ(r, s.right.noiseWord);
  EXPECT_EQ(StagePhases{}, s.phases);
  EXPECT_EQ(0.0, s.left.bright1.accumulator);
}

// A NaN or infinite sample from a host is read as silence: the output stays finite at once
// and afterwards, and is exactly what zeros in its place would have given.
TEST(StereoProcessor, NonFiniteInputIsReadAsSilence) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const auto lowBassis = computeBlockCoefficients(44100.0, 0.3f, 0.2f, 0.05f, 1.0f);
  for (const BlockCoefficients& c : {kDefaults, lowBassis}) {
    auto bad = tone<double>(20000);
    auto zeros = bad;
    for (std::size_t i = 5000; i < 5100; ++i) {
      // Frame 5000 gets -inf, 5001 NaN, 5002 +inf, and so on. The 14900 good frames after the gap
      // would reveal a bad value lingering in the state.
      bad.left[i] = (i % 3 == 0) ? std::nan("") : (i % 3 == 1 ? inf : -inf);
      bad.right[i] = std::nan("");
      zeros.left[i] = zeros.right[i] = 0.0;
    }
    StereoState a = makeStereoState(kWordL, kWordR), b = a;
    const auto outBad = run(a, c, bad);
    const auto outZeros = run(b, c, zeros);
    EXPECT_EQ(outZeros.left, outBad.left);
    EXPECT_EQ(outZeros.right, outBad.right);
    for (double v : outBad.left) ASSERT_TRUE(std::isfinite(v));

    Stereo<float> badF(bad.left.size());
    for (std::size_t i = 0; i < bad.left.size(); ++i) {
      badF.left[i] = static_cast<float>(bad.left[i]);
      badF.right[i] = static_cast<float>(bad.right[i]);
    }
    StereoState f = makeStereoState(kWordL, kWordR);
    // Binding the loop to a member of the returned temporary keeps the whole Stereo alive until
    // the loop ends.
    for (float v : run(f, c, badF).right) ASSERT_TRUE(std::isfinite(v));
  }
}

// Whatever parameters and rate a host sends, finite input gives finite output.
TEST(StereoProcessor, HostileSettingsGiveFiniteOutput) {
  constexpr float finf = std::numeric_limits<float>::infinity();
  const float values[] = {std::nanf(""), finf, -finf, -3.4e38f, -1.0f, 0.0f, 1.0f, 2.0f, 3.4e38f};
  const double rates[] = {std::nan(""), -1.0, 0.0, 1.0, 1000.0, 1e9};
  const auto in = tone<float>(64);
  for (double rate : rates)
    for (float v : values)
      for (int which = 0; which < kNumParameters; ++which) {
        // A fresh set for each case, so a single parameter is hostile while the others keep their
        // defaults.
        ParameterValues p;
        float* slot[] = {&p.downRez, &p.bright, &p.bassis, &p.output};
        *slot[which] = v;
        StereoState s = makeStereoState(kWordL, kWordR);
        const auto c = computeBlockCoefficients(rate, p);
        for (int block = 0; block < 4; ++block)
          for (float x : run(s, c, in).left)
            ASSERT_TRUE(std::isfinite(x)) << rate << " " << which << " " << v;
      }
}

}  // namespace
}  // namespace ostrel
