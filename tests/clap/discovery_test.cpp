// What a host finds before it processes: the entry, the factory's one descriptor, the
// extensions, the ports, latency, tail and render modes, and activation at the common rates and
// every block range a host asks for.

#include <gtest/gtest.h>

#include <clap/ext/audio-ports.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace claphost {
namespace {

using Discovery = ClapHostTest;

TEST_F(Discovery, TheEntryOffersOneFactoryWithOneDescriptor) {
  const ClapLibrary& lib = builtLibrary();
  EXPECT_TRUE(clap_version_is_compatible(lib.entry()->clap_version));
  EXPECT_EQ(nullptr, lib.entry()->get_factory("clap.no-such-factory"));
  EXPECT_EQ(nullptr, lib.entry()->get_factory(nullptr));
  // init and deinit may come as often as the host likes, in pairs.
  EXPECT_TRUE(lib.entry()->init(builtClapPath().c_str()));
  // Balances only the extra init above. The factory is still queried below, so an inner pair must
  // leave the entry usable.
  lib.entry()->deinit();

  const clap_plugin_factory* factory = lib.factory();
  ASSERT_EQ(1u, factory->get_plugin_count(factory));
  // With a count of 1, index 1 is the first one out of range, and it must give null rather than a
  // descriptor.
  EXPECT_EQ(nullptr, factory->get_plugin_descriptor(factory, 1));
  const clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, 0);
  ASSERT_NE(nullptr, d);
  EXPECT_TRUE(clap_version_is_compatible(d->clap_version));
  EXPECT_STREQ("tidewright.ostrel", d->id);
  EXPECT_STREQ("Ostrel", d->name);
  EXPECT_STREQ("tidewright", d->vendor);
  EXPECT_STREQ(OSTREL_TEST_VERSION, d->version);
  // A multiset ignores the order of the features but keeps repeats, so a feature listed twice
  // fails the comparison.
  std::multiset<std::string> features;
  for (const char* const* f = d->features; *f != nullptr; ++f) features.insert(*f);
  EXPECT_EQ((std::multiset<std::string>{"audio-effect", "distortion", "stereo"}), features);
}

TEST_F(Discovery, OnlyOurIdMakesAnInstance) {
  const clap_plugin_factory* factory = builtLibrary().factory();
  // These include the real id with a character added, with one letter's case changed and cut
  // short, so matching by prefix or without regard to case would fail here.
  for (const char* id : {"tidewright.ostrel2", "tidewright.Ostrel", "", "tidewright"})
    EXPECT_EQ(nullptr, factory->create_plugin(factory, host_.clapHost(), id)) << id;
  EXPECT_EQ(nullptr, factory->create_plugin(factory, host_.clapHost(), nullptr));
  // The id is right this time, so the null host alone has to cause the refusal.
  EXPECT_EQ(nullptr, factory->create_plugin(factory, nullptr, "tidewright.ostrel"));
}

TEST_F(Discovery, ExtensionsPortsLatencyTailAndRender) {
  PluginHandle plugin(host_);
  ASSERT_TRUE(plugin.valid());
  StrictProxy& p = plugin.proxy();
  ASSERT_TRUE(p.canUseAudioPorts());
  ASSERT_TRUE(p.canUseParams());
  ASSERT_TRUE(p.canUseState());
  ASSERT_TRUE(p.canUseLatency());
  ASSERT_TRUE(p.canUseTail());
  ASSERT_TRUE(p.canUseRender());
  EXPECT_FALSE(p.canUseGui());
  EXPECT_FALSE(p.canUseNotePorts());
  EXPECT_EQ(nullptr, plugin.raw()->get_extension(plugin.raw(), "clap.no-such-extension"));

  for (const bool isInput : {true, false}) {
    SCOPED_TRACE(isInput ? "input" : "output");
    ASSERT_EQ(1u, p.audioPortsCount(isInput));
    clap_audio_port_info info{};
    ASSERT_TRUE(p.audioPortsGet(0, isInput, &info));
    EXPECT_EQ(0u, info.id);
    EXPECT_EQ(2u, info.channel_count);
    EXPECT_STREQ(CLAP_PORT_STEREO, info.port_type);
    // The whole flag word is compared, so an additional flag fails as surely as a lost one. The
    // common sample size means input and output must both be float or both be double in a call.
    EXPECT_EQ(static_cast<std::uint32_t>(CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS |
                                         CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE),
              info.flags);
    EXPECT_EQ(0u, info.in_place_pair);  // the port with id 0 on the other side
    EXPECT_FALSE(p.audioPortsGet(1, isInput, &info));
  }
  ASSERT_TRUE(plugin.start(44100.0));  // latency is asked of an active instance
  EXPECT_EQ(0u, p.latencyGet());
  plugin.stop();
  // CLAP reads a tail of INT32_MAX or more as infinite, so this asks for a finite one.
  EXPECT_LT(p.tailGet(), static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()));
  EXPECT_FALSE(p.renderHasHardRealtimeRequirement());
  EXPECT_TRUE(p.renderSet(CLAP_RENDER_OFFLINE));
  EXPECT_TRUE(p.renderSet(CLAP_RENDER_REALTIME));
}

