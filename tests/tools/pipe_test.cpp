// Standard input and output: "-" as IN reads a pipe, "-" as OUT writes one, for every type,
// and what comes out of the pipe is the very file that the same render writes by name.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/tools/ostrel_runner.h"
#include "tests/tools/test_audio_files.h"
#include "tool_test_paths.h"

namespace ostrel::test {
namespace {

struct PipeCase {
  const char* name;
  const char* inputName;
  int inputFormat;
  const char* type;        // for --type
  const char* outputName;  // the same render by name, for comparison
};

void PrintTo(const PipeCase& c, std::ostream* out) { *out << c.name; }

class PipeTest : public testing::TestWithParam<PipeCase> {
 protected:
  void SetUp() override {
    if (*kVst2PluginPath == '\0') GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  }
};

TEST_P(PipeTest, ThroughBothPipesEqualsTheRenderByName) {
  const PipeCase& test = GetParam();
  const ScratchFolder folder;
  writeAudio(folder / test.inputName, makeTestSignal(2, 20000), 44100, test.inputFormat);
  const std::vector<std::string> options{"--downrez", "0.3", "--type", test.type};

  std::vector<std::string> byName{"render", (folder / test.inputName).string(), (folder / test.outputName).string(), "-q"};
  byName.insert(byName.end(), options.begin(), options.end());
  const RunResult named = runOstrel(byName);
  ASSERT_EQ(named.exitStatus, 0) << named.err;

  std::vector<std::string> piped{"render", "-", "-"};
  piped.insert(piped.end(), options.begin(), options.end());
  const RunResult run = runOstrelThroughPipes(piped, readText(folder / test.inputName));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // The summary cannot go to standard output with the audio: it goes to standard error.
  EXPECT_EQ(run.err.rfind("standard output: 20000 frames", 0), 0u) << run.err;
  EXPECT_EQ(run.out.size(), readText(folder / test.outputName).size());
  EXPECT_TRUE(run.out == readText(folder / test.outputName)) << "the piped file differs from the named one";
}

INSTANTIATE_TEST_SUITE_P(
    Types, PipeTest,
    testing::Values(PipeCase{"Wav", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "wav", "out.wav"},
                    PipeCase{"Flac", "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "flac", "out.flac"},
                    PipeCase{"OggToAiff", "in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "aiff", "out.aiff"},
                    // No extension to go by: --type names the output's type.
                    PipeCase{"FloatWavToCaf", "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "caf", "out-without-extension"}),
    [](const testing::TestParamInfo<PipeCase>& info) { return std::string(info.param.name); });

TEST(Pipe, NothingOnStandardInputIsAFailure) {
  const RunResult run = runOstrelThroughPipes({"render", "-", "-", "--type", "wav"}, "");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "ostrel: cannot read standard input: nothing arrived\n");
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace ostrel::test
