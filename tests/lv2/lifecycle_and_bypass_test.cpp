// What a host does around rendering: empty calls, unconnected ports, re-activation, and the
// bypass switch with its ramp.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "render_fixture.h"

namespace lv2host {
namespace {

const ParameterValues kBusy{0.35f, 0.2f, 0.7f, 0.5f};

// Runs frames [at, at + n) through both, the core with `v`.
void runBoth(Host& host, CoreModel& model, const ParameterValues& v, const Stereo& in,
             Stereo& plugin, Stereo& core, std::size_t at, std::uint32_t n) {
  host.run(in, plugin, at, n);
  model.process(v, &in[0][at], &in[1][at], &core[0][at], &core[1][at], n);
}

bool outputsHold(const Host& host, float value) {
  for (int c = 0; c < 2; ++c)
    for (float v : host.output(c))
      if (std::bit_cast<std::uint32_t>(v) != std::bit_cast<std::uint32_t>(value)) return false;
  return true;
}

// A call of 0 frames, a call with an audio port unconnected and a call with a control port
// unconnected: the first two touch neither the buffers nor the state, the third reads the
// control's default.
TEST(Lifecycle, EmptyCallsAndUnconnectedPorts) {
  std::srand(31u);
  Host host(48000.0, 256, Placement::kSeparate);
  ASSERT_TRUE(host.valid());
  std::srand(31u);
  CoreModel model{ostrel::makeStereoState(), 48000.0};
  const Stereo in = signal(3u, 768);
  Stereo plugin = silence(768), core = silence(768);
  host.set(kBusy);
  runBoth(host, model, kBusy, in, plugin, core, 0, 256);

  host.fillOutputs(kSentinel);
  host.instance().run(0);
  EXPECT_TRUE(outputsHold(host, kSentinel));
  host.instance().connect(ports().out[1], nullptr);
  host.instance().run(256);
  EXPECT_TRUE(outputsHold(host, kSentinel));
  host.connectAll();
  runBoth(host, model, kBusy, in, plugin, core, 256, 256);

  host.instance().connect(ports().parameters[ostrel::kParamB], nullptr);
  ParameterValues brightDefault = kBusy;
  brightDefault.bright = ostrel::kParameters[ostrel::kParamB].defaultValue();
  runBoth(host, model, brightDefault, in, plugin, core, 512, 256);
  EXPECT_EQ(0u, countMismatches(core, plugin));
}

// LV2 asks activate to forget the past: a re-activated instance renders what it rendered when
// new, bit for bit.
TEST(Lifecycle, ReactivationStartsOverWithTheSameNoiseWords) {
  Host host(44100.0, 37, Placement::kInPlace);
  ASSERT_TRUE(host.valid());
  const Stereo in = signal(8u, 2000);
  Stereo first = silence(2000), second = silence(2000);
  host.set(kBusy);
  for (std::size_t at = 0; at < 2000; at += 37)
    host.run(in, first, at, static_cast<std::uint32_t>(std::min<std::size_t>(37, 2000 - at)));
  host.instance().reactivate();
  for (std::size_t at = 0; at < 2000; at += 37)
    host.run(in, second, at, static_cast<std::uint32_t>(std::min<std::size_t>(37, 2000 - at)));
  EXPECT_EQ(0u, countMismatches(first, second));
}

// Enabled, bypassed, enabled again, in calls of 100 frames at 44100 Hz. The effect keeps
// running while bypassed, so where the switch has settled the output is the core's (enabled)
// or the input with NaN and infinities read as silence (bypassed); in between, a ramp of
// about 441 frames whose every sample lies between the two.
TEST(Bypass, RampsBetweenTheEffectAndTheInput) {
  constexpr std::size_t kFrames = 5000;
  constexpr std::uint32_t kBlock = 100;
  std::srand(77u);
  Host host(44100.0, kBlock, Placement::kInPlace);
  ASSERT_TRUE(host.valid());
  std::srand(77u);
  CoreModel model{ostrel::makeStereoState(), 44100.0};
  Stereo in = signal(12u, kFrames);
  in[0][2000] = kNaN;
  in[1][2100] = -kInf;
  Stereo plugin = silence(kFrames), effect = silence(kFrames);
  host.set(kBusy);
  for (std::size_t at = 0; at < kFrames; at += kBlock) {
    host.setEnabled(at >= 1000 && at < 3000 ? 0.0f : 1.0f);
    runBoth(host, model, kBusy, in, plugin, effect, at, kBlock);
  }

  const auto dry = [&](std::size_t c, std::size_t i) {
    return std::isfinite(in[c][i]) ? in[c][i] : 0.0f;
  };
  const auto same = [](float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
  };
  // Where each ramp ends: the first frame from which on the output is exactly its target.
  const auto settledFrom = [&](std::size_t from, std::size_t to, bool enabled) {
    std::size_t settled = to;
    while (settled > from) {
      const std::size_t i = settled - 1;
      bool exact = true;
      for (std::size_t c = 0; c < 2; ++c)
        exact = exact && same(plugin[c][i], enabled ? effect[c][i] : dry(c, i));
      if (!exact) break;
      --settled;
    }
    return settled;
  };
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t i = 0; i < 1000; ++i)
      ASSERT_TRUE(same(effect[c][i], plugin[c][i])) << "before the bypass, frame " << i;

