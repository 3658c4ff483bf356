// Real-time safety of the LADSPA plug-in's audio-thread calls, as the VST 2 one is probed
// (audio_thread_probe.h): run at frame counts of 1 to 8192, apart and in place, with every kind
// of control value, and what a host does around it on the same thread (activate again, connect
// ports anew). None may allocate, lock or call the system.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "audio_thread_probe.h"
#include "ladspa_host.h"

namespace probe {
namespace {

using ladspahost::Instance;
using ladspahost::Placement;
using ladspahost::Stereo;

// Runs made, and those that wrote the host's outputs: a run that returned early, before the
// processing, would not count as processed.
struct Made {
  std::uint64_t runs = 0;
  std::uint64_t processed = 0;
  std::uint64_t otherCalls = 0;
};

TEST(LadspaRealTimeSafety, AudioThreadCallsNeitherAllocateNorLockNorCallTheSystem) {
  ASSERT_NE(ladspahost::library().descriptor, nullptr) << ladspahost::library().library.error();
  constexpr std::uint32_t kMaxFrames = 8192;
  Instance apart(48000, kMaxFrames, Placement::kSeparate);
  Instance inPlace(44100, kMaxFrames, Placement::kInPlace);
  ASSERT_TRUE(apart.valid() && inPlace.valid());
  Stereo input{std::vector<float>(kMaxFrames, 0.25f), std::vector<float>(kMaxFrames, -0.5f)};
  input[0][7] = std::numeric_limits<float>::quiet_NaN();
  input[1][9] = 1e-30f;
  Stereo output{std::vector<float>(kMaxFrames), std::vector<float>(kMaxFrames)};
  const float values[] = {0.0f, 0.1f, 0.618f, 1.0f, 1.5f, -1.0f, 1e-30f,
                          std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()};
  const std::uint32_t frames[] = {1, 2, 3, 4, 63, 64, 65, 511, 512, 4096, 8192};

  const auto calls = [&](int rounds) {
    Made made;
    for (int r = 0; r < rounds; ++r)
      for (std::size_t k = 0; k < std::size(frames); ++k) {
        const auto value = [&](std::size_t i) { return values[(r * 3 + k + i) % std::size(values)]; };
        for (Instance* fx : {&apart, &inPlace}) {
          fx->set({value(0), value(1), value(2), value(3)});
          fx->fillOutputs(7.0f);
          fx->run(input, output, 0, frames[k]);
          ++made.runs;
          made.processed += output[0][0] != 7.0f && output[1][frames[k] - 1] != 7.0f;
        }
        if (k % 4 == 0) {
          apart.activate();
          inPlace.connectAll();
          made.otherCalls += 2;
        }
      }
    return made;
  };
  calls(1);  // every call once, before anything is counted

  std::string error;
  const auto report = probeInChild([&] { return calls(30); }, error);
  ASSERT_TRUE(report) << error;
  expectRealTimeSafe(*report);
  EXPECT_EQ(30u * 11 * 2, report->made.runs);
  EXPECT_EQ(report->made.runs, report->made.processed);
  EXPECT_EQ(30u * 3 * 2, report->made.otherCalls);
}

}  // namespace
}  // namespace probe
