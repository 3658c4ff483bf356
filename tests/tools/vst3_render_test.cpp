// Files through the VST 3 plug-in: stereo through one instance, bit for bit what the VST 2
// plug-in gives in both precisions; any other channel count through one instance per channel on
// the mono bus, each the core's single-channel chain on its own channel with the instance's
// noise word; and the VST 3 plug-in taking the other channel counts where the Audio Unit module
// is not there.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/ostrel_runner.h"
#include "tests/tools/test_audio_files.h"
#include "tool_test_paths.h"

namespace ostrel::test {
namespace {

constexpr int kRate = 44100;
constexpr std::int64_t kFrames = 20000;
const std::vector<std::string> kSettings{"--downrez", "0.3", "--bright", "0.4", "--bassis", "0.6",
                                         "--output", "0.8", "--block", "300"};

class Vst3RenderTest : public testing::Test {
 protected:
  void SetUp() override {
    if (*kVst3BundlePath == '\0') GTEST_SKIP() << "the VST 3 plug-in is not part of this build";
  }

  RunResult render(const ScratchFolder& folder, const std::string& in, const std::string& out,
                   std::vector<std::string> options) {
    std::vector<std::string> arguments{"render", (folder / in).string(), (folder / out).string(),
                                       "--quiet"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), kSettings.begin(), kSettings.end());
    return runOstrel(arguments);
  }
};

TEST_F(Vst3RenderTest, StereoIsTheVst2PluginsOutputInBothPrecisions) {
  const ScratchFolder folder;
  writeAudio(folder / "in.wav", makeTestSignal(2, kFrames), kRate, SF_FORMAT_WAV | SF_FORMAT_DOUBLE);
  for (const char* precision : {"single", "double"}) {
    for (const char* via : {"vst2", "vst3"}) {
      const RunResult run = render(folder, "in.wav", std::string(via) + precision + ".wav",
                                   {"--via", via, "--precision", precision});
      ASSERT_EQ(run.exitStatus, 0) << run.err;
    }
    const AudioFileContents vst2 = readAudio(folder / (std::string("vst2") + precision + ".wav"));
    const AudioFileContents vst3 = readAudio(folder / (std::string("vst3") + precision + ".wav"));
    ASSERT_EQ(vst3.samples.size(), 2u);
    EXPECT_TRUE(vst3.samples == vst2.samples) << precision << " precision";
  }
}

// Instance k draws the noise words 2k and 2k + 1 of a fresh rand sequence, and its mono bus
// runs on the first of them.
TEST_F(Vst3RenderTest, OtherChannelCountsRunAnInstancePerChannel) {
  for (const int channels : {1, 3}) {
    const ScratchFolder folder;
    const Planar<float> signal = convert<float>(makeTestSignal(channels, kFrames));
    writeAudio(folder / "in.wav", convert<double>(signal), kRate, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const RunResult run = render(folder, "in.wav", "out.wav", {"--via", "vst3"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const AudioFileContents out = readAudio(folder / "out.wav");
    ASSERT_EQ(out.samples.size(), static_cast<std::size_t>(channels));
    const std::vector<std::uint32_t> seeds = freshNoiseSeeds(2 * channels);
    for (int c = 0; c < channels; ++c) {
      const std::vector<float> expected = processChannelReference(
          signal[c], kRate, ParameterValues{0.3f, 0.4f, 0.6f, 0.8f}, seeds[2 * c]);
      std::int64_t roundedOtherWay = 0;
      for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto got = static_cast<float>(out.samples[c][i]);
        if (got == expected[i]) continue;
        ++roundedOtherWay;
        // The single-channel chain's extended-precision dither: one step apart at most.
        EXPECT_TRUE(std::nextafter(expected[i], got) == got)
            << channels << " channels, channel " << c << " frame " << i;
      }
      EXPECT_LE(roundedOtherWay, 2) << channels << " channels, channel " << c;
    }
    const RunResult wide = render(folder, "in.wav", "wide.wav", {"--via", "vst3", "--precision", "double"});
    EXPECT_NE(wide.exitStatus, 0);
    EXPECT_NE(wide.err.find("mono bus"), std::string::npos) << wide.err;
  }
}

// A tree with the renderer and the VST 3 bundle but no Audio Unit module: a mono file goes
// through the VST 3 plug-in unasked.
TEST_F(Vst3RenderTest, TakesOtherChannelCountsWhereTheAudioUnitIsMissing) {
  const ScratchFolder folder;
  std::filesystem::create_directories(folder / "tree/bin");
  std::filesystem::create_directories(folder / "tree/plugins/vst3");
  std::filesystem::copy_file(kOstrelBinary, folder / "tree/bin/ostrel");
  std::filesystem::copy(kVst3BundlePath, folder / "tree/plugins/vst3/Ostrel.vst3",
                        std::filesystem::copy_options::recursive);
  writeAudio(folder / "in.wav", makeTestSignal(1, 4000), kRate, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  RunningOstrel running({"render", (folder / "in.wav").string(), (folder / "out.wav").string()},
                        {}, {}, folder / "tree/bin/ostrel");
  const RunResult run = running.wait();
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE((run.out + run.err).find("via vst3"), std::string::npos) << run.out << run.err;
}

}  // namespace
}  // namespace ostrel::test
