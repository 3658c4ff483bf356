#include "core/tail_length.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include "core/channel_processor.h"

namespace ostrel {
namespace {

// -120 dBFS: every output sample above it must lie within the declared tail.
constexpr double kAudible = 1e-6;

// The longest memory the parameters give: DownRez and Bassis at their longest period
// (999999 frames, reached by any value small enough) and Bright at 0, its longest segment.
const ParameterValues kLongestDecay{0.001f, 0.0f, 0.001f, 1.0f};
// Bassis alone at its longest period, with DownRez passing every frame: the ring that lasts the
// longest at a high level, since nothing holds the signal back before it.
const ParameterValues kLongestBassis{1.0f, 0.0f, 0.001f, 1.0f};

enum class Signal { kNoise, kConstant };

struct TailCase {
  const char* name;
  ParameterValues values;
  double rate;
  Signal signal;
};

void PrintTo(const TailCase& c, std::ostream* os) {
  *os << c.name << " at " << c.rate << " Hz, " << (c.signal == Signal::kNoise ? "noise" : "constant");
}

// A block of signal, long enough to span DownRez's period twice so that it is captured, then
// silence for the declared tail and a margin: the index of the last output sample above -120
// dBFS, or -1.
struct Ring {
  std::int64_t signalFrames;
  std::int64_t lastAudible;
};

Ring measureRing(const TailCase& tc, std::uint32_t tail) {
  const BlockCoefficients c = computeBlockCoefficients(tc.rate, tc.values);
  const std::int64_t signalFrames = std::max<std::int64_t>(4096, 2 * (c.downRezPeriod + 1));
  const std::int64_t total = signalFrames + tail + 65536;
  ChannelState state;
  state.noiseWord = 0x9E3779B9u;
  StagePhases phases;
  std::uint32_t x = 0x2545F491u;
  constexpr std::int64_t kBlock = 4096;
  std::vector<float> buffer(kBlock);
  std::int64_t lastAudible = -1;
  for (std::int64_t at = 0; at < total; at += kBlock) {
    const std::int64_t n = std::min(kBlock, total - at);
    for (std::int64_t i = 0; i < n; ++i) {
      float v = 0.0f;
      if (at + i < signalFrames) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = tc.signal == Signal::kNoise ? static_cast<float>(x / 4294967296.0 * 1.8 - 0.9) : 0.9f;
      }
      buffer[static_cast<std::size_t>(i)] = v;
    }
    processChannel(state, phases, c, buffer.data(), buffer.data(), static_cast<std::uint32_t>(n), 1);
    for (std::int64_t i = 0; i < n; ++i)
      if (std::fabs(buffer[static_cast<std::size_t>(i)]) > kAudible) lastAudible = at + i;
  }
  return {signalFrames, lastAudible};
}

class TailCovers : public ::testing::TestWithParam<TailCase> {};

// The declared tail covers the whole audible decay, and the decay is really there: what is
// measured is a ring, not a tail that covers nothing.
TEST_P(TailCovers, EverySampleAboveMinus120Dbfs) {
  const TailCase& tc = GetParam();
  const std::uint32_t tail = tailFrames(tc.values, tc.rate);
  const Ring ring = measureRing(tc, tail);
  EXPECT_GT(ring.lastAudible, ring.signalFrames) << "no decay to cover";
  EXPECT_LT(ring.lastAudible, ring.signalFrames + std::int64_t{tail})
      << "audible " << (ring.lastAudible - ring.signalFrames + 1) << " frames after the input, tail "
      << tail;
  EXPECT_EQ(tailSeconds(tc.values, tc.rate), tail / tc.rate);
}

std::vector<TailCase> tailCases() {
  std::vector<TailCase> cases;
  for (double rate : {44100.0, 96000.0, 192000.0}) {
    for (Signal s : {Signal::kNoise, Signal::kConstant}) {
      cases.push_back({"defaults", ParameterValues{}, rate, s});
      cases.push_back({"longest decay", kLongestDecay, rate, s});
      cases.push_back({"longest Bassis", kLongestBassis, rate, s});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(RatesAndSettings, TailCovers, ::testing::ValuesIn(tailCases()));

// The longest settings give the largest tail there is, and no setting exceeds the bound the
// header gives. (Far above these rates a DownRez this small is silent: its power underflows.)
TEST(TailLength, LongestSettingsGiveTheLargestTail) {
  constexpr std::uint32_t kBound = 18 * 999999 + 18;
  for (double rate : {8000.0, 44100.0, 96000.0, 192000.0}) {
    SCOPED_TRACE(rate);
    const std::uint32_t longest = tailFrames(kLongestDecay, rate);
    EXPECT_LE(longest, kBound);
    for (float a : {0.0f, 0.001f, 0.3f, 0.618f, 1.0f})
      for (float b : {0.0f, 0.5f, 0.9f, 1.0f})
        for (float d : {0.0f, 0.001f, 0.382f, 1.0f})
          EXPECT_LE(tailFrames(ParameterValues{a, b, d, 1.0f}, rate), longest) << a << " " << b << " " << d;
  }
}

// Where the output is silent whatever the input, there is no tail.
TEST(TailLength, SilencingSettingsHaveNone) {
  EXPECT_EQ(tailFrames(ParameterValues{0.0f, 0.618f, 0.382f, 1.0f}, 44100.0), 0u);
  EXPECT_EQ(tailFrames(ParameterValues{0.618f, 0.618f, 0.382f, 0.0f}, 44100.0), 0u);
  EXPECT_EQ(tailSeconds(ParameterValues{0.618f, 0.618f, 0.382f, -0.0f}, 44100.0), 0.0);
}

// Hostile rates and values, read as the processing reads them: a finite, non-negative tail that
// a host can turn back into frames at its rate without overflow.
TEST(TailLength, FiniteForHostileInput) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr float kInfF = std::numeric_limits<float>::infinity();
  constexpr float kNaNF = std::numeric_limits<float>::quiet_NaN();
  const double kTiny = std::numeric_limits<double>::denorm_min();
  for (double rate : {0.0, -44100.0, kInf, -kInf, kNaN, kTiny, 1e-300, 1.0, 1e300,
                      std::numeric_limits<double>::max()}) {
    for (const ParameterValues& v :
         {ParameterValues{}, kLongestDecay, ParameterValues{kNaNF, kNaNF, kNaNF, kNaNF},
          ParameterValues{kInfF, -kInfF, kInfF, kInfF}, ParameterValues{-0.5f, 2.0f, -3.0f, -9.0f},
          ParameterValues{1e-30f, -1e-30f, 1e-30f, 1e30f}}) {
      SCOPED_TRACE(testing::Message() << rate << " " << v.downRez << " " << v.bright << " "
                                      << v.bassis << " " << v.output);
      const double seconds = tailSeconds(v, rate);
      EXPECT_TRUE(std::isfinite(seconds));
      EXPECT_GE(seconds, 0.0);
      const double used = usableSampleRate(rate);
      EXPECT_LE(seconds * used, 18.0 * 1000000.0);
      // NaN, infinite and non-positive rates count as 44100 Hz, as for the coefficients.
      if (!(rate > 0.0) || rate == kInf) {
        EXPECT_EQ(tailFrames(v, rate), tailFrames(v, 44100.0));
      }
    }
  }
}

}  // namespace
}  // namespace ostrel