// The tail, in frames, is the core's bound at the rate of the activation, rounded up.
TEST_F(Discovery, TheTailFollowsTheRate) {
  PluginHandle plugin(host_);
  ASSERT_TRUE(plugin.valid());
  std::vector<std::uint32_t> tails;
  for (const double rate : {44100.0, 96000.0}) {
    ASSERT_TRUE(plugin.start(rate));
    // The tail is read on the audio thread while active, then again after stop, which must not
    // change the answer.
    host_.onAudioThread([&] { tails.push_back(plugin.proxy().tailGet()); });
    plugin.stop();
    EXPECT_EQ(tails.back(), plugin.proxy().tailGet());
  }
  // Equality is allowed because rounding up to whole frames, or a tail of zero, can give both
  // rates the same count.
  EXPECT_LE(tails[0], tails[1]);
}

// Call this on the audio thread of a started instance whose maximum is at least maxFrames. It
// returns void because gtest's ASSERT macros need that, and a failed one leaves only this helper,
// not its caller.
template <class Sample>
void processBlocks(PluginHandle& plugin, std::uint32_t maxFrames) {
  std::vector<Sample> left(maxFrames, Sample(0.25)), right(maxFrames, Sample(-0.5));
  Sample* channels[] = {left.data(), right.data()};
  // A maximum of 64 gives calls of 1, 2, 3, 32 and 64 frames. A maximum of 1 makes the half 0,
  // which is skipped along with 2 and 3, so one frame is processed twice.
  for (std::uint32_t frames : {1u, 2u, 3u, maxFrames / 2, maxFrames}) {
    if (frames == 0 || frames > maxFrames) continue;
    // Input and output are the same buffers, so each call works on what the previous one left
    // there.
    ASSERT_EQ(CLAP_PROCESS_CONTINUE, plugin.process<Sample>(channels, channels, frames));
    for (std::uint32_t i = 0; i < frames; ++i)
      ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << frames << " frames";
  }
}

struct Activation {
  double rate;
  std::uint32_t minFrames, maxFrames;
};

class Activations : public ClapHostTest, public testing::WithParamInterface<Activation> {};

TEST_P(Activations, ActivateProcessBothPrecisionsAndDeactivate) {
  const Activation a = GetParam();
  PluginHandle plugin(host_);
  ASSERT_TRUE(plugin.valid());
  // The second round shows that a stopped instance can be activated again with the same settings.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(plugin.start(a.rate, a.minFrames, a.maxFrames));
    host_.onAudioThread([&] {
      processBlocks<float>(plugin, a.maxFrames);
      processBlocks<double>(plugin, a.maxFrames);
      // Reset comes between process calls within one activation, and processing must carry on
      // after it without a restart.
      plugin.proxy().reset();
      processBlocks<float>(plugin, a.maxFrames);
    });
    plugin.stop();
  }
}

std::vector<Activation> activations() {
  std::vector<Activation> all;
  // Three rates by five block ranges make 15 cases. The first pair is spelled out so that the type
  // of the braced list can be deduced.
  for (const double rate : {44100.0, 48000.0, 96000.0})
    for (const auto& [lo, hi] : {std::pair{1u, 1u}, {1u, 64u}, {32u, 512u}, {1u, 4096u}, {4096u, 4096u}})
      all.push_back({rate, lo, hi});
  return all;
}

INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, Activations, testing::ValuesIn(activations()),
                         [](const testing::TestParamInfo<Activation>& info) {
                           // Test names may hold only letters, digits and underscores, so the rate
                           // loses its decimal point: 44100.0 with 32 and 512 becomes
                           // 44100Hz_32to512.
                           return std::to_string(static_cast<int>(info.param.rate)) + "Hz_" +
                                  std::to_string(info.param.minFrames) + "to" +
                                  std::to_string(info.param.maxFrames);
                         });

// A rate no host can mean is refused, and the instance can be activated properly afterwards.
TEST_F(Discovery, RatesBelowOneHertzOrNotFiniteAreRefused) {
  PluginHandle plugin(host_);
  ASSERT_TRUE(plugin.valid());
  // The value 1e-310 is positive, so a check for above zero alone would let it through. NaN makes
  // every ordered comparison false, so a check for below one would miss it.
  for (const double rate : {0.0, -44100.0, 0.5, 1e-310, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()})
    EXPECT_FALSE(plugin.raw()->activate(plugin.raw(), rate, 1, 512)) << rate;
  ASSERT_TRUE(plugin.start(48000.0));
}

}  // namespace
}  // namespace claphost
