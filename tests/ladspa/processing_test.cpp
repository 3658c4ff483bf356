// Rendering through the descriptor as a host does, against the core's single-precision stereo
// path (the VST 2 plug-in's processReplacing) seeded from the same rand draws: the plug-in must
// give the same bits.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <tuple>

#include "core/block_coefficients.h"
#include "core/stereo_processor.h"
#include "ladspa/plugin_identity.h"
#include "ladspa_host.h"
#include "tests/test_signal.h"

namespace ladspahost {
namespace {

using ostrel::ParameterValues;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::uint32_t kSeed = 4242u;

const ParameterValues kDefaults{};
const ParameterValues kBusy{0.35f, 0.2f, 0.7f, 0.5f};
const ParameterValues kOff{1.0f, 1.0f, 0.0f, 1.0f};
const ParameterValues kCoarse{0.05f, 0.9f, 0.1f, 0.8f};

Stereo signal(std::uint32_t seed, std::size_t frames) {
  Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
  testsignal::fill(s, seed, 300);
  return s;
}

Stereo sentinels(std::size_t frames) {
  return {std::vector<float>(frames, 7.0f), std::vector<float>(frames, 7.0f)};
}

// The core as the plug-in should drive it: one state, coefficients once per call.
struct CoreModel {
  ostrel::StereoState state = ostrel::makeStereoState();
  double rate;

  void process(const ParameterValues& v, const Stereo& in, Stereo& out, std::size_t at,
               std::uint32_t frames) {
    const float* i[] = {&in[0][at], &in[1][at]};
    float* o[] = {&out[0][at], &out[1][at]};
    ostrel::processStereo(state, ostrel::computeBlockCoefficients(rate, v), i, o,
                          static_cast<std::int32_t>(frames));
  }
};

std::size_t countMismatches(const Stereo& expected, const Stereo& actual) {
  std::size_t mismatches = 0;
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t i = 0; i < expected[c].size(); ++i)
      if (std::bit_cast<std::uint32_t>(expected[c][i]) != std::bit_cast<std::uint32_t>(actual[c][i]) &&
          ++mismatches <= 3)
        ADD_FAILURE() << "channel " << c << " frame " << i << ": expected " << expected[c][i]
                      << ", got " << actual[c][i];
  return mismatches;
}

// Renders `input` through a new instance and through the core, block by block, with the
// control values that `valuesAt(start frame)` gives set before each call.
template <class ValuesAt>
void renderBoth(unsigned long rate, double coreRate, std::uint32_t block, Placement placement,
                const Stereo& input, ValuesAt valuesAt, Stereo& plugin, Stereo& core) {
  std::srand(kSeed);
  Instance fx(rate, block, placement);
  ASSERT_TRUE(fx.valid());
  std::srand(kSeed);
  CoreModel model{ostrel::makeStereoState(), coreRate};
  const std::size_t frames = input[0].size();
  plugin = sentinels(frames);
  core = sentinels(frames);
  for (std::size_t at = 0; at < frames; at += block) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(block, frames - at));
    const ParameterValues v = valuesAt(at);
    fx.set(v);
    fx.run(input, plugin, at, n);
    model.process(v, input, core, at, n);
  }
}

using RenderCase = std::tuple<unsigned long, std::uint32_t, Placement>;
class BitIdentity : public testing::TestWithParam<RenderCase> {};

// Four parameter sets in turn, each switched at the first call that starts past its quarter,
// so every block size also shows that a change lands on the next call.
TEST_P(BitIdentity, RendersEqualTheCoreBitForBit) {
  const auto [rate, block, placement] = GetParam();
  constexpr std::size_t kFrames = 12288;
  const Stereo input = signal(17u, kFrames);
  const std::array<ParameterValues, 4> sets{kDefaults, kBusy, kOff, kCoarse};
  Stereo plugin, core;
  renderBoth(rate, static_cast<double>(rate), block, placement, input,
             [&](std::size_t at) { return sets[std::min<std::size_t>(3, at / (kFrames / 4))]; },
             plugin, core);
  if (HasFatalFailure()) return;
  EXPECT_EQ(0u, countMismatches(core, plugin));
}

std::string caseName(const testing::TestParamInfo<RenderCase>& info) {
  const auto [rate, block, placement] = info.param;
  return std::to_string(rate) + "Hz_Block" + std::to_string(block) +
         (placement == Placement::kSeparate ? "_Separate" : "_InPlace");
}

