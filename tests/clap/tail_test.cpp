// The tail: the frames the output rings on after the input stops, as the core bounds them, at
// the rate of the activation, told to the host anew when a value changes it. After a block of
// signal and then silence, every output sample above -120 dBFS lies within the declared tail.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/tail_length.h"
#include "host_fixture.h"
#include "tests/test_signal.h"

namespace claphost {
namespace {

using Tail = ClapHostTest;
using Values = std::array<float, 4>;

ostrel::ParameterValues asCore(const Values& v) { return {v[0], v[1], v[2], v[3]}; }

// The defaults, stages off, and settings with long smoothing segments and slow DownRez whose
// tails (up to 1.4 million frames at 192 kHz) can still be rendered here; lower values ring for
// tens of seconds.
const std::vector<Values> kSettings{{0.618f, 0.618f, 0.382f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f},
                                    {0.3f, 0.3f, 0.2f, 1.0f},       {0.2f, 0.2f, 0.3f, 1.0f},
                                    {0.5f, 0.5f, 0.1f, 1.0f}};

TEST_F(Tail, IsTheCoreBoundAtTheActivatedRate) {
  PluginHandle plugin(host_);
  ASSERT_TRUE(plugin.valid());
  for (const Values& v : kSettings)
    for (const double rate : {44100.0, 96000.0, 192000.0}) {
      plugin.flushValues({v[0], v[1], v[2], v[3]});
      ASSERT_TRUE(plugin.start(rate));
      EXPECT_EQ(ostrel::tailFrames(asCore(v), rate), plugin.proxy().tailGet()) << rate;
      plugin.stop();
    }
}

TEST_F(Tail, AChangeIsToldToTheHost) {
  PluginHandle plugin(host_);
  ASSERT_TRUE(plugin.valid());
  ASSERT_TRUE(plugin.start(48000.0));
  std::vector<float> l(64), r(64);
  float* ch[] = {l.data(), r.data()};
  const int before = host_.tailChanges();
  host_.onAudioThread([&] {
    ParameterEvents events;
    events.add(10, 1, 0.05);  // a longer Bright segment: a longer tail
    ASSERT_EQ(CLAP_PROCESS_CONTINUE, plugin.process<float>(ch, ch, 64, &events));
    ASSERT_EQ(CLAP_PROCESS_CONTINUE, plugin.process<float>(ch, ch, 64));  // nothing new
  });
  EXPECT_EQ(before + 1, host_.tailChanges());
  EXPECT_EQ(ostrel::tailFrames(asCore({0.618f, 0.05f, 0.382f, 1.0f}), 48000.0), plugin.proxy().tailGet());
}

TEST_F(Tail, CoversTheDecay) {
  constexpr std::uint32_t kSignalFrames = 8192;
  constexpr double kFloor = 1e-6;  // -120 dBFS
  std::size_t longestRing = 0;
  for (const Values& v : kSettings)
    for (const double rate : {44100.0, 96000.0, 192000.0}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << v[0] << " " << v[1] << " " << v[2]);
      const std::uint32_t tail = ostrel::tailFrames(asCore(v), rate);
      ASSERT_LT(tail, 4000000u) << "too long to render here";
      const std::size_t frames = kSignalFrames + tail + 8192;
      std::array<std::vector<float>, 2> signal{std::vector<float>(frames), std::vector<float>(frames)};
      std::array<std::vector<float>, 2> loud{std::vector<float>(kSignalFrames),
                                             std::vector<float>(kSignalFrames)};
      testsignal::fill(loud, 5u, kSignalFrames);  // one loud stretch
      std::copy(loud[0].begin(), loud[0].end(), signal[0].begin());
      std::copy(loud[1].begin(), loud[1].end(), signal[1].begin());
      PluginHandle plugin(host_);
      ASSERT_TRUE(plugin.valid());
      plugin.flushValues({v[0], v[1], v[2], v[3]});
      ASSERT_TRUE(plugin.start(rate, 1, 4096));
      host_.onAudioThread([&] {
        for (std::size_t at = 0; at < frames; at += 4096) {
          const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(4096, frames - at));
          float* ch[] = {signal[0].data() + at, signal[1].data() + at};
          ASSERT_EQ(CLAP_PROCESS_CONTINUE, plugin.process<float>(ch, ch, n));
        }
      });
      std::size_t lastLoud = 0;
      for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = kSignalFrames; i < frames; ++i)
          if (std::fabs(signal[c][i]) > kFloor) lastLoud = std::max(lastLoud, i + 1 - kSignalFrames);
      longestRing = std::max(longestRing, lastLoud);
      EXPECT_LE(lastLoud, tail) << "the output rings " << lastLoud << " frames, the tail says " << tail;
    }
  // The settings do ring on (with heavy smoothing the signal itself can stay below the floor).
  EXPECT_GT(longestRing, 1000u);
}

}  // namespace
}  // namespace claphost
