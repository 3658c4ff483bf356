// Automation: every change lands on its own frame, wherever that falls in a processing block,
// so the render equals the core run with its calls split at exactly those frames.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <string>
#include <vector>

#include "tests/tools/ostrel_runner.h"
#include "tests/tools/test_audio_files.h"
#include "tool_test_paths.h"

namespace ostrel::test {
namespace {

constexpr int kRate = 44100;
constexpr std::int64_t kFrames = 12000;

class AutomationTest : public testing::Test {
 protected:
  void SetUp() override {
    if (*kVst2PluginPath == '\0') GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
    writeAudio(folder / "in.wav", convert<double>(input), kRate, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  }

  Planar<float> renderWith(const std::string& automation, std::vector<std::string> options) {
    writeText(folder / "automation.txt", automation);
    std::vector<std::string> arguments{"render", (folder / "in.wav").string(), (folder / "out.wav").string(),
                                       "--quiet", "--automation", (folder / "automation.txt").string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const RunResult run = runOstrel(arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    warnings = run.err;
    return convert<float>(readAudio(folder / "out.wav").samples);
  }

  const ScratchFolder folder;
  std::string warnings;  // of the last render
  const Planar<float> input = convert<float>(makeTestSignal(2, kFrames));
};

std::int64_t firstDifference(const Planar<float>& a, const Planar<float>& b) {
  for (std::size_t i = 0; i < a[0].size(); ++i)
    for (std::size_t c = 0; c < 2; ++c)
      if (std::bit_cast<std::uint32_t>(a[c][i]) != std::bit_cast<std::uint32_t>(b[c][i]))
        return static_cast<std::int64_t>(i);
  return -1;
}

TEST_F(AutomationTest, ChangesLandOnTheirFramesInsideBlocks) {
  // With 512-frame blocks, frame 441 falls inside the first block and 2205 inside the fifth.
  const Planar<float> got = renderWith(
      "# seconds parameter value\n"
      "0      Bassis  0.7   # at the start: wins over --bassis\n"
      "\n"
      "0.01   output  0.5\n"
      "0.01   BRIGHT  0.3\n"
      "0.05   DownRez 0.2\n"
      "0.05   downrez 0.45  # the later line for the same frame wins\n"
      "0.2    Output  0.9\n",  // 8820, still inside the file
      {"--bassis", "0.1", "--downrez", "0.8"});

  ParameterValues values;
  values.downRez = 0.8f;
  values.bassis = 0.7f;
  std::vector<ParameterSegment> segments{{0, values}};
  values.output = 0.5f;
  values.bright = 0.3f;
  segments.push_back({441, values});
  values.downRez = 0.45f;
  segments.push_back({2205, values});
  values.output = 0.9f;
  segments.push_back({8820, values});
  const Planar<float> expected = processStereoReference(input, kRate, segments);
  EXPECT_EQ(firstDifference(expected, got), -1);

  // The same changes one frame late must not pass: the comparison sees where a change lands.
  std::vector<ParameterSegment> late = segments;
  late[1].frame += 1;
  EXPECT_EQ(firstDifference(processStereoReference(input, kRate, late), got), 441);
  EXPECT_EQ(warnings, "ostrel: warning: " + (folder / "automation.txt").string() +
                          ":2: Bassis 0.7 at the start replaces --bassis 0.1\n");
}

// A time between frames lands on the nearest one: 0.01002 s is frame 441.88, so 442; 0.05001 s
// is frame 2205.44, so 2205.
TEST_F(AutomationTest, ATimeBetweenFramesLandsOnTheNearest) {
  const Planar<float> got = renderWith("0.01002 Output 0.5\n0.05001 Bright 0.3\n", {});
  ParameterValues values;
  std::vector<ParameterSegment> segments{{0, values}};
  values.output = 0.5f;
  segments.push_back({442, values});
  values.bright = 0.3f;
  segments.push_back({2205, values});
  EXPECT_EQ(firstDifference(processStereoReference(input, kRate, segments), got), -1);
}

TEST_F(AutomationTest, ChangesPastTheEndAreHarmlessButSaidToBe) {
  const Planar<float> got = renderWith("0.2 Bright 0.618034\n100 Output 0.25\n", {});
  EXPECT_EQ(firstDifference(processStereoReference(input, kRate, {{0, ParameterValues{}}}), got), -1);
  EXPECT_EQ(warnings, "ostrel: warning: " + (folder / "automation.txt").string() +
                          ":2: the change of Output at 100.000 s comes after the end of the input (0.272 s) "
                          "and has no effect\n");
}

TEST_F(AutomationTest, ManyChangesPastTheEndAreOneWarning) {
  std::string automation = "0.2 Bright 0.618034\n";
  for (int i = 0; i < 1000; ++i) automation += "100 Output 0.25\n";
  renderWith(automation, {});
  EXPECT_EQ(warnings, "ostrel: warning: " + (folder / "automation.txt").string() +
                          ":2: the change of Output at 100.000 s comes after the end of the input (0.272 s) "
                          "and has no effect, nor have 999 more changes after it\n");
}

// Some editors begin a UTF-8 file with a byte-order mark; the first line is read without it.
TEST_F(AutomationTest, AByteOrderMarkIsNotPartOfTheFirstLine) {
  const Planar<float> got = renderWith("\xEF\xBB\xBF" "0 Bright 0.3\n", {});
  ParameterValues values;
  values.bright = 0.3f;
  EXPECT_EQ(firstDifference(processStereoReference(input, kRate, {{0, values}}), got), -1);
  EXPECT_EQ(warnings, "");
}

// "--automation -" reads the same lines from standard input; its warnings name it so.
TEST_F(AutomationTest, StandardInputIsAFileToo) {
  writeText(folder / "automation.txt", "0.01 output 0.5\n100 Bright 0.2\n");
  const int lines = ::open((folder / "automation.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lines, 0);
  const RunResult run =
      RunningOstrel({"render", (folder / "in.wav").string(), (folder / "out.wav").string(), "-q", "--automation", "-"},
                    {}, {}, {}, {lines, -1})
          .wait();
  ::close(lines);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  ParameterValues values;
  std::vector<ParameterSegment> segments{{0, values}};
  values.output = 0.5f;
  segments.push_back({441, values});
  EXPECT_EQ(firstDifference(processStereoReference(input, kRate, segments), convert<float>(readAudio(folder / "out.wav").samples)), -1);
  EXPECT_EQ(run.err.rfind("ostrel: warning: standard input:2: the change of Bright at 100.000 s", 0), 0u) << run.err;
}

}  // namespace
}  // namespace ostrel::test
