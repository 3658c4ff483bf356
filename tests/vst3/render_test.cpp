// Renders through our own VST 3 host against the VST 2 plug-in's processReplacing and
// processDoubleReplacing (loaded through its entry point) and, for the mono bus, against the
// core's single-channel processor: bit for bit, at the common rates and in blocks of 1, 37 and
// 4096 frames; parameter points landing on their samples; the bypass ramp.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "common/bypass_fade.h"
#include "core/block_coefficients.h"
#include "core/channel_processor.h"
#include "core/noise.h"
#include "test_signal.h"
#include "vst2_probe_host.h"
#include "vst3_fixture.h"

namespace vst3test {
namespace {

using vst3host::ParameterPoint;

constexpr std::int32_t kFrames = 3 * 4096 + 123;
constexpr std::array<float, 4> kValues{0.3f, 0.45f, 0.7f, 0.8f};
constexpr vst3::ParamID kBypass = 4;

const probe::Vst2Library& vst2() {
  static const probe::Vst2Library lib(probe::builtVst2Path());
  return lib;
}

template <class Sample>
Channels<Sample> signal(std::size_t channels, std::uint32_t seed = 21) {
  Channels<Sample> in(channels, std::vector<Sample>(kFrames));
  testsignal::fill(in, seed, 1500);
  return in;
}

std::vector<ParameterPoint> valuesAt(std::int32_t offset) {
  std::vector<ParameterPoint> points;
  for (vst3::ParamID id = 0; id < 4; ++id) points.push_back({id, offset, kValues[id]});
  return points;
}

// The VST 2 plug-in with the same values, in the same blocks, made after the same srand(1).
template <class Sample>
Channels<Sample> vst2Render(const Channels<Sample>& in, float rate, std::int32_t block) {
  std::srand(1);
  const probe::Vst2Instance effect(vst2());
  effect.start(rate, block);
  for (std::int32_t k = 0; k < 4; ++k) effect.setParameter(k, kValues[static_cast<std::size_t>(k)]);
  Channels<Sample> out(2, std::vector<Sample>(kFrames));
  for (std::int32_t start = 0; start < kFrames; start += block) {
    const std::int32_t n = std::min(block, kFrames - start);
    Sample* inputs[] = {const_cast<Sample*>(in[0].data()) + start,
                        const_cast<Sample*>(in[1].data()) + start};
    Sample* outputs[] = {out[0].data() + start, out[1].data() + start};
    effect.process(inputs, outputs, n);
  }
  return out;
}

template <class Sample>
Channels<Sample> vst3Render(const Channels<Sample>& in, double rate, std::int32_t block) {
  const auto instance = startedInstance(
      rate, block, sizeof(Sample) == sizeof(double) ? vst3::kSample64 : vst3::kSample32);
  return renderInBlocks(*instance, in, block, [](std::int32_t start, std::int32_t) {
    return start == 0 ? valuesAt(0) : std::vector<ParameterPoint>{};
  });
}

struct Case {
  double rate;
  std::int32_t block;
};

class MatchesVst2 : public ::testing::TestWithParam<Case> {};

TEST_P(MatchesVst2, BitForBitInBothPrecisions) {
  const auto [rate, block] = GetParam();
  const auto in32 = signal<float>(2);
  EXPECT_EQ(differingSamples(vst3Render(in32, rate, block),
                             vst2Render(in32, static_cast<float>(rate), block)),
            0u)
      << "single precision";
  const auto in64 = signal<double>(2);
  EXPECT_EQ(differingSamples(vst3Render(in64, rate, block),
                             vst2Render(in64, static_cast<float>(rate), block)),
            0u)
      << "double precision";
}

std::vector<Case> cases() {
  std::vector<Case> all;
  for (double rate : {44100.0, 48000.0, 96000.0})
    for (std::int32_t block : {1, 37, 4096}) all.push_back({rate, block});
  return all;
}

INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, MatchesVst2, ::testing::ValuesIn(cases()),
                         [](const auto& info) {
                           return std::to_string(static_cast<int>(info.param.rate)) + "Hz_" +
                                  std::to_string(info.param.block) + "frames";
                         });

// Hostile input (NaN, infinities, the largest values, subnormals) meets the core's rules the same
// way through both shells.
TEST(MatchesVst2, OnHostileInput) {
  auto in = signal<float>(2);
  const float hostile[] = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::denorm_min(), -0.0f};
  for (std::size_t i = 0; i < in[0].size(); i += 97) in[i % 2][i] = hostile[(i / 97) % 6];
  EXPECT_EQ(differingSamples(vst3Render(in, 44100.0, 37), vst2Render(in, 44100.0f, 37)), 0u);
}

