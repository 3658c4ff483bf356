// Host threads calling the plug-in at once, as real hosts do: saves from the UI thread and an
// autosave together, restores, automation, rate changes and suspend/resume while the audio thread
// processes. Built also with ThreadSanitizer (see scripts/test.sh), which then reports any data
// race; in the AddressSanitizer build a block freed under a reader ends the run.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "vst2_probe_host.h"

namespace probe {
namespace {

using vst2::effGetChunk;
using vst2::effSetChunk;

const Vst2Library& library() {
  static const Vst2Library lib(builtVst2Path());
  return lib;
}

std::array<unsigned char, 16> chunkOf(float v) {
  std::array<unsigned char, 16> bytes{};
  const auto bits = std::bit_cast<std::uint32_t>(v);
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * (i % 4)));
  return bytes;
}

std::array<float, 4> decode(const unsigned char* bytes) {
  std::array<float, 4> values{};
  for (int p = 0; p < 4; ++p) {
    std::uint32_t bits = 0;
    for (int b = 0; b < 4; ++b) bits |= static_cast<std::uint32_t>(bytes[p * 4 + b]) << (8 * b);
    values[p] = std::bit_cast<float>(bits);
  }
  return values;
}

// Processes blocks of noise until told to stop, from before the constructor returns; counts
// output that is not finite.
class AudioThread {
 public:
  explicit AudioThread(const Vst2Instance& effect)
      : thread_([this, &effect] {
          std::mt19937 random(7);
          std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
          std::vector<float> fl(512), fr(512), ol(512), orr(512);
          std::vector<double> dl(512), dr(512), odl(512), odr(512);
          for (std::size_t i = 0; i < 512; ++i) dl[i] = fl[i] = sample(random), dr[i] = fr[i] = sample(random);
          float* fin[2] = {fl.data(), fr.data()};
          float* fout[2] = {ol.data(), orr.data()};
          double* din[2] = {dl.data(), dr.data()};
          double* dout[2] = {odl.data(), odr.data()};
          for (std::uint32_t call = 0; !stop_.load(); ++call) {
            const auto frames = static_cast<std::int32_t>(1 + random() % 512);
            if (call % 2 == 0) {
              effect.process(fin, fout, frames);
              for (std::int32_t i = 0; i < frames; ++i)
                if (!std::isfinite(ol[i]) || !std::isfinite(orr[i])) ++nonFinite_;
            } else {
              effect.process(din, dout, frames);
              for (std::int32_t i = 0; i < frames; ++i)
                if (!std::isfinite(odl[i]) || !std::isfinite(odr[i])) ++nonFinite_;
            }
            ++calls_;
          }
        }) {
    // The host threads start only once audio is flowing: on a loaded machine they could
    // otherwise all finish before this thread is first scheduled, and nothing would race.
    while (calls_.load() == 0) std::this_thread::yield();
  }
  ~AudioThread() { join(); }
  void join() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::uint64_t calls() const { return calls_; }
  std::uint64_t nonFinite() const { return nonFinite_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> calls_{0}, nonFinite_{0};
  std::thread thread_;
};

void runTogether(const std::vector<std::function<void()>>& jobs) {
  std::vector<std::thread> threads;
  for (const auto& job : jobs) threads.emplace_back(job);
  for (std::thread& t : threads) t.join();
}

// Four threads save while one restores chunks whose four values are all k/16: every save must
// hold one of those states whole. The block used to be freed by the next save, under the reader.
TEST(ConcurrentSaves, EachSaveHoldsAStateThatWasSet) {
  ASSERT_TRUE(library().loaded()) << library().error();
  const Vst2Instance effect(library());
  effect.start(44100.0f, 512);
  AudioThread audio(effect);
  constexpr int kSaves = 20000;
  std::atomic<int> badSize{0}, torn{0}, saves{0};
  std::atomic<bool> saving{true};
  const auto saver = [&] {
    for (int i = 0; i < kSaves; ++i) {
      void* block = nullptr;
      const auto size = effect.dispatch(effGetChunk, i % 2, 0, &block);
      if (size != 16 || block == nullptr) {
        ++badSize;
        continue;
      }
      unsigned char copy[16];
      std::memcpy(copy, block, 16);
      const auto v = decode(copy);
      const float k = v[0] * 16.0f;
      if (v[1] != v[0] || v[2] != v[0] || v[3] != v[0] || k != std::floor(k) || k < 0 || k > 16)
        ++torn;
      ++saves;
    }
  };
  const auto restorer = [&] {
    for (int i = 0; saving.load(); ++i) {
      auto bytes = chunkOf(static_cast<float>(i % 17) / 16.0f);
      effect.dispatch(effSetChunk, 0, 16, bytes.data());
    }
  };
  auto first = chunkOf(0.0f);  // the defaults are no such state
  effect.dispatch(effSetChunk, 0, 16, first.data());
  std::thread restore(restorer);
  runTogether({saver, saver, saver, saver});
  saving = false;
  restore.join();
  audio.join();
  EXPECT_EQ(0, badSize.load());
  EXPECT_EQ(0, torn.load()) << "saves holding a mix of states, of " << saves.load();
  EXPECT_EQ(0u, audio.nonFinite());
}

// Every control call a host makes from its other threads, racing one audio thread and each other.
// Checked here: no crash, finite output, saves in range, names within their limit; under
// ThreadSanitizer, no data race.
TEST(ConcurrentHostCalls, RaceWithProcessingWithoutHarm) {
  ASSERT_TRUE(library().loaded()) << library().error();
  const Vst2Instance effect(library());
  effect.start(48000.0f, 512);
  AudioThread audio(effect);
  constexpr int kCalls = 20000;
  std::atomic<int> outOfRange{0};
  const auto automation = [&] {
    std::mt19937 random(1);
    for (int i = 0; i < kCalls; ++i) {
      const auto index = static_cast<std::int32_t>(random() % 4);
      effect.setParameter(index, static_cast<float>(random() % 1001) / 1000.0f);
      const float v = effect.getParameter(static_cast<std::int32_t>(random() % 4));
      if (!(v >= 0.0f && v <= 1.0f)) ++outOfRange;
    }
  };
  const auto chunks = [&] {
    for (int i = 0; i < kCalls; ++i) {
      void* block = nullptr;
      if (effect.dispatch(effGetChunk, 0, 0, &block) != 16) continue;
      unsigned char copy[16];
      std::memcpy(copy, block, 16);
      for (float v : decode(copy))
        if (!(v >= 0.0f && v <= 1.0f)) ++outOfRange;
      copy[(i % 4) * 4 + 3] ^= 0x01;  // a neighbouring state, still within 0..1 after the clamp
      effect.dispatch(effSetChunk, i % 2, 16, copy);
    }
  };
  const auto rates = [&] {
    const float list[] = {11025.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};
    for (int i = 0; i < kCalls; ++i) {
      effect.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, list[i % 5]);
      effect.dispatch(vst2::effSetBlockSize, 0, 1 + i % 4096);
    }
  };
  const auto mains = [&] {
    for (int i = 0; i < kCalls; ++i) effect.dispatch(vst2::effMainsChanged, 0, i % 2);
    effect.dispatch(vst2::effMainsChanged, 0, 1);
  };
  std::atomic<int> badNames{0};
  const auto texts = [&] {
    char text[256];
    for (int i = 0; i < kCalls; ++i) {
      effect.dispatch(vst2::effGetParamDisplay, i % 4, 0, text);
      effect.dispatch(vst2::effGetParamName, i % 4, 0, text);
      effect.dispatch(vst2::effCanDo, 0, 0, const_cast<char*>("plugAsSend"));
      std::memset(text, 0x5A, sizeof text);
      effect.dispatch(vst2::effGetProgramName, 0, 0, text);
      if (std::memchr(text, 0, 25) == nullptr || text[25] != 0x5A) ++badNames;
    }
  };
  const auto names = [&] {
    char name[40];
    for (int i = 0; i < kCalls; ++i) {
      std::snprintf(name, sizeof name, "Take %d of a long session", i);
      effect.dispatch(vst2::effSetProgramName, 0, 0, name);
    }
  };
  runTogether({automation, chunks, rates, mains, texts, names});
  EXPECT_EQ(0, badNames.load());
  audio.join();
  EXPECT_GT(audio.calls(), 0u);
  EXPECT_EQ(0u, audio.nonFinite());
  EXPECT_EQ(0, outOfRange.load());
}

}  // namespace
}  // namespace probe
