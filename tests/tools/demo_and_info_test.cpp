// The first things a user runs: the demo render, a file rendered onto itself, info, --help and
// --version.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "tests/tools/ostrel_runner.h"
#include "tests/tools/test_audio_files.h"
#include "tool_test_paths.h"

namespace ostrel::test {
namespace {

// Runs the ostrel tool as a user would and judges it by exit status, both output streams and the
// files it leaves. A rendering test makes its own ScratchFolder, writes its inputs there, waits
// for the run to end and only then reads the results back, so no test depends on another. Where a
// right answer is hard to state in numbers, two renders are compared byte for byte instead. Tests
// that need a plug-in skip themselves when it was not built; those of help, version and usage run
// in every build.
bool haveVst2() { return *kVst2PluginPath != '\0'; }
// An empty path stands for a plug-in that was not built, so looking at the first character is
// enough. The constant must therefore be a C string and never null.
bool haveAudioUnit() { return *kAudioUnitPluginPath != '\0'; }

TEST(Demo, RendersSecondsOfStereoAndSummarisesOnOneLine) {
  if (!haveVst2()) GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  const ScratchFolder folder;
  const RunResult run = runOstrel({"render", "--demo", (folder / "demo.wav").string()});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");  // no terminal here, so no progress bar
  // Exactly one newline means one complete line: neither a second line nor a line left without its
  // end.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
  // The figures agree with one another: 264600 frames at 44100 Hz are 6.000 s. A change of the
  // demo's length or rate must change all three here and the checks of the file below.
  for (const char* part : {"demo.wav", "264600 frames", "6.000 s", "44100 Hz", "via vst2", "peak", "RMS", "real time"})
    EXPECT_NE(run.out.find(part), std::string::npos) << part << " missing in: " << run.out;

  // The file is read back as well, so the summary cannot pass by merely claiming the right
  // numbers.
  const AudioFileContents demo = readAudio(folder / "demo.wav");
  EXPECT_EQ(demo.sampleRate, 44100);
  ASSERT_EQ(demo.samples.size(), 2u);
  EXPECT_EQ(demo.samples[0].size(), 264600u);
  // Music, not silence: a healthy level on both sides and the sides not identical.
  double sumLeft = 0, sumRight = 0, sumDifference = 0;
  // The left side's length bounds the loop for both sides.
  for (std::size_t i = 0; i < demo.samples[0].size(); ++i) {
    sumLeft += demo.samples[0][i] * demo.samples[0][i];
    sumRight += demo.samples[1][i] * demo.samples[1][i];
    const double d = demo.samples[0][i] - demo.samples[1][i];
    sumDifference += d * d;
  }
  // This is a mean square, not an RMS: 1e-3 corresponds to an RMS of about 0.032, or -30 dBFS.
  EXPECT_GT(sumLeft / demo.samples[0].size(), 1e-3);
  EXPECT_GT(sumRight / demo.samples[1].size(), 1e-3);
  // A sum of squares is zero only if the two sides agree in every sample.
  EXPECT_GT(sumDifference, 0.0);
  // The output is alone in the folder, so no temporary file outlived the render.
  EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"demo.wav"});
}

TEST(Demo, IsTheSameOnEveryRunAndQuietPrintsNothing) {
  if (!haveVst2()) GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  const ScratchFolder folder;
  // The demo is generated, and every fresh process seeds its one instance alike: two renders
  // are the same file, byte for byte.
  const RunResult first = runOstrel({"render", "--demo", (folder / "a.wav").string(), "--quiet"});
  // The short flag stands in another place than the long one above, so both spellings and both
  // positions are covered.
  const RunResult second = runOstrel({"render", "-q", "--demo", (folder / "b.wav").string()});
  ASSERT_EQ(first.exitStatus, 0) << first.err;
  ASSERT_EQ(second.exitStatus, 0) << second.err;
  // The joined text is empty only if all four streams are.
  EXPECT_EQ(first.out + first.err + second.out + second.err, "");
  // Headers are compared along with the samples, so anything in them that varied from run to run
  // would fail this too.
  EXPECT_EQ(readText(folder / "a.wav"), readText(folder / "b.wav"));
}

// Two files are written from the same signal: one is rendered to a new name as the reference, the
// other onto itself. If the output replaced the input before all of it had been read, the two
// results would differ.
TEST(InPlace, RenderingAFileOntoItselfEqualsRenderingItElsewhere) {
  if (!haveVst2()) GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  const ScratchFolder folder;
  writeAudio(folder / "song.wav", makeTestSignal(2, 5000), 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  writeAudio(folder / "copy.wav", makeTestSignal(2, 5000), 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  ASSERT_EQ(runOstrel({"render", (folder / "copy.wav").string(), (folder / "elsewhere.wav").string(), "-q", "--downrez", "0.2"}).exitStatus, 0);
  ASSERT_EQ(runOstrel({"render", (folder / "song.wav").string(), (folder / "song.wav").string(), "-q", "--downrez", "0.2"}).exitStatus, 0);
  EXPECT_EQ(readText(folder / "song.wav"), readText(folder / "elsewhere.wav"));
  // No fourth name may appear: a render in place must clean up whatever it wrote on the way.
  EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"copy.wav", "elsewhere.wav", "song.wav"}));
}

