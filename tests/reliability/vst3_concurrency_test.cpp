// Host threads calling the VST 3 plug-in at once, as real hosts do: saves from the UI thread and
// an autosave together, restores of the component and of the controller, the controller's edits
// and texts and the tail asked while the audio thread processes blocks with parameter points.
// Built also with ThreadSanitizer (see scripts/test.sh), which then reports any data race.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "common/plugin_state.h"
#include "vst3/vst3_fixture.h"

namespace probe {
namespace {

using vst3host::MemoryStream;
using vst3host::ParameterPoint;

// The values every thread sets: whatever a save holds must be one of them, or a default.
constexpr float kValues[] = {0.25f, 0.5f, 0.75f};

bool oneOfOurs(float v, std::size_t parameter) {
  for (float ours : kValues)
    if (v == ours) return true;
  return v == ostrel::kParameters[parameter].defaultValue();
}

TEST(Vst3HostThreads, SavesRestoresAndEditsWhileTheAudioThreadProcesses) {
  const auto instance = vst3test::startedInstance(48000.0, 512, vst3::kSample32);
  std::atomic<bool> stop{false};
  std::atomic<int> notFinite{0};
  std::atomic<int> blocks{0};  // the host threads go on until the audio thread has run a while
  std::thread audio([&] {
    std::mt19937 random(3);
    std::vector<float> l(512), r(512), ol(512), orr(512);
    for (std::size_t i = 0; i < 512; ++i) l[i] = r[i] = std::uniform_real_distribution<float>(-1, 1)(random);
    const float* in[] = {l.data(), r.data()};
    float* out[] = {ol.data(), orr.data()};
    while (!stop.load()) {
      const std::vector<ParameterPoint> points{
          {static_cast<vst3::ParamID>(random() % 5), static_cast<vst3::int32>(random() % 512),
           kValues[random() % 3]}};
      instance->process(in, out, 2, 512, points);
      for (float y : ol)
        if (!std::isfinite(y)) ++notFinite;
      ++blocks;
    }
  });
  std::atomic<int> badSaves{0};
  const auto saver = [&](unsigned seed) {
    std::mt19937 random(seed);
    for (int i = 0; i < 2000 || blocks.load() < 200; ++i) {
      MemoryStream stream;
      instance->component()->getState(&stream);
      const auto settings = ostrel::decodePluginSettings(stream.bytes());
      if (!settings) {
        ++badSaves;
        continue;
      }
      for (std::size_t p = 0; p < 4; ++p)
        if (!oneOfOurs(settings->values[p], p)) ++badSaves;
      if (random() % 4 == 0) {
        MemoryStream restore(stream.bytes());
        if (random() % 2 == 0)
          instance->component()->setState(&restore);
        else
          instance->controller()->setComponentState(&restore);
      }
    }
  };
  std::thread ui([&] { saver(1); });
  std::thread autosave([&] { saver(2); });
  std::thread controller([&] {
    std::mt19937 random(4);
    for (int i = 0; i < 4000 || blocks.load() < 200; ++i) {
      const auto id = static_cast<vst3::ParamID>(random() % 5);
      instance->controller()->setParamNormalized(id, kValues[random() % 3]);
      vst3::String128 text{};
      instance->controller()->getParamStringByValue(id, instance->controller()->getParamNormalized(id), text);
      instance->processor()->getTailSamples();
    }
  });
  ui.join();
  autosave.join();
  controller.join();
  stop.store(true);
  audio.join();
  EXPECT_EQ(notFinite.load(), 0);
  EXPECT_EQ(badSaves.load(), 0);
}

}  // namespace
}  // namespace probe
