// Files of any channel count through the Audio Unit: one kernel per channel, each seeded in
// channel order from a fresh rand sequence, each equal to the core's chain on its own channel
// but for the rare samples where the kernel's extended-precision dither rounds the other way.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tests/tools/ostrel_runner.h"
#include "tests/tools/test_audio_files.h"
#include "tool_test_paths.h"

namespace ostrel::test {
namespace {

constexpr int kRate = 48000;
constexpr std::int64_t kFrames = 20000;

struct AudioUnitCase {
  const char* name;
  int channels;
  std::vector<std::string> options;
  ParameterValues values;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const AudioUnitCase& c, std::ostream* out) { *out << c.name; }

class AudioUnitRenderTest : public testing::TestWithParam<AudioUnitCase> {
 protected:
  void SetUp() override {
    if (*kAudioUnitPluginPath == '\0') GTEST_SKIP() << "the Audio Unit is not part of this build";
  }
};

TEST_P(AudioUnitRenderTest, EveryChannelIsItsOwnKernel) {
  const AudioUnitCase& test = GetParam();
  const ScratchFolder folder;
  const Planar<float> signal = convert<float>(makeTestSignal(test.channels, kFrames));
  writeAudio(folder / "in.wav", convert<double>(signal), kRate, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

  std::vector<std::string> arguments{"render", (folder / "in.wav").string(), (folder / "out.wav").string(), "--quiet"};
  arguments.insert(arguments.end(), test.options.begin(), test.options.end());
  const RunResult run = runOstrel(arguments);
  ASSERT_EQ(run.exitStatus, 0) << run.err;

  const AudioFileContents out = readAudio(folder / "out.wav");
  ASSERT_EQ(out.samples.size(), static_cast<std::size_t>(test.channels));
  ASSERT_EQ(out.samples[0].size(), static_cast<std::size_t>(kFrames));
  const std::vector<std::uint32_t> seeds = freshNoiseSeeds(test.channels);
  for (int c = 0; c < test.channels; ++c) {
    const std::vector<float> expected = processChannelReference(signal[c], kRate, test.values, seeds[c]);
    std::int64_t roundedOtherWay = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const auto got = static_cast<float>(out.samples[c][i]);
      if (got == expected[i]) continue;
      ++roundedOtherWay;
      // Only ever one step apart in single precision.
      EXPECT_TRUE(std::nextafter(expected[i], got) == got)
          << "channel " << c << " frame " << i << ": " << got << " against " << expected[i];
    }
    EXPECT_LE(roundedOtherWay, 2) << "channel " << c;
  }
}

INSTANTIATE_TEST_SUITE_P(
    ChannelCounts, AudioUnitRenderTest,
    testing::Values(AudioUnitCase{"Mono", 1, {}, ParameterValues{}},
                    AudioUnitCase{"SixChannels", 6, {"--downrez", "0.3", "--bright", "0.4", "--bassis", "0.6", "--output", "0.8", "--block", "300"}, ParameterValues{0.3f, 0.4f, 0.6f, 0.8f}},
                    AudioUnitCase{"StereoForced", 2, {"--via", "au", "--block", "64"}, ParameterValues{}},
                    // The largest block the renderer takes: the unit's maximum frames per slice.
                    AudioUnitCase{"LargestBlock", 3, {"--block", "1048576"}, ParameterValues{}}),
    [](const testing::TestParamInfo<AudioUnitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrel::test