TEST(Info, Vst2ShowsIdentityAndEveryParameterAsAHostSeesIt) {
  if (!haveVst2()) GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  const RunResult run = runOstrel({"info"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // Found without being named, in the build tree's folder for VST 2 plug-ins.
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), std::string("library: ") + kVst2PluginPath);
  for (const char* part : {"Ostrel", "tidewright", "ostl", "2 in, 2 out", "double", "chunks"})
    EXPECT_NE(run.out.find(part), std::string::npos) << part << " missing in:\n" << run.out;
  // Name, default, display text: the plug-in's own answers.
  for (const char* line : {"DownRez", "0.617999", "Bright", "Bassis", "0.381999", "Output", "1.000000"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << " missing in:\n" << run.out;
}

TEST(Info, AudioUnitShowsVersionAndParameterInformation) {
  if (!haveAudioUnit()) GTEST_SKIP() << "the Audio Unit is not part of this build";
  const RunResult run = runOstrel({"info", "--via", "au"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), std::string("library: ") + kAudioUnitPluginPath);
  // The names come from the core's own table, so a parameter added there is checked here without a
  // change to this test.
  for (const ParameterSpec& parameter : kParameters)
    EXPECT_NE(run.out.find(std::string(parameter.name)), std::string::npos) << run.out;
  for (const char* part : {"0x00010000", "latency", "tail"})
    EXPECT_NE(run.out.find(part), std::string::npos) << part << " missing in:\n" << run.out;
}

// Help that was asked for goes to standard output with status 0, unlike the usage text printed
// when the tool is run with no arguments.
TEST(CommandLine, HelpAndVersion) {
  const RunResult help = runOstrel({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  for (const char* part : {"ostrel render IN OUT", "ostrel render --demo OUT", "ostrel info", "'ostrel render --help'"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part << " missing in:\n" << help.out;
  const RunResult renderHelp = runOstrel({"render", "--help"});
  EXPECT_EQ(renderHelp.exitStatus, 0);
  for (const ParameterSpec& parameter : kParameters) {
    // The option is derived from the parameter's name: DownRez becomes --downrez. Lowering the
    // whole string leaves the dashes as they are, and the unsigned char keeps std::tolower within
    // the range it is defined for.
    std::string option = "--" + std::string(parameter.name);
    std::transform(option.begin(), option.end(), option.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_NE(renderHelp.out.find(option), std::string::npos) << option;
  }
  // The whole help line is matched, column spacing included, so a new layout, limit or default has
  // to be changed here as well.
  EXPECT_NE(renderHelp.out.find("--block N                  frames per processing call, 1 to 1048576 (default 512)"),
            std::string::npos) << renderHelp.out;
  const RunResult version = runOstrel({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  // rfind with position 0 can match only at the very start, so a result of 0 means that the text
  // begins with this.
  EXPECT_EQ(version.out.rfind("ostrel ", 0), 0u) << version.out;
}

TEST(CommandLine, AloneItPrintsUsageOnStandardError) {
  const RunResult run = runOstrel({});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("Usage: ostrel render IN OUT", 0), 0u) << run.err;
}

// Every option the help lists is in the README's table, spelt as the help spells it.
TEST(CommandLine, TheReadmeDescribesEveryOption) {
  const std::string readme = readText(std::filesystem::path(kSourceFolder) / "README.md");
  // With an empty README every option below would be reported as missing; one failure here is
  // clearer.
  ASSERT_FALSE(readme.empty());
  for (const char* command : {"render", "info"}) {
    std::string help = runOstrel({command, "--help"}).out;
    // The examples are cut off because their lines are not entries of the option list. Without
    // such a section find gives npos, which std::min turns into the length: erasing from there
    // removes nothing, while erase(npos) would throw.
    help.erase(std::min(help.find("\nExamples:"), help.size()));
    // Visits each line indented by two spaces or more. The option is the next double dash from
    // there, even on a later line, so a wrapped description merely checks the following option
    // again. The last indented line must hold an option itself, since substr throws on npos.
    for (std::size_t at = help.find("\n  "); at != std::string::npos; at = help.find("\n  ", at + 1)) {
      const std::size_t start = help.find("--", at);
      const std::string option = help.substr(start, help.find_first_of(" \n", start) - start);
      if (option == "--help") continue;
      // Only the opening backtick is part of the search, so a table entry that goes on with a
      // value name, such as `--block N`, matches too.
      EXPECT_NE(readme.find("`" + option), std::string::npos) << option << " (" << command << ") is not in the README";
    }
  }
}

TEST(CommandLine, DoubleDashEndsTheOptions) {
  if (!haveVst2()) GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  const ScratchFolder folder;
  writeAudio(folder / "-take.wav", makeTestSignal(2, 2000), 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  // The names must be relative for them to begin with a dash, so the tool is run inside the
  // scratch folder. Without the lone double dash both would be taken for options.
  const RunResult run = runOstrel({"render", "-q", "--", "-take.wav", "--demo.wav"}, {}, folder.path());
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(readAudio(folder / "--demo.wav").samples[0].size(), 2000u);
}

// A word that is also a command's name is a file inside render, and of an option given twice the
// last one counts, so the two renders below are one file.
TEST(CommandLine, AFileNamedLikeACommandAndARepeatedOption) {
  if (!haveVst2()) GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  const ScratchFolder folder;
  writeAudio(folder / "info", makeTestSignal(2, 2000), 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  // If the first value counted, this file would be rendered with 0.9 and differ from the one
  // below.
  const RunResult twice = runOstrel({"render", "-q", "info", "twice.wav", "--bright", "0.9", "--bright", "0.1"}, {}, folder.path());
  const RunResult once = runOstrel({"render", "-q", "info", "once.wav", "--bright", "0.1"}, {}, folder.path());
  ASSERT_EQ(twice.exitStatus, 0) << twice.err;
  ASSERT_EQ(once.exitStatus, 0) << once.err;
  EXPECT_EQ(readText(folder / "twice.wav"), readText(folder / "once.wav"));
}

struct SummaryCase {
  // Also becomes the end of the test's name in GoogleTest, so it must be unique in the table and
  // made of letters, digits and underscores.
  const char* name;
  std::int64_t frames;
  double value;                        // every sample, or the test signal if 0
  std::vector<std::string> expected;   // in the line
  std::vector<std::string> forbidden;  // nowhere in it
  int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;  // of the input, and so of the output
};

// GoogleTest finds this through the argument's namespace, so it must stay beside SummaryCase.
void PrintTo(const SummaryCase& c, std::ostream* out) { *out << c.name; }

class SummaryTest : public testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryTest, TheLineIsSane) {
  if (!haveVst2()) GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  const SummaryCase& test = GetParam();
  const ScratchFolder folder;
  Planar<double> signal = makeTestSignal(2, test.frames);
  // NaN compares unequal to 0, so the NaN case is filled here like any other constant.
  if (test.value != 0.0)
    for (std::vector<double>& channel : signal) std::fill(channel.begin(), channel.end(), test.value);
  // Two channels of 4000 samples less this one leave the 7999 NaN samples the case expects, and
  // 0.5 is -6.0 dBFS, its expected peak.
  if (std::isnan(test.value)) signal[0][0] = 0.5;  // something finite to measure besides
  writeAudio(folder / "in.wav", signal, 44100, test.format);
  const RunResult run = runOstrel({"render", (folder / "in.wav").string(), (folder / "out.wav").string()});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // After the output's name, which is the test's own.
  const std::string line = run.out.substr(run.out.find("out.wav") + 7);
  for (const std::string& part : test.expected) EXPECT_NE(line.find(part), std::string::npos) << part << " missing in: " << line;
  // The search leaves out the path before the output's name, because a scratch folder's name could
  // happen to contain a forbidden text.
  for (const std::string& part : test.forbidden) EXPECT_EQ(line.find(part), std::string::npos) << part << " in: " << line;
}

// In the 16-bit case the input is silent as well: 1e-9 is far below half a 16-bit step, about
// 1.5e-5, so writing in.wav already rounds it to zero. That is why both levels are -inf there,
// while 6.6e-17 survives in a float file and is shown as below -200.
INSTANTIATE_TEST_SUITE_P(
    Inputs, SummaryTest,
    testing::Values(SummaryCase{"OneFrame", 1, 0.0, {": 1 frame (0.000 s"}, {"frames", " 0.0x"}},
                    // A level of -323.6 dBFS is no figure worth printing.
                    SummaryCase{"AlmostSilence", 4000, 6.6e-17, {"peak < -200 -> ", "RMS < -200 -> "}, {"-32", "nan"}},
                    // The noise words and dither round away in 16 bits: the file written is silent.
                    SummaryCase{"SilenceIn16Bits", 4000, 1e-9, {"peak -inf -> -inf dBFS, RMS -inf -> -inf dBFS"}, {"< -200"}, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                    SummaryCase{"NaN", 4000, std::nan(""), {"7999 NaN or infinite input samples read as silence", "peak -6.0 ->"}, {"nan"}}),
    [](const testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrel::test