// The mono bus is the core's single-channel processor on the first noise word drawn.
TEST(MonoBus, MatchesTheChannelProcessorBitForBit) {
  for (const std::int32_t block : {1, 37, 4096}) {
    const auto in = signal<float>(1);
    const auto instance = startedInstance(48000.0, block, vst3::kSample32, vst3::kMonoArrangement);
    const auto got = renderInBlocks(*instance, in, block, [](std::int32_t start, std::int32_t) {
      return start == 0 ? valuesAt(0) : std::vector<ParameterPoint>{};
    });

    std::srand(1);
    ostrel::ChannelState state{};
    state.noiseWord = ostrel::seedNoiseWord();
    ostrel::StagePhases phases{};
    const auto c =
        ostrel::computeBlockCoefficients(48000.0, kValues[0], kValues[1], kValues[2], kValues[3]);
    Channels<float> expected(1, std::vector<float>(kFrames));
    for (std::int32_t start = 0; start < kFrames; start += block) {
      const auto n = static_cast<std::uint32_t>(std::min(block, kFrames - start));
      ostrel::processChannel(state, phases, c, in[0].data() + start, expected[0].data() + start,
                             n, 1);
    }
    EXPECT_EQ(differingSamples(got, expected), 0u) << "blocks of " << block;
  }
}

// Points at offsets 0, 100 and 100 (two parameters), 511 and past the block's end: each lands on
// its sample, as the same changes made between VST 2 calls split at those frames.
TEST(ParameterPoints, LandOnTheirSamples) {
  const auto in = signal<float>(2);
  constexpr std::int32_t kBlock = 512;
  const std::vector<ParameterPoint> points{{3, 100, 0.5}, {0, 100, 0.2}, {1, 511, 0.9},
                                           {2, 0, 0.1},   {3, 700, 0.25}};
  const auto instance = startedInstance(44100.0, kBlock, vst3::kSample32);
  Channels<float> head(2, std::vector<float>(in[0].begin(), in[0].begin() + 2 * kBlock));
  head[1].assign(in[1].begin(), in[1].begin() + 2 * kBlock);
  const auto got = renderInBlocks(*instance, head, kBlock, [&](std::int32_t start, std::int32_t) {
    return start == 0 ? points : std::vector<ParameterPoint>{};
  });

  std::srand(1);
  const probe::Vst2Instance effect(vst2());
  effect.start(44100.0f, kBlock);
  Channels<float> expected(2, std::vector<float>(2 * kBlock));
  const auto run = [&](std::int32_t from, std::int32_t to) {
    float* inputs[] = {const_cast<float*>(head[0].data()) + from,
                       const_cast<float*>(head[1].data()) + from};
    float* outputs[] = {expected[0].data() + from, expected[1].data() + from};
    effect.process(inputs, outputs, to - from);
  };
  effect.setParameter(2, 0.1f);
  run(0, 100);
  effect.setParameter(3, 0.5f);
  effect.setParameter(0, 0.2f);
  run(100, 511);
  effect.setParameter(1, 0.9f);
  run(511, kBlock);
  effect.setParameter(3, 0.25f);  // past the first block's end: from the next block on
  run(kBlock, 2 * kBlock);
  EXPECT_EQ(differingSamples(got, expected), 0u);
}

// Bypass: an instance started bypassed gives back its input exactly; switched on and off again
// mid-block it ramps over 10 ms between the effect's samples (which run on meanwhile) and the
// input, and ends on the effect's samples exactly.
TEST(Bypass, RampsBetweenTheEffectAndTheInput) {
  constexpr double kRate = 44100.0;
  constexpr std::int32_t kOn = 1000, kOff = 5000, kBlock = 4096;
  const auto in = signal<float>(2);
  const auto effectOnly = startedInstance(kRate, kBlock, vst3::kSample32);
  const auto reference = renderInBlocks(*effectOnly, in, kBlock);

  const auto instance = startedInstance(kRate, kBlock, vst3::kSample32);
  const auto got = renderInBlocks(*instance, in, kBlock, [&](std::int32_t start, std::int32_t n) {
    std::vector<ParameterPoint> points;
    for (const auto& [at, value] : {std::pair{kOn, 1.0}, std::pair{kOff, 0.0}})
      if (at >= start && at < start + n) points.push_back({kBypass, at - start, value});
    return points;
  });

  ostrel::BypassFade fade;
  const double step = ostrel::BypassFade::stepFor(kRate);
  std::size_t differing = 0;
  for (std::int32_t i = 0; i < kFrames; ++i) {
    const double mix = fade.advance(!(i >= kOn && i < kOff), step);
    for (std::size_t ch = 0; ch < 2; ++ch) {
      const float want = ostrel::BypassFade::blend(reference[ch][static_cast<std::size_t>(i)],
                                                   in[ch][static_cast<std::size_t>(i)], mix);
      if (std::bit_cast<std::uint32_t>(want) !=
          std::bit_cast<std::uint32_t>(got[ch][static_cast<std::size_t>(i)]))
        ++differing;
    }
  }
  EXPECT_EQ(differing, 0u);
  // The ramp's length: 441 frames at 44.1 kHz, after which the input passes untouched.
  EXPECT_EQ(got[0][kOn + 441], in[0][kOn + 441]);
  EXPECT_NE(got[0][kOn + 100], in[0][kOn + 100]);
}

TEST(Bypass, StartedBypassedGivesBackTheInput) {
  const auto in = signal<double>(2);
  const auto instance = startedInstance(96000.0, 37, vst3::kSample64);
  ASSERT_EQ(instance->flush({{kBypass, 0, 1.0}}), vst3::kResultOk);
  EXPECT_EQ(differingSamples(renderInBlocks(*instance, in, 37), in), 0u);
}

}  // namespace
}  // namespace vst3test