INSTANTIATE_TEST_SUITE_P(
    Renders, BitIdentity,
    testing::Combine(testing::Values(44100ul, 48000ul, 96000ul), testing::Values(1u, 37u, 4096u),
                     testing::Values(Placement::kSeparate, Placement::kInPlace)),
    caseName);

// Hostile control values, input and sample rates: the output stays finite and is still the
// core's, bit for bit (the core's rules for such values are the plug-in's).
struct HostileCase {
  const char* name;
  unsigned long rate;
  ParameterValues values;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class Hostile : public testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, StaysFiniteAndEqualsTheCore) {
  const HostileCase& c = GetParam();
  constexpr std::size_t kFrames = 3000;
  Stereo input = signal(5u, kFrames);
  testsignal::poisonWithNonFinite(input);
  Stereo plugin, core;
  renderBoth(c.rate, static_cast<double>(c.rate), 64, Placement::kSeparate, input,
             [&](std::size_t) { return c.values; }, plugin, core);
  if (HasFatalFailure()) return;
  for (const auto& channel : plugin)
    for (float v : channel) ASSERT_TRUE(std::isfinite(v)) << v;
  EXPECT_EQ(0u, countMismatches(core, plugin));
}

INSTANTIATE_TEST_SUITE_P(
    Values, Hostile,
    testing::Values(HostileCase{"NaNControls", 44100, {kNaN, kNaN, kNaN, kNaN}},
                    HostileCase{"InfiniteControls", 48000, {kInf, -kInf, kInf, -kInf}},
                    HostileCase{"OutOfRange", 96000, {1.5f, -0.25f, 2.0f, -3.0f}},
                    HostileCase{"Huge", 44100, {1e30f, -1e30f, 1e30f, 1e30f}},
                    HostileCase{"ZeroRate", 0, kBusy},
                    HostileCase{"OneHertz", 1, kBusy},
                    HostileCase{"LargestRate", std::numeric_limits<unsigned long>::max(), kBusy}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// A host that activates an instance again (sox does between files, Audacity between renders)
// hears what a fresh instance with those noise words would give.
TEST(Lifecycle, ActivatingAgainRendersAsAFreshInstance) {
  constexpr std::size_t kFrames = 4000;
  const Stereo input = signal(9u, kFrames);
  std::srand(kSeed);
  Instance fx(48000, 500, Placement::kSeparate);
  ASSERT_TRUE(fx.valid());
  fx.set(kBusy);
  Stereo first = sentinels(kFrames), second = sentinels(kFrames);
  for (std::size_t at = 0; at < kFrames; at += 500) fx.run(input, first, at, 500);
  fx.activate();
  for (std::size_t at = 0; at < kFrames; at += 500) fx.run(input, second, at, 500);
  EXPECT_EQ(0u, countMismatches(first, second));
}

// A call with no frames, or with an audio port not connected, is skipped: nothing is written
// and the state does not move, so the next full call gives what it would have anyway. A port
// index the plug-in does not have is ignored.
TEST(Lifecycle, ACallItCannotServeChangesNothing) {
  constexpr std::size_t kFrames = 256;
  const Stereo input = signal(3u, kFrames);
  Stereo expected, unused;
  renderBoth(44100, 44100.0, kFrames, Placement::kSeparate, input,
             [](std::size_t) { return kBusy; }, unused, expected);
  if (HasFatalFailure()) return;

  std::srand(kSeed);
  Instance fx(44100, kFrames, Placement::kSeparate);
  ASSERT_TRUE(fx.valid());
  fx.set(kBusy);
  float stray = 0.25f;
  fx.connect(ostrel::ladspa::kNumPorts, &stray);
  fx.connect(~0ul, &stray);
  Stereo out = sentinels(kFrames);
  fx.run(input, out, 0, 0);
  for (unsigned long port : {ostrel::ladspa::kInLeft, ostrel::ladspa::kOutRight}) {
    fx.connect(port, nullptr);
    fx.run(input, out, 0, static_cast<std::uint32_t>(kFrames));
    for (float v : fx.output(0)) ASSERT_EQ(v, 7.0f) << "port " << port;
    fx.connectAll();
  }
  EXPECT_EQ(stray, 0.25f);
  fx.run(input, out, 0, static_cast<std::uint32_t>(kFrames));
  EXPECT_EQ(0u, countMismatches(expected, out));
}

}  // namespace
}  // namespace ladspahost
