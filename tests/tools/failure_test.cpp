// Every way a render can fail: one line on standard error naming the cause, a non-zero exit,
// the existing output file untouched and no temporary file left behind.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/tools/ostrel_runner.h"
#include "tests/tools/test_audio_files.h"
#include "tool_test_paths.h"

namespace ostrel::test {
namespace {

// Drives the ostrel tool into one failure per table row and holds every row to the same promises.
// A run fills a fresh folder with good and damaged inputs, puts this known text where the output
// would go, lists the folder, starts the tool, then compares message, output and listing. The
// table is built before any folder exists, so its paths hold a placeholder that is replaced just
// before the run. The damaged files are either cut from good ones or put together byte by byte. An
// output folder that does not exist has a test of its own, as no earlier output can lie in it.
constexpr const char* kPrecious = "an earlier render that must survive\n";

// In the arguments, "{dir}" stands for the test's folder. The folder holds a valid stereo
// in.wav, a mono mono.wav, a FLAC file cut off in the middle (cut.flac), a WAV and an AU file
// whose headers announce more than they hold (cut.wav, cut.au), a WAV file of 0 Hz
// (zero-rate.wav), AIFF files of NaN, infinite, huge, 0 and subnormal rates (*-rate.aiff), a text
// file notes.txt, an automation file per case (auto.txt) and the existing output out.wav (or
// whatever `output` names).
struct FailureCase {
  // Also becomes the end of the test's name in GoogleTest, so it must be unique in the table and
  // made of letters, digits and underscores.
  const char* name;
  std::vector<std::string> arguments;
  // Looked for anywhere in the message once "{dir}" has been replaced, so a row need only give the
  // telling part.
  std::string expectedInMessage;
  int exitStatus;
  // Written to auto.txt for every row, though only rows that pass that file to --automation make
  // the tool read it. Rows are filled in by position: one that sets a later field must spell out
  // this one and the environment too, as in "", {}, "out.flac".
  std::string automation = "";
  // Entries have the form NAME=value, and "{dir}" is replaced in them as in the arguments.
  std::vector<std::string> environment = {};
  // The file that must survive. It has to be the one the arguments name as output, or the check
  // would watch a file the tool was never asked to write. With "in.wav" the input itself is
  // watched and keeps its own content.
  std::string output = "out.wav";
  bool needsVst2 = false;  // fails only once the render is under way
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// A 16-bit stereo AIFF file of 100 frames whose COMM chunk gives the rate as these 10 bytes of
// an 80-bit extended float.
std::string aiffWithRate(const std::string& rate) {
  // AIFF numbers are big-endian, so the highest byte goes first: field(408, 4) gives the bytes 00
  // 00 01 98.
  const auto field = [](std::uint32_t value, int bytes) {
    std::string text;
    for (int i = bytes - 1; i >= 0; --i) text += static_cast<char>((value >> (8 * i)) & 0xFFu);
    return text;
  };
  // 100 frames of 2 channels at 2 bytes a sample are 400 bytes, the count the chunk sizes below
  // rely on.
  const std::string data(400, '\x11');
  // The chunk's 18 bytes are 2 for the channels, 4 for the frames, 2 for the bits and 10 for the
  // rate. A rate of any other length would make that size wrong and shift everything after it.
  const std::string comm = "COMM" + field(18, 4) + field(2, 2) + field(100, 4) + field(16, 2) + rate;
  // The 8 bytes beyond the data are the chunk's offset and block size, both 0.
  const std::string ssnd = "SSND" + field(8 + 400, 4) + field(0, 4) + field(0, 4) + data;
  const std::string body = "AIFF" + comm + ssnd;
  // The outer size counts what follows it: 4 bytes of "AIFF", 26 of COMM and 416 of SSND make 446.
  return "FORM" + field(static_cast<std::uint32_t>(body.size()), 4) + body;
}

// A 16-bit stereo WAV header that says 0 Hz, and a little silence.
std::string zeroRateWav() {
  // WAV numbers are little-endian, so the lowest byte goes first, the reverse of the AIFF builder:
  // field(436, 4) gives the bytes B4 01 00 00.
  const auto field = [](std::uint32_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i) text += static_cast<char>((value >> (8 * i)) & 0xFFu);
    return text;
  };
  const std::string data(400, '\0');
  // The 36 bytes beyond the data are 4 of "WAVE", 24 of the format chunk and 8 of the data chunk's
  // header. Sample rate and byte rate are 0, while the rest is consistent, 4 bytes a frame for two
  // 16-bit channels, so that the rate is the only reason to refuse the file.
  return "RIFF" + field(36 + 400, 4) + "WAVEfmt " + field(16, 4) + field(1, 2) + field(2, 2) + field(0, 4) +
         field(0, 4) + field(4, 2) + field(16, 2) + "data" + field(400, 4) + data;
}

class RenderFailureTest : public testing::TestWithParam<FailureCase> {};

// Takes the strings by value and returns the changed copy, so the table's rows stay as they are
// for a repeated run.
std::vector<std::string> substitute(std::vector<std::string> arguments, const std::string& dir) {
  // Searches again from the start after each replacement, so a string may hold the placeholder
  // more than once. The folder's path must not contain "{dir}" itself, or the loop would never
  // end. The 5 is the placeholder's length.
  for (std::string& a : arguments)
    for (std::size_t at; (at = a.find("{dir}")) != std::string::npos;) a.replace(at, 5, dir);
  return arguments;
}

TEST_P(RenderFailureTest, SaysWhyOnOneLineAndKeepsTheOutput) {
  const FailureCase& test = GetParam();
  // Rows without this flag run in every build, so their error has to show up even where no VST 2
  // plug-in was built.
  if (test.needsVst2 && *kVst2PluginPath == '\0') GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  const ScratchFolder folder;
  writeAudio(folder / "in.wav", makeTestSignal(2, 2000), 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  writeAudio(folder / "cut.flac", makeTestSignal(2, 40000), 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  const std::string flac = readText(folder / "cut.flac");
  // Keeps the beginning, header included, so the file still opens and the error comes in the
  // middle of reading. The multiplication must come first: 3 / 5 alone is 0 in whole numbers.
  writeText(folder / "cut.flac", flac.substr(0, flac.size() * 3 / 5));
  // 8000 frames at 8000 Hz are the 1.000 s that the expected message quotes.
  writeAudio(folder / "cut.wav", makeTestSignal(2, 8000), 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const std::string wav = readText(folder / "cut.wav");
  // The audio alone is 8000 * 4 = 32000 bytes, so about 14000 bytes remain: fewer than half the
  // announced frames, with the header still announcing all of them.
  writeText(folder / "cut.wav", wav.substr(0, wav.size() * 7 / 16));
  writeAudio(folder / "cut.au", makeTestSignal(2, 8000), 8000, SF_FORMAT_AU | SF_FORMAT_PCM_16);
  const std::string au = readText(folder / "cut.au");
  writeText(folder / "cut.au", au.substr(0, au.size() * 7 / 16));
  writeText(folder / "zero-rate.wav", zeroRateWav());
  // The length is given because the bytes contain zeros: without it the string would end at the
  // first one and the header would come out too short.
  writeText(folder / "nan-rate.aiff", aiffWithRate(std::string("\x7F\xFF\xC0\0\0\0\0\0\0\0", 10)));
  writeText(folder / "inf-rate.aiff", aiffWithRate(std::string("\x7F\xFF\x80\0\0\0\0\0\0\0", 10)));
  writeText(folder / "huge-rate.aiff", aiffWithRate(std::string("\x7F\xFE\x80\0\0\0\0\0\0\0", 10)));  // about 1e4932
  writeText(folder / "zero-rate.aiff", aiffWithRate(std::string(10, '\0')));
  // Not all bytes are zero here, so comparing the 80-bit value with exactly 0 would not catch this
  // rate.
  writeText(folder / "subnormal-rate.aiff", aiffWithRate(std::string(9, '\0') + "\x01"));
  writeAudio(folder / "mono.wav", makeTestSignal(1, 2000), 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  writeText(folder / "notes.txt", "not audio\n");
  writeText(folder / "auto.txt", test.automation);
  // Such a row needs in.wav as a valid input, so it must not be overwritten with the marker text
  // below; its own bytes are compared instead.
  const bool outputIsInput = test.output == "in.wav";
  // Has to be read before the tool runs. It is used only when the output is the input; otherwise
  // the marker text is what must be found afterwards.
  const std::string before = readText(folder / test.output);
  if (!outputIsInput) writeText(folder / test.output, kPrecious);
  // Taken after the last file has been set up, so any difference later on is the tool's doing.
  const std::vector<std::string> filesBefore = folder.fileNames();

  // The environment is substituted like the arguments, because some rows pass a plug-in path
  // inside the folder through a variable.
  const RunResult run = runOstrel(substitute(test.arguments, folder.path().string()),
                                  substitute(test.environment, folder.path().string()));

  EXPECT_EQ(run.exitStatus, test.exitStatus);
  // One newline exactly: a cause reported twice, or a warning beside it, fails the row.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.err.rfind("ostrel: ", 0), 0u) << run.err;
  // substitute works on lists, so the message goes in as a list of one and comes out as its first
  // element.
  const std::string expected = substitute({test.expectedInMessage}, folder.path().string())[0];
  EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  // Compares the content, not just the existence, so an output that was replaced, cut short or
  // emptied is noticed.
  EXPECT_EQ(readText(folder / test.output), outputIsInput ? before : kPrecious);
  // Equal listings rule out both a leftover temporary file and a file that was deleted.
  EXPECT_EQ(folder.fileNames(), filesBefore);
}

// The status of a command line that is refused as such: an unknown command or option, a value out
// of range, a wrong number of files.
constexpr int kBadCommandLine = 2;
// The status of a request that is well formed but cannot be carried out, such as an input that is
// absent or a .flac file asked to hold float samples.
constexpr int kFailed = 1;

// Puts the given words after a command that is valid by itself, so they are the only cause of the
// failure: render({"-d"}) gives render, the input, the output and -d. A row that needs other files
// spells out its whole command instead.
std::vector<std::string> render(std::vector<std::string> more) {
  std::vector<std::string> a{"render", "{dir}/in.wav", "{dir}/out.wav"};
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Causes, RenderFailureTest,
    testing::Values(
        FailureCase{"MissingInput", {"render", "{dir}/absent.wav", "{dir}/out.wav"}, "cannot read input '{dir}/absent.wav': no such file or folder", kFailed},
        FailureCase{"InputNotAudio", {"render", "{dir}/notes.txt", "{dir}/out.wav"}, "cannot read input '{dir}/notes.txt'", kFailed},
        FailureCase{"InputIsAFolder", {"render", "{dir}", "{dir}/out.wav"}, "it is a directory", kFailed},
        FailureCase{"UnknownCommand", {"remix", "{dir}/in.wav", "{dir}/out.wav"}, "unknown command 'remix' (the commands are render and info", kBadCommandLine},
        FailureCase{"CommandTypo", {"rendr", "{dir}/in.wav", "{dir}/out.wav"}, "unknown command 'rendr'; did you mean 'render'?", kBadCommandLine},
        // A forgotten OUT must not make IN the output of anything.
        FailureCase{"OutputMissing", {"render", "{dir}/in.wav", "--downrez", "0.3"}, "render needs IN and OUT, and was given one file", kBadCommandLine, "", {}, "in.wav"},
        FailureCase{"NoFiles", {"render", "--downrez", "0.3"}, "render needs IN and OUT (or --demo OUT)", kBadCommandLine},
        FailureCase{"DemoWithTwoFiles", {"render", "--demo", "{dir}/in.wav", "{dir}/out.wav"}, "render --demo takes one file, OUT, and was given 2", kBadCommandLine},
        FailureCase{"UnknownOption", render({"--frobnicate"}), "unknown option '--frobnicate' (ostrel render --help lists the options)", kBadCommandLine},
        FailureCase{"OptionTypo", render({"--downrezz", "0.2"}), "unknown option '--downrezz'; did you mean '--downrez'?", kBadCommandLine},
        FailureCase{"OptionInCapitals", render({"--Downrez", "0.2"}), "unknown option '--Downrez'; did you mean '--downrez'?", kBadCommandLine},
        FailureCase{"UnknownShortOption", render({"-d"}), "unknown option '-d'", kBadCommandLine},
        FailureCase{"FlagWithValue", render({"--quiet=yes"}), "ostrel: --quiet: takes no value", kBadCommandLine},
        FailureCase{"ShortFlagWithValue", render({"-q=1"}), "ostrel: -q: takes no value", kBadCommandLine},
        FailureCase{"UnknownFileType", render({"--type", "mp4"}), "--type: unknown file type 'mp4'", kBadCommandLine},
        FailureCase{"StandardOutputWithoutType", {"render", "{dir}/in.wav", "-"}, "standard output has no name to tell its file type: give it with --type", kFailed},
        FailureCase{"TooManyFiles", render({"{dir}/third.wav"}), "render takes two files, IN and OUT, and was given 3", kBadCommandLine},
        FailureCase{"ValueAboveOne", render({"--bright", "1.5"}), "--bright: '1.5' is not a number from 0 to 1", kBadCommandLine},
        FailureCase{"ValueBelowZero", render({"--output", "-0.1"}), "--output: '-0.1'", kBadCommandLine},
        FailureCase{"ValueNotANumber", render({"--downrez", "half"}), "--downrez: 'half'", kBadCommandLine},
        FailureCase{"ValueNaN", render({"--bassis", "nan"}), "--bassis: 'nan'", kBadCommandLine},
        FailureCase{"ValueMissing", render({"--bassis"}), "ostrel: --bassis: the value is missing", kBadCommandLine},
        FailureCase{"VerbosityTooHigh", render({"-V=4"}), "ostrel: --verbosity: '4' is not a whole number from 0 to 3", kBadCommandLine},
        FailureCase{"QuietAndVerbosity", render({"-q", "-V", "3"}), "-q is --verbosity 1: give one of the two", kBadCommandLine},
        FailureCase{"UnknownPrecision", render({"--precision", "quad"}), "--precision: 'quad'", kBadCommandLine},
        FailureCase{"BlockZero", render({"--block", "0"}), "--block: '0'", kBadCommandLine},
        FailureCase{"BlockNotWhole", render({"--block", "12.5"}), "--block: '12.5'", kBadCommandLine},
        FailureCase{"UnknownVia", render({"--via", "lv2"}), "--via: 'lv2'", kBadCommandLine},
        FailureCase{"RawInputDetailsWithoutRaw", render({"--in-rate", "44100"}), "--in-rate: only with --in-type raw", kBadCommandLine},
        FailureCase{"RawInputIncomplete", render({"--in-type", "raw", "--in-rate", "44100"}), "--in-type raw needs --in-rate, --in-channels and --in-format", kBadCommandLine},
        FailureCase{"InputTypeNotRaw", render({"--in-type", "wav"}), "--in-type: 'wav' is not raw", kBadCommandLine},
        FailureCase{"RawInputRateZero", render({"--in-type", "raw", "--in-rate", "0", "--in-channels", "2", "--in-format", "pcm16"}), "--in-rate: '0'", kBadCommandLine},
        FailureCase{"RawInputOfMp3", render({"--in-type", "raw", "--in-rate", "44100", "--in-channels", "2", "--in-format", "mp3"}), "--in-format: 'mp3' is not a raw sample format", kBadCommandLine},
        FailureCase{"NullOutputWithoutInput", {"render", "-n"}, "render -n needs IN", kBadCommandLine},
        FailureCase{"UnknownSampleFormat", render({"--format", "pcm12"}), "--format: unknown sample format 'pcm12'", kBadCommandLine},
        FailureCase{"SampleFormatTheFileCannotHold", {"render", "{dir}/in.wav", "{dir}/out.flac", "--format", "float"}, "--format: a .flac file cannot hold float", kFailed, "", {}, "out.flac"},
        FailureCase{"OpusAtCdRate", {"render", "{dir}/in.wav", "{dir}/out.opus"}, "Opus runs at 8000, 12000, 16000, 24000 or 48000 Hz only, and the input is 44100 Hz", kFailed, "", {}, "out.opus"},
        FailureCase{"Mp3OfVorbis", {"render", "{dir}/in.wav", "{dir}/out.mp3", "--format", "vorbis"}, "--format: a .mp3 file holds mp3 samples only", kFailed, "", {}, "out.mp3"},
        FailureCase{"CompressionOfPcm", render({"-C", "0.5"}), "--compression: a .wav file with float samples has no compression level", kFailed},
        FailureCase{"CompressionAboveOne", render({"--compression", "8"}), "--compression: '8' is not a number from 0 to 1", kBadCommandLine},
        FailureCase{"UnknownOutputType", {"render", "{dir}/in.wav", "{dir}/out.xyz"}, "cannot tell the output file type", kFailed, "", {}, "out.xyz"},
        FailureCase{"MonoThroughVst2", {"render", "{dir}/mono.wav", "{dir}/out.wav", "--via", "vst2"}, "stereo only", kFailed},
        FailureCase{"DoubleThroughAudioUnit", render({"--via", "au", "--precision", "double"}), "--precision double", kFailed},
        FailureCase{"AutomationMissing", render({"--automation", "{dir}/absent.txt"}), "cannot read automation file '{dir}/absent.txt': no such file or folder", kFailed},
        FailureCase{"AutomationIsAFolder", render({"--automation", "{dir}"}), "cannot read automation file '{dir}': it is a directory", kFailed},
        FailureCase{"AutomationAndInputFromStandardInput", {"render", "-", "{dir}/out.wav", "--automation", "-"}, "--automation -: standard input is IN already", kBadCommandLine},
        FailureCase{"AutomationParameterTypo", render({"--automation", "{dir}/auto.txt"}), "auto.txt:1: unknown parameter 'Brigth'; did you mean 'Bright'?", kFailed, "0 Brigth 0.5\n"},
        FailureCase{"AutomationUnknownParameter", render({"--automation", "{dir}/auto.txt"}), "auto.txt:2: unknown parameter 'Wobble' (the parameters are DownRez, Bright, Bassis, Output)", kFailed, "0 Bright 0.5\n1 Wobble 0.5\n"},
        FailureCase{"AutomationValueOutOfRange", render({"--automation", "{dir}/auto.txt"}), "auto.txt:1: value '2' of Output", kFailed, "0.5 output 2\n"},
        FailureCase{"AutomationNegativeTime", render({"--automation", "{dir}/auto.txt"}), "auto.txt:1: time '-1'", kFailed, "-1 output 0.5\n"},
        // A device that never ends is bounded, and the message names it.
        FailureCase{"AutomationFromDevZero", render({"--automation", "/dev/zero"}), "cannot read automation file '/dev/zero': it holds more than 64 MiB", kFailed},
        FailureCase{"AutomationFromDevUrandom", render({"--automation", "/dev/urandom"}), "cannot read automation file '/dev/urandom': it holds more than 64 MiB", kFailed},
        // A huge word is cut in the message, which says how long it was.
        FailureCase{"AutomationHugeWord", render({"--automation", "{dir}/auto.txt"}), "auto.txt:1: unknown parameter 'WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW...' (1000000 bytes) (the parameters are", kFailed, "0 " + std::string(1000000, 'W') + " 0.5\n"},
        FailureCase{"AutomationMalformedLine", render({"--automation", "{dir}/auto.txt"}), "auto.txt:3: expected 'SECONDS PARAMETER VALUE'", kFailed, "# fine\n\n0.5 output\n"},
        FailureCase{"PluginOptionMissingFile", render({"--plugin", "{dir}/absent.so"}), "'{dir}/absent.so' (given by --plugin): no such file or folder", kFailed},
        FailureCase{"PluginIsAFolder", render({}), "'{dir}' (given by OSTREL_VST2_PLUGIN): it is a directory", kFailed, "", {"OSTREL_VST2_PLUGIN={dir}"}},
        FailureCase{"PluginNotALibrary", render({}), "cannot load the VST 2 plug-in '{dir}/notes.txt'", kFailed, "", {"OSTREL_VST2_PLUGIN={dir}/notes.txt"}},
        FailureCase{"PluginWithoutVstEntry", render({"--plugin", kNotAPluginLibrary}), "exports no VSTPluginMain", kFailed},
        FailureCase{"PluginWithoutAudioUnitEntry", {"render", "{dir}/mono.wav", "{dir}/out.wav"}, "exports no OstrelEntry", kFailed, "", {std::string("OSTREL_AU_PLUGIN=") + kNotAPluginLibrary}},
        // A read error half-way: the partial output must not replace the old file.
        FailureCase{"InputCutOffMidway", {"render", "{dir}/cut.flac", "{dir}/out.wav"}, "cannot read input '{dir}/cut.flac'", kFailed, "", {}, "out.wav", true},
        // libsndfile reads such a file to its end without complaint; the header's count is the promise.
        FailureCase{"InputShorterThanItsHeader", {"render", "{dir}/cut.wav", "{dir}/out.wav"}, "cannot read input '{dir}/cut.wav': it ends early: its header announces 8000 frames (1.000 s), it holds", kFailed, "", {}, "out.wav", true},
        FailureCase{"InputOfZeroHertz", {"render", "{dir}/zero-rate.wav", "{dir}/out.wav"}, "cannot read input '{dir}/zero-rate.wav': its header gives no valid sample rate or channel count", kFailed},
        // One rule for every type: AIFF's 80-bit rate is refused as WAV's 0 Hz is.
        FailureCase{"AiffOfNaNHertz", {"render", "{dir}/nan-rate.aiff", "{dir}/out.wav"}, "cannot read input '{dir}/nan-rate.aiff': its header gives no valid sample rate or channel count", kFailed},
        FailureCase{"AiffOfInfiniteHertz", {"render", "{dir}/inf-rate.aiff", "{dir}/out.wav"}, "cannot read input '{dir}/inf-rate.aiff': its header gives no valid sample rate or channel count", kFailed},
        FailureCase{"AiffOfHugeHertz", {"render", "{dir}/huge-rate.aiff", "{dir}/out.wav"}, "cannot read input '{dir}/huge-rate.aiff': its header gives no valid sample rate or channel count", kFailed},
        FailureCase{"AiffOfZeroHertz", {"render", "{dir}/zero-rate.aiff", "{dir}/out.wav"}, "cannot read input '{dir}/zero-rate.aiff': its header gives no valid sample rate or channel count", kFailed},
        FailureCase{"AiffOfSubnormalHertz", {"render", "{dir}/subnormal-rate.aiff", "{dir}/out.wav"}, "cannot read input '{dir}/subnormal-rate.aiff': its header gives no valid sample rate or channel count", kFailed},
        // An AU header's size is a promise, as a WAV header's is.
        FailureCase{"AuShorterThanItsHeader", {"render", "{dir}/cut.au", "{dir}/out.wav"}, "cannot read input '{dir}/cut.au': it ends early: its header announces 8000 frames (1.000 s), it holds", kFailed, "", {}, "out.wav", true},
        // Rendering a file onto itself is allowed; when it fails the input is untouched.
        FailureCase{"InPlaceFailure", {"render", "{dir}/in.wav", "{dir}/in.wav", "--automation", "{dir}/auto.txt"}, "unknown parameter", kFailed, "0 Gain 1\n", {}, "in.wav"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Kept out of the table because its checks do not fit: the table's test first writes an earlier
// output, which needs a folder that exists.
TEST(RenderFailure, OutputFolderMissing) {
  if (*kVst2PluginPath == '\0') GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  const ScratchFolder folder;
  writeAudio(folder / "in.wav", makeTestSignal(2, 100), 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  // Both "no" and "such" are absent, so creating just the last folder of the path would not be
  // enough to write there.
  const RunResult run = runOstrel({"render", (folder / "in.wav").string(), (folder / "no/such/out.wav").string()});
  EXPECT_EQ(run.exitStatus, kFailed);
  EXPECT_NE(run.err.find("cannot write output"), std::string::npos) << run.err;
  // The listing also shows that the tool did not create the missing folders and left no temporary
  // file beside the input.
  EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"in.wav"});
}

}  // namespace
}  // namespace ostrel::test