  const std::size_t bypassed = settledFrom(1000, 3000, false);
  const std::size_t enabledAgain = settledFrom(3000, kFrames, true);
  for (std::size_t start : {std::size_t{1000}, std::size_t{3000}}) {
    const std::size_t end = start == 1000 ? bypassed : enabledAgain;
    EXPECT_GE(end - start, 440u) << "ramp from " << start;
    EXPECT_LE(end - start, 443u) << "ramp from " << start;
    for (std::size_t c = 0; c < 2; ++c)
      for (std::size_t i = start; i < end; ++i) {
        const float lo = std::min(effect[c][i], dry(c, i));
        const float hi = std::max(effect[c][i], dry(c, i));
        ASSERT_TRUE(plugin[c][i] >= lo && plugin[c][i] <= hi)
            << "channel " << c << " frame " << i << ": " << plugin[c][i] << " outside " << lo
            << " .. " << hi;
      }
  }
  EXPECT_FALSE(same(plugin[0][1000], effect[0][1000]) || same(plugin[0][1000], dry(0, 1000)))
      << "the ramp's first frame is a blend";
}

// A switch that reads as off on the first call after activation bypasses from the first
// frame; LV2 reads values below 0 as bypass, and so does NaN here.
TEST(Bypass, OffFromTheStartNeedsNoRamp) {
  for (float off : {0.0f, -1.0f, kNaN}) {
    Host host(48000.0, 512, Placement::kSeparate);
    ASSERT_TRUE(host.valid());
    Stereo in = signal(21u, 512);
    in[1][5] = kInf;
    Stereo out = silence(512);
    host.setEnabled(off);
    host.run(in, out, 0, 512);
    in[1][5] = 0.0f;
    EXPECT_EQ(0u, countMismatches(in, out)) << "enabled " << off;
  }
}

// Activation forgets the switch's past too: after a re-activation a switch that reads as off
// bypasses from the first frame, whether the ramp had settled on the effect or was half-way
// down to the input.
TEST(Bypass, ReactivationForgetsARampInProgress) {
  for (std::uint32_t bypassedFrames : {0u, 100u}) {
    Host host(48000.0, 200, Placement::kSeparate);
    ASSERT_TRUE(host.valid());
    const Stereo in = signal(5u, 600);
    Stereo out = silence(600);
    host.set(kBusy);
    host.run(in, out, 0, 200);
    host.setEnabled(0.0f);
    if (bypassedFrames > 0) host.run(in, out, 200, bypassedFrames);  // the ramp half-way down
    host.instance().reactivate();
    host.run(in, out, 400, 200);
    for (int c = 0; c < 2; ++c)
      for (std::size_t i = 400; i < 600; ++i)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(out[c][i]), std::bit_cast<std::uint32_t>(in[c][i]))
            << "after " << bypassedFrames << " bypassed frames, channel " << c << " frame "
            << i - 400;
  }
}

}  // namespace
}  // namespace lv2host
