// Rendering through lilv as a host does, against the core's single-precision stereo path
// seeded from the same rand draws: the plug-in must give the same bits.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <tuple>

#include "render_fixture.h"

namespace lv2host {
namespace {

using ostrel::ParameterValues;

const ParameterValues kDefaults{};
const ParameterValues kBusy{0.35f, 0.2f, 0.7f, 0.5f};
const ParameterValues kOff{1.0f, 1.0f, 0.0f, 1.0f};
const ParameterValues kCoarse{0.05f, 0.9f, 0.1f, 0.8f};

constexpr std::uint32_t kSeed = 4242u;

// Renders `input` through a new instance and through the core, block by block, with the
// control values that `valuesAt(start frame)` gives set before each call.
template <class ValuesAt>
void renderBoth(double rate, std::uint32_t block, Placement placement, const Stereo& input,
                ValuesAt valuesAt, Stereo& plugin, Stereo& core) {
  std::srand(kSeed);
  Host host(rate, block, placement);
  ASSERT_TRUE(host.valid());
  std::srand(kSeed);
  CoreModel model{ostrel::makeStereoState(), rate};
  const std::size_t frames = input[0].size();
  plugin = silence(frames);
  core = silence(frames);
  for (std::size_t at = 0; at < frames; at += block) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(block, frames - at));
    const ParameterValues v = valuesAt(at);
    host.set(v);
    host.run(input, plugin, at, n);
    model.process(v, &input[0][at], &input[1][at], &core[0][at], &core[1][at], n);
  }
}

using RenderCase = std::tuple<double, std::uint32_t, Placement>;

class BitIdentity : public testing::TestWithParam<RenderCase> {};

// Four parameter sets in turn, each switched at the first call that starts past its quarter,
// so every block size also shows that a change lands on the next call.
TEST_P(BitIdentity, RendersEqualTheCoreBitForBit) {
  const auto [rate, block, placement] = GetParam();
  constexpr std::size_t kFrames = 12288;
  const Stereo input = signal(17u, kFrames);
  const std::array<ParameterValues, 4> sets{kDefaults, kBusy, kOff, kCoarse};
  Stereo plugin, core;
  renderBoth(rate, block, placement, input,
             [&](std::size_t at) { return sets[std::min<std::size_t>(3, at / (kFrames / 4))]; },
             plugin, core);
  if (HasFatalFailure()) return;
  EXPECT_EQ(0u, countMismatches(core, plugin));
}

std::string caseName(const testing::TestParamInfo<RenderCase>& info) {
  const auto [rate, block, placement] = info.param;
  return std::to_string(static_cast<int>(rate)) + "Hz_Block" + std::to_string(block) + "_" +
         nameOf(placement);
}

INSTANTIATE_TEST_SUITE_P(Renders, BitIdentity,
                         testing::Combine(testing::Values(44100.0, 48000.0, 96000.0),
                                          testing::Values(1u, 37u, 4096u),
                                          testing::Values(Placement::kSeparate,
                                                          Placement::kInPlace,
                                                          Placement::kCrossed)),
                         caseName);

// Hostile control values, input and sample rates: the output stays finite and is still the
// core's, bit for bit (the core's rules for such values are the plug-in's).
struct HostileCase {
  const char* name;
  double rate;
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
  renderBoth(c.rate, 64, Placement::kSeparate, input, [&](std::size_t) { return c.values; },
             plugin, core);
  if (HasFatalFailure()) return;
  for (const auto& channel : plugin)
    for (float v : channel) ASSERT_TRUE(std::isfinite(v)) << v;
  EXPECT_EQ(0u, countMismatches(core, plugin));
}

INSTANTIATE_TEST_SUITE_P(
    Values, Hostile,
    testing::Values(HostileCase{"NaNControls", 44100.0, {kNaN, kNaN, kNaN, kNaN}},
                    HostileCase{"InfiniteControls", 48000.0, {kInf, -kInf, kInf, -kInf}},
                    HostileCase{"NegativeInfinities", 48000.0, {-kInf, kInf, -kInf, kInf}},
                    HostileCase{"OutOfRange", 96000.0, {1.5f, -0.25f, 2.0f, -3.0f}},
                    HostileCase{"Huge", 44100.0, {1e30f, -1e30f, 1e30f, 1e30f}},
                    HostileCase{"NaNRate", std::nan(""), kBusy},
                    HostileCase{"ZeroRate", 0.0, kBusy},
                    HostileCase{"NegativeRate", -48000.0, kDefaults},
                    HostileCase{"InfiniteRate", std::numeric_limits<double>::infinity(), kBusy},
                    HostileCase{"OneHertz", 1.0, kBusy}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lv2host
