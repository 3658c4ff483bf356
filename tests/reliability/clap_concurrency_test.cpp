// The CLAP plug-in's host threads at once, as a real host runs them: the audio thread processes
// with parameter events while the main thread reads values and texts, saves and restores
// states. Built also with ThreadSanitizer (see scripts/test.sh), which then reports any data
// race. Every output sample stays finite; every save is a whole state of ours holding values
// some thread set.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <span>
#include <thread>
#include <vector>

#include "clap_test_host.h"
#include "common/plugin_state.h"

namespace probe {
namespace {

using claphost::ParameterEvents;
using claphost::PluginHandle;

// The values any thread sets: each save must hold only these (or the defaults).
constexpr float kValues[] = {0.0f, 0.125f, 0.25f, 0.5f, 0.75f, 1.0f};

bool isSetValue(float v, std::size_t index) {
  for (const float s : kValues)
    if (v == s) return true;
  const float defaults[] = {0.618f, 0.618f, 0.382f, 1.0f};
  return v == defaults[index];
}

TEST(ClapConcurrency, AudioAndMainThreadsAtOnce) {
  ASSERT_TRUE(claphost::builtLibrary().loaded()) << claphost::builtLibrary().error();
  claphost::TestHost host;
  PluginHandle plugin(host);
  ASSERT_TRUE(plugin.valid());
  ASSERT_TRUE(plugin.start(48000.0, 1, 512));

  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> audioCalls{0}, nonFinite{0};
  std::thread audio([&] {
    host.onAudioThread([&] {
      std::mt19937 random(7);
      std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
      std::vector<float> l(512), r(512);
      std::vector<double> dl(512), dr(512);
      ParameterEvents events;
      for (std::uint32_t call = 0; !stop.load(); ++call) {
        const auto frames = static_cast<std::uint32_t>(1 + random() % 512);
        events.clear();
        for (int e = 0; e < 3; ++e)
          events.add(static_cast<std::uint32_t>(random() % frames), static_cast<clap_id>(random() % 4),
                     kValues[random() % std::size(kValues)]);
        for (std::uint32_t i = 0; i < frames; ++i) dl[i] = l[i] = sample(random), dr[i] = r[i] = sample(random);
        if (call % 2 == 0) {
          float* ch[] = {l.data(), r.data()};
          plugin.process<float>(ch, ch, frames, &events);
          for (std::uint32_t i = 0; i < frames; ++i)
            if (!std::isfinite(l[i]) || !std::isfinite(r[i])) ++nonFinite;
        } else {
          double* ch[] = {dl.data(), dr.data()};
          plugin.process<double>(ch, ch, frames, &events);
          for (std::uint32_t i = 0; i < frames; ++i)
            if (!std::isfinite(dl[i]) || !std::isfinite(dr[i])) ++nonFinite;
        }
        if (call % 64 == 63) plugin.proxy().reset();
        ++audioCalls;
      }
    });
  });

  std::mt19937 random(11);
  std::uint64_t saves = 0, loads = 0;
  char text[64];
  // Until the audio thread has run a while and this one has saved and loaded a while too, however
  // the two are scheduled.
  while (audioCalls.load() < 20000 || saves < 200) {
    for (clap_id id = 0; id < 4; ++id) {
      const double v = plugin.value(id);
      EXPECT_TRUE(isSetValue(static_cast<float>(v), id)) << v;
      plugin.proxy().paramsValueToText(id, v, text, sizeof text);
    }
    const std::optional<std::vector<std::uint8_t>> saved = plugin.save();
    ASSERT_TRUE(saved);
    ++saves;
    const auto decoded = ostrel::decodePluginState(
        std::as_bytes(std::span(saved->data(), saved->size())));
    ASSERT_TRUE(decoded);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(isSetValue((*decoded)[i], i)) << (*decoded)[i];
    if (random() % 2 == 0) {
      std::array<float, 4> values{};
      for (float& v : values) v = kValues[random() % std::size(kValues)];
      const ostrel::PluginState state = ostrel::encodePluginState(values);
      std::vector<std::uint8_t> bytes(state.size());
      std::memcpy(bytes.data(), state.data(), state.size());
      EXPECT_TRUE(plugin.load(bytes, 1 + random() % 24));
      ++loads;
    }
  }
  stop = true;
  audio.join();
  EXPECT_EQ(0u, nonFinite.load());
  EXPECT_GT(saves, 0u);
  EXPECT_GT(loads, 0u);
}

}  // namespace
}  // namespace probe
