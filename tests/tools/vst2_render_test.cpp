// Stereo files through the VST 2 plug-in equal, bit for bit, the core's stereo processor on the
// same samples, seeded as a fresh process seeds its one instance.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <bit>
#include <ostream>
#include <string>
#include <vector>

#include "tests/tools/ostrel_runner.h"
#include "tests/tools/test_audio_files.h"
#include "tool_test_paths.h"

namespace ostrel::test {
namespace {

constexpr int kRate = 44100;
constexpr std::int64_t kFrames = 30000;

struct Vst2Case {
  const char* name;
  std::vector<std::string> options;
  ParameterValues values;
  int fileFormat;  // of the input; the output has the same samples in an extensible WAV
  bool doublePrecision = false;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Vst2Case& c, std::ostream* out) { *out << c.name; }

class Vst2RenderTest : public testing::TestWithParam<Vst2Case> {
 protected:
  void SetUp() override {
    if (*kVst2PluginPath == '\0') GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  }
};

// Samples as a file of `format` holds them: float files round to single precision.
Planar<double> asStored(const Planar<double>& signal, int format) {
  if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_DOUBLE) return signal;
  return convert<double>(convert<float>(signal));
}

std::int64_t countBitDifferences(const Planar<double>& expected, const Planar<double>& got) {
  std::int64_t differences = 0;
  for (std::size_t c = 0; c < expected.size(); ++c)
    for (std::size_t i = 0; i < expected[c].size(); ++i)
      if (std::bit_cast<std::uint64_t>(expected[c][i]) != std::bit_cast<std::uint64_t>(got[c][i]))
        ++differences;
  return differences;
}

TEST_P(Vst2RenderTest, EqualsTheCoreBitForBit) {
  const Vst2Case& test = GetParam();
  const ScratchFolder folder;
  const Planar<double> signal = asStored(makeTestSignal(2, kFrames), test.fileFormat);
  writeAudio(folder / "in.wav", signal, kRate, test.fileFormat);

  std::vector<std::string> arguments{"render", (folder / "in.wav").string(), (folder / "out.wav").string(), "--quiet"};
  arguments.insert(arguments.end(), test.options.begin(), test.options.end());
  const RunResult run = runOstrel(arguments);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");

  const AudioFileContents out = readAudio(folder / "out.wav");
  EXPECT_EQ(out.format, SF_FORMAT_WAVEX | (test.fileFormat & SF_FORMAT_SUBMASK));
  EXPECT_EQ(out.sampleRate, kRate);
  ASSERT_EQ(out.samples.size(), 2u);
  ASSERT_EQ(out.samples[0].size(), static_cast<std::size_t>(kFrames));
  const Planar<double> expected =
      test.doublePrecision ? processStereoReference(signal, kRate, {{0, test.values}})
                           : convert<double>(processStereoReference(convert<float>(signal), kRate, {{0, test.values}}));
  EXPECT_EQ(countBitDifferences(asStored(expected, test.fileFormat), out.samples), 0);
}

constexpr int kFloatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr int kDoubleWav = SF_FORMAT_WAV | SF_FORMAT_DOUBLE;
const ParameterValues kSet{0.3f, 0.4f, 0.6f, 0.8f};

INSTANTIATE_TEST_SUITE_P(
    Renders, Vst2RenderTest,
    testing::Values(
        Vst2Case{"Defaults", {}, ParameterValues{}, kFloatWav},
        // Odd block sizes: the state runs on from call to call, so they change nothing.
        Vst2Case{"AllParametersOddBlock", {"--downrez", "0.3", "--bright", "0.4", "--bassis", "0.6", "--output", "0.8", "--block", "37"}, kSet, kFloatWav},
        Vst2Case{"OneFrameBlocks", {"--downrez", "0.3", "--bright", "0.4", "--bassis", "0.6", "--output", "0.8", "--block", "1"}, kSet, kFloatWav},
        Vst2Case{"DoublePrecision", {"--downrez", "0.3", "--bright", "0.4", "--bassis", "0.6", "--output", "0.8", "--precision", "double", "--block", "1000"}, kSet, kDoubleWav, true},
        // Double processing, rounded to single precision only where the file is written.
        Vst2Case{"DoublePrecisionFloatFile", {"--precision", "double"}, ParameterValues{}, kFloatWav, true},
        Vst2Case{"PluginNamedExplicitly", {"--plugin", kVst2PluginPath}, ParameterValues{}, kFloatWav},
        Vst2Case{"ForcedVia", {"--via", "vst2", "--downrez", "1", "--bright", "1", "--bassis", "0"}, ParameterValues{1.0f, 1.0f, 0.0f, 1.0f}, kFloatWav}),
    [](const testing::TestParamInfo<Vst2Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrel::test
