// Integer PCM in and out: 16-bit files keep their format, samples are rounded to the nearest
// step and clipped at full scale instead of wrapping round to the other sign.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tests/tools/ostrel_runner.h"
#include "tests/tools/test_audio_files.h"
#include "tool_test_paths.h"

namespace ostrel::test {
namespace {

// Renders a generated stereo signal through the command-line tool at a setting that overdrives it,
// then compares each sample read back with an in-process reference run on the same input. The
// reference works in float, so expectedStep turns its samples into the integer steps the output
// file should hold. The tests share one fixture, which supplies the scratch folder and skips when
// there is no VST 2 plug-in. Integer outputs must match after rounding and clipping, float output
// must match the reference exactly.
constexpr int kRate = 44100;
constexpr std::int64_t kFrames = 8000;
// DownRez 1 with Bright and Bassis off doubles the signal (a one-frame delay divided by the
// DownRez normaliser, 0.500000005): loud input is driven past full scale.
const std::vector<std::string> kDoubling{"--downrez", "1", "--bright", "1", "--bassis", "0"};
// The reference's counterpart of kDoubling: the two must describe the same settings, or every
// comparison fails.
const ParameterValues kDoublingValues{1.0f, 1.0f, 0.0f, 1.0f};

class IntegerPcmTest : public testing::Test {
 protected:
  void SetUp() override {
    if (*kVst2PluginPath == '\0') GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  }
  // GoogleTest builds a new fixture object for each test, so the fixed names in.wav and out.wav
  // don't clash between tests.
  const ScratchFolder folder;
};

// At 16 bits the scale is 32768: 0.5 gives 16384, 1.0 would give 32768 and is held at 32767, while
// -1.0 fits exactly as -32768. Clamping comes before the cast because an out-of-range double to
// int32 conversion is undefined. Double also holds the 32-bit limit 2147483647 exactly, which
// float could not.
std::int32_t expectedStep(double sample, int bits) {
  const double scale = std::ldexp(1.0, bits - 1);
  return static_cast<std::int32_t>(std::clamp(std::nearbyint(sample * scale), -scale, scale - 1.0));
}

TEST_F(IntegerPcmTest, SixteenBitInAndOutClipsAtFullScale) {
  writeAudio(folder / "in.wav", makeTestSignal(2, kFrames), kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const RunResult run = runOstrel([&] {
    std::vector<std::string> a{"render", (folder / "in.wav").string(), (folder / "out.wav").string(), "-q"};
    a.insert(a.end(), kDoubling.begin(), kDoubling.end());
    return a;
  }());
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // The clip report is expected on standard error even with -q.
  EXPECT_NE(run.err.find("samples clipped at full scale"), std::string::npos) << run.err;

  // The reference starts from the samples as stored, already rounded to 16 bits, because those are
  // what the renderer reads.
  const AudioFileContents in = readAudio(folder / "in.wav");
  const AudioFileContents out = readAudio(folder / "out.wav");
  EXPECT_EQ(out.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const Planar<float> expected = processStereoReference(convert<float>(in.samples), kRate, {{0, kDoublingValues}});
  const Planar<std::int32_t> steps = readIntegerSteps(folder / "out.wav", 16);
  std::int64_t clipped = 0;
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t i = 0; i < steps[c].size(); ++i) {
      ASSERT_EQ(steps[c][i], expectedStep(expected[c][i], 16)) << "channel " << c << " frame " << i;
      if (std::abs(expected[c][i]) >= 1.0f) ++clipped;
    }
  // Guards the test itself: with a quieter signal the loop above could pass without exercising the
  // clipping.
  EXPECT_GT(clipped, 100) << "the test signal should have been driven past full scale";
}

// The name is both the value passed to --format and the test's suffix, so it has to be a spelling
// the tool accepts.
struct IntegerFormatCase {
  const char* name;
  const char* file;
  int expectedFormat;
  int bits;
};

void PrintTo(const IntegerFormatCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class IntegerFormatTest : public IntegerPcmTest, public testing::WithParamInterface<IntegerFormatCase> {};

TEST_P(IntegerFormatTest, FloatInputRoundsToTheNearestStepAndClips) {
  const IntegerFormatCase& test = GetParam();
  writeAudio(folder / "in.wav", makeTestSignal(2, kFrames), kRate, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  std::vector<std::string> a{"render", (folder / "in.wav").string(), (folder / test.file).string(), "--format", test.name, "-q"};
  a.insert(a.end(), kDoubling.begin(), kDoubling.end());
  const RunResult run = runOstrel(a);
  ASSERT_EQ(run.exitStatus, 0) << run.err;

  const AudioFileContents in = readAudio(folder / "in.wav");
  EXPECT_EQ(readAudio(folder / test.file).format, test.expectedFormat);
  const Planar<float> expected = processStereoReference(convert<float>(in.samples), kRate, {{0, kDoublingValues}});
  const Planar<std::int32_t> steps = readIntegerSteps(folder / test.file, test.bits);
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t i = 0; i < steps[c].size(); ++i)
      ASSERT_EQ(steps[c][i], expectedStep(expected[c][i], test.bits)) << "channel " << c << " frame " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, IntegerFormatTest,
    testing::Values(IntegerFormatCase{"pcm24", "out.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 24},
                    // WAV holds 8-bit samples unsigned; the steps are the same.
                    IntegerFormatCase{"pcm8", "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8},
                    // Past 16 bits a WAV file has the extensible header.
                    IntegerFormatCase{"pcm32", "out32.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_32, 32},
                    IntegerFormatCase{"pcm16", "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16}),
    [](const testing::TestParamInfo<IntegerFormatCase>& info) { return std::string(info.param.name); });

TEST_F(IntegerPcmTest, SixteenBitInFloatOutKeepsEveryValue) {
  writeAudio(folder / "in.wav", makeTestSignal(2, kFrames), kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  std::vector<std::string> a{"render", (folder / "in.wav").string(), (folder / "out.wav").string(), "--format", "float", "-q"};
  a.insert(a.end(), kDoubling.begin(), kDoubling.end());
  ASSERT_EQ(runOstrel(a).exitStatus, 0);

  const AudioFileContents in = readAudio(folder / "in.wav");
  const AudioFileContents out = readAudio(folder / "out.wav");
  EXPECT_EQ(out.format, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);
  const Planar<float> expected = processStereoReference(convert<float>(in.samples), kRate, {{0, kDoublingValues}});
  // Exact equality holds even beyond 1.0, since float output needs neither rounding nor clipping.
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t i = 0; i < expected[c].size(); ++i)
      ASSERT_EQ(static_cast<float>(out.samples[c][i]), expected[c][i]) << "channel " << c << " frame " << i;
}

}  // namespace
}  // namespace ostrel::test
