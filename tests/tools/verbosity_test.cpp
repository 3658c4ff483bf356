// What a render prints at each verbosity, and the progress bar asked for with -S: warnings about
// clipped samples come through -q, only --verbosity 0 silences them.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/tools/ostrel_runner.h"
#include "tests/tools/test_audio_files.h"
#include "tool_test_paths.h"

namespace ostrel::test {
namespace {

// The test signal driven past full scale, into 16-bit PCM.
const std::vector<std::string> kClipping{"--downrez", "1", "--bright", "1", "--bassis", "0"};

struct VerbosityCase {
  const char* name;
  std::vector<std::string> options;
  bool summary;
  bool warning;
  bool details;
};

void PrintTo(const VerbosityCase& c, std::ostream* out) { *out << c.name; }

class VerbosityTest : public testing::TestWithParam<VerbosityCase> {};

TEST_P(VerbosityTest, PrintsWhatTheLevelAsks) {
  if (*kVst2PluginPath == '\0') GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  const VerbosityCase& test = GetParam();
  const ScratchFolder folder;
  writeAudio(folder / "in.wav", makeTestSignal(2, 8000), 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  std::vector<std::string> arguments{"render", (folder / "in.wav").string(), (folder / "out.wav").string()};
  arguments.insert(arguments.end(), kClipping.begin(), kClipping.end());
  arguments.insert(arguments.end(), test.options.begin(), test.options.end());
  const RunResult run = runOstrel(arguments);
  ASSERT_EQ(run.exitStatus, 0) << run.err;

  EXPECT_EQ(run.out.find("out.wav: 8000 frames") != std::string::npos, test.summary) << run.out;
  const std::regex warning("ostrel: warning: .*out\\.wav: [0-9]+ samples clipped at full scale \\(the loudest \\+[0-9.]+ dBFS");
  EXPECT_EQ(std::regex_search(run.err, warning), test.warning) << run.err;
  EXPECT_EQ(run.err.find("ostrel: loading the VST 2 plug-in " + std::string(kVst2PluginPath)) != std::string::npos,
            test.details)
      << run.err;
  EXPECT_EQ(run.err.find("ostrel: writing " + (folder / "out.wav").string() + ": WAV (Microsoft), pcm16, 2 ch at 44100 Hz") !=
                std::string::npos,
            test.details)
      << run.err;
  // Nothing but the lines asked for: no progress bar without a terminal.
  EXPECT_EQ(run.err.find('\r'), std::string::npos);
  if (!test.warning && !test.details) {
    EXPECT_EQ(run.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, VerbosityTest,
    testing::Values(VerbosityCase{"Default", {}, true, true, false},
                    VerbosityCase{"Quiet", {"-q"}, false, true, false},
                    VerbosityCase{"LevelOne", {"--verbosity", "1"}, false, true, false},
                    VerbosityCase{"LevelZero", {"-V", "0"}, false, false, false},
                    VerbosityCase{"LevelThree", {"-V3"}, true, true, true},
                    // -S asks for the bar where the level shows one; -q has none.
                    VerbosityCase{"QuietOverridesShowProgress", {"-q", "-S"}, false, true, false}),
    [](const testing::TestParamInfo<VerbosityCase>& info) { return std::string(info.param.name); });

// Each redraw of the bar, the text between two carriage returns.
std::vector<std::string> barLines(const std::string& err) {
  std::vector<std::string> lines;
  for (std::size_t at = err.find('\r'); at != std::string::npos;) {
    const std::size_t next = err.find_first_of("\r\n", at + 1);
    lines.push_back(err.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    at = next == std::string::npos || err[next] == '\n' ? std::string::npos : next;
  }
  return lines;
}

struct ProgressCase {
  const char* name;
  int columns;
  std::string lastLine;  // a regular expression
};

void PrintTo(const ProgressCase& c, std::ostream* out) { *out << c.name; }

class ShowProgressTest : public testing::TestWithParam<ProgressCase> {};

TEST_P(ShowProgressTest, FitsTheWidthAndEndsOnALine) {
  if (*kVst2PluginPath == '\0') GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  const ProgressCase& test = GetParam();
  const ScratchFolder folder;
  writeAudio(folder / "in.wav", makeTestSignal(2, 44100), 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  const RunResult run = runOstrel({"render", (folder / "in.wav").string(), (folder / "out.wav").string(), "-S"},
                                  {"COLUMNS=" + std::to_string(test.columns)});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<std::string> lines = barLines(run.err);
  ASSERT_GE(lines.size(), 2u) << run.err;  // drawn at the start and in its last state
  for (const std::string& line : lines) EXPECT_LT(static_cast<int>(line.size()), test.columns) << line;
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex(test.lastLine))) << lines.back();
  // The log keeps the last state on its own line; the summary still goes to standard output.
  EXPECT_EQ(run.err.back(), '\n');
  EXPECT_NE(run.out.find("out.wav: 44100 frames"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, ShowProgressTest,
    testing::Values(ProgressCase{"Wide", 100, "\\[#{60,}\\] 100%  0:00:0[0-9], 0:00:00 left *"},
                    ProgressCase{"Narrow", 50, "\\[#{15,}\\] 100%  0:00:0[0-9], 0:00:00 left *"},
                    // Too narrow for a bar: the figures alone, cut to the width.
                    ProgressCase{"TooNarrowForABar", 24, "100%  0:00:0[0-9], 0:00:0.*"}),
    [](const testing::TestParamInfo<ProgressCase>& info) { return std::string(info.param.name); });

// Raw samples through a pipe have no length to show a fraction of: the bar shows the time taken
// and the audio done instead.
TEST(ShowProgress, AnUnknownLengthShowsTheAudioDone) {
  if (*kVst2PluginPath == '\0') GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  const std::string samples(48000 * 2 * 2, '\0');  // a second of 16-bit stereo silence
  const RunResult run = runOstrelThroughPipes({"render", "-", "-", "--in-type", "raw", "--in-rate", "48000", "--in-channels",
                                               "2", "--in-format", "pcm16", "--type", "raw", "--format", "pcm16", "-S"},
                                              samples);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out.size(), samples.size());
  const std::vector<std::string> lines = barLines(run.err);
  ASSERT_GE(lines.size(), 2u) << run.err;
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex("0:00:0[0-9], 0:00:01 of audio done *"))) << lines.back();
}

}  // namespace
}  // namespace ostrel::test
