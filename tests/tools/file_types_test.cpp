// What an output file keeps of its input besides the samples, read back with libsndfile: the
// string tags, the channel layout, and a WAV header of the kind its readers expect. And inputs
// whose encoding is only read (MP3) fall back to a sample format the output type can write.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/tools/ostrel_runner.h"
#include "tests/tools/test_audio_files.h"
#include "tool_test_paths.h"

namespace ostrel::test {
namespace {

bool havePlugins() { return *kVst2PluginPath != '\0' && *kAudioUnitPluginPath != '\0'; }

using Tags = std::map<int, std::string>;

const Tags kTags{{SF_STR_TITLE, "Night Drive"},  {SF_STR_ARTIST, "The Crushers"}, {SF_STR_COMMENT, "take 3"},
                 {SF_STR_DATE, "2026-12-01"},    {SF_STR_ALBUM, "Low Rates"},     {SF_STR_GENRE, "Electronic"}};

struct Layout {
  std::vector<int> channelMap;  // empty: none written
  int ambisonic = 0;            // SF_AMBISONIC_B_FORMAT, or 0
};

// A test signal file with tags and a layout, written through libsndfile.
void writeTaggedFile(const std::filesystem::path& path, int channels, int format, const Tags& tags,
                     const Layout& layout) {
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  for (const auto& [tag, text] : tags) sf_set_string(file, tag, text.c_str());
  std::vector<int> map = layout.channelMap;
  if (!map.empty()) {
    ASSERT_EQ(sf_command(file, SFC_SET_CHANNEL_MAP_INFO, map.data(), static_cast<int>(map.size() * sizeof(int))), SF_TRUE);
  }
  if (layout.ambisonic != 0) sf_command(file, SFC_WAVEX_SET_AMBISONIC, nullptr, layout.ambisonic);
  const Planar<double> signal = makeTestSignal(channels, 4000);
  std::vector<double> interleaved;
  for (std::size_t i = 0; i < signal[0].size(); ++i)
    for (int c = 0; c < channels; ++c) interleaved.push_back(signal[c][i]);
  sf_writef_double(file, interleaved.data(), 4000);
  sf_close(file);
}

struct ReadBack {
  int format = 0;
  Tags tags;
  std::vector<int> channelMap;
  int ambisonic = 0;
};

ReadBack readBack(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return {};
  ReadBack result;
  result.format = info.format;
  for (int tag = SF_STR_FIRST; tag <= SF_STR_LAST; ++tag)
    if (const char* text = sf_get_string(file, tag)) result.tags[tag] = text;
  std::vector<int> map(static_cast<std::size_t>(info.channels));
  if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, map.data(), static_cast<int>(map.size() * sizeof(int))) == SF_TRUE)
    result.channelMap = map;
  if (sf_command(file, SFC_WAVEX_GET_AMBISONIC, nullptr, 0) == SF_AMBISONIC_B_FORMAT) result.ambisonic = SF_AMBISONIC_B_FORMAT;
  sf_close(file);
  return result;
}

struct KeptCase {
  const char* name;
  const char* input;
  int inputFormat;
  int channels;
  Layout layout;
  const char* output;
  int expectedFormat;
  bool tagsKept = true;
  // Without a layout from the input, an extensible WAV header carries the usual mask for its
  // channel count, which libsndfile reads back as this.
  std::vector<int> usualMap = {};
};

void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.name; }

class KeptTest : public testing::TestWithParam<KeptCase> {
 protected:
  void SetUp() override {
    if (!havePlugins()) GTEST_SKIP() << "the plug-ins are not part of this build";
  }
};

TEST_P(KeptTest, TagsLayoutAndHeaderComeThrough) {
  const KeptCase& test = GetParam();
  const ScratchFolder folder;
  writeTaggedFile(folder / test.input, test.channels, test.inputFormat, kTags, test.layout);
  const RunResult run = runOstrel({"render", (folder / test.input).string(), (folder / test.output).string(), "-q"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;

  const ReadBack out = readBack(folder / test.output);
  EXPECT_EQ(out.format, test.expectedFormat) << std::hex << out.format;
  if (test.tagsKept) {
    EXPECT_EQ(out.tags, kTags);
  }
  EXPECT_EQ(out.channelMap, test.layout.channelMap.empty() ? test.usualMap : test.layout.channelMap);
  EXPECT_EQ(out.ambisonic, test.layout.ambisonic);
}

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
const std::vector<int> kFivePointOne{SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT,     SF_CHANNEL_MAP_CENTER,
                                     SF_CHANNEL_MAP_LFE,  SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT};

INSTANTIATE_TEST_SUITE_P(
    Files, KeptTest,
    testing::Values(
        // Plain 16-bit stereo keeps the plain header that every reader knows.
        KeptCase{"WavTags", "in.wav", kWav16, 2, {}, "out.wav", kWav16},
        KeptCase{"FlacTags", "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, {}, "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        KeptCase{"OggTags", "in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, {}, "out.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        KeptCase{"FlacTagsIntoWav", "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, {}, "out.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, true, {SF_CHANNEL_MAP_CENTER}},
        // Float samples and more than two channels call for the extensible header.
        KeptCase{"FloatWav", "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, {}, "out.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, true, {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT}},
        KeptCase{"FivePointOneMask", "in.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 6, {kFivePointOne}, "out.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16},
        KeptCase{"FivePointOneFromPlainHeader", "in.wav", kWav16, 6, {}, "out.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, true, kFivePointOne},
        // A stereo pair that is not left and right needs its mask too.
        KeptCase{"StereoSidePair", "in.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, {{SF_CHANNEL_MAP_SIDE_LEFT, SF_CHANNEL_MAP_SIDE_RIGHT}}, "out.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16},
        KeptCase{"AmbisonicBFormat", "in.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 4, {{}, SF_AMBISONIC_B_FORMAT}, "out.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT},
        KeptCase{"FivePointOneIntoCaf", "in.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 6, {kFivePointOne}, "out.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_24, false}),
    [](const testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

bool canWrite(int format, int rate) {
  SF_INFO probe{0, rate, 2, format, 0, 0};
  return sf_format_check(&probe) == SF_TRUE;
}

// The output's type and samples from its name, --type and --format, spelled in any case.
struct OutputTypeCase {
  const char* name;
  const char* output;
  std::vector<std::string> options;
  int expectedFormat;
};

void PrintTo(const OutputTypeCase& c, std::ostream* out) { *out << c.name; }

class OutputTypeTest : public testing::TestWithParam<OutputTypeCase> {};

TEST_P(OutputTypeTest, WritesTheTypeAsked) {
  if (*kVst2PluginPath == '\0') GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  const OutputTypeCase& test = GetParam();
  if (!canWrite(test.expectedFormat, 48000)) GTEST_SKIP() << "this libsndfile cannot write " << std::hex << test.expectedFormat;
  const ScratchFolder folder;
  writeAudio(folder / "in.wav", makeTestSignal(2, 9600), 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  std::vector<std::string> arguments{"render", (folder / "in.wav").string(), (folder / test.output).string(), "-q"};
  arguments.insert(arguments.end(), test.options.begin(), test.options.end());
  const RunResult run = runOstrel(arguments);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const AudioFileContents out = readAudio(folder / test.output);
  EXPECT_EQ(out.format, test.expectedFormat) << std::hex << out.format;
  ASSERT_EQ(out.samples.size(), 2u);
  // Encoders may add a little padding or priming, never lose a tenth of a second.
  EXPECT_GE(out.samples[0].size(), 9600u);
  EXPECT_LE(out.samples[0].size(), 9600u + 4800u);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OutputTypeTest,
    testing::Values(OutputTypeCase{"Mp3ByExtension", "out.mp3", {}, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
                    OutputTypeCase{"OpusByExtension", "out.opus", {}, SF_FORMAT_OGG | SF_FORMAT_OPUS},
                    OutputTypeCase{"OpusByTypeInCapitals", "out.ogg", {"--type", "OPUS"}, SF_FORMAT_OGG | SF_FORMAT_OPUS},
                    OutputTypeCase{"OpusInOggByFormat", "out.ogg", {"--format", "Opus"}, SF_FORMAT_OGG | SF_FORMAT_OPUS},
                    OutputTypeCase{"VorbisByDefault", "out.oga", {}, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                    OutputTypeCase{"TypeAndFormatInCapitals", "out.bin", {"--type", "WAV", "--format", "PCM24"}, SF_FORMAT_WAVEX | SF_FORMAT_PCM_24},
                    OutputTypeCase{"EveryChoiceInAnyCase", "out.wav", {"--type", "Wav", "--format", "Float", "--precision", "DOUBLE", "--via", "VST2"}, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT},
                    OutputTypeCase{"ExtensionInCapitals", "OUT.AIF", {}, SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
                    OutputTypeCase{"CompressedFlac", "out.flac", {"--compression", "1"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_16}),
    [](const testing::TestParamInfo<OutputTypeCase>& info) { return std::string(info.param.name); });

// --compression 0 and 1 both decode to the whole render; 1 gives the smaller file.
class CompressionTest : public testing::TestWithParam<const char*> {};

TEST_P(CompressionTest, OneGivesTheSmallerFile) {
  if (*kVst2PluginPath == '\0') GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  const ScratchFolder folder;
  writeAudio(folder / "in.wav", makeTestSignal(2, 48000), 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const std::string type = GetParam();
  std::uintmax_t size[2] = {};
  for (const int level : {0, 1}) {
    const std::filesystem::path out = folder / ("out" + std::to_string(level) + "." + type);
    const RunResult run = runOstrel({"render", (folder / "in.wav").string(), out.string(), "-q", "-C", std::to_string(level)});
    if (run.exitStatus != 0 && run.err.find("cannot write output") != std::string::npos)
      GTEST_SKIP() << "this libsndfile cannot write ." << type << ": " << run.err;
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_GE(readAudio(out).samples.at(0).size(), 48000u);
    size[level] = std::filesystem::file_size(out);
  }
  EXPECT_LT(size[1], size[0]) << type;
}

INSTANTIATE_TEST_SUITE_P(Types, CompressionTest, testing::Values("flac", "ogg", "opus", "mp3"));

TEST(FileTypes, Mp3InputGoesToAWavOfFloats) {
  if (!havePlugins()) GTEST_SKIP() << "the plug-ins are not part of this build";
  SF_INFO probe{0, 44100, 2, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 0, 0};
  if (sf_format_check(&probe) != SF_TRUE) GTEST_SKIP() << "this libsndfile writes no MP3";
  const ScratchFolder folder;
  writeAudio(folder / "in.mp3", makeTestSignal(2, 44100), 44100, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
  const RunResult run = runOstrel({"render", (folder / "in.mp3").string(), (folder / "out.wav").string()});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("float"), std::string::npos) << run.out;
  const AudioFileContents out = readAudio(folder / "out.wav");
  EXPECT_EQ(out.format, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);
  EXPECT_EQ(out.samples.size(), 2u);
  EXPECT_GT(out.samples[0].size(), 40000u);
}

// A header that says less than the file holds, or something absurd, must not make a short render
// that exits 0: each file here is a libsndfile-written file with its header made to lie, and its
// render must equal the render of the honest file.
struct LyingHeaderCase {
  const char* name;
  const char* file;
  int format;
  std::size_t offset;  // the bytes that are made to lie
  std::vector<unsigned char> lie;
};

void PrintTo(const LyingHeaderCase& c, std::ostream* out) { *out << c.name; }

class LyingHeaderTest : public testing::TestWithParam<LyingHeaderCase> {};

TEST_P(LyingHeaderTest, WhatIsThereIsRendered) {
  if (*kVst2PluginPath == '\0') GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  const LyingHeaderCase& test = GetParam();
  const ScratchFolder folder;
  writeAudio(folder / test.file, makeTestSignal(2, 4410), 44100, test.format);
  const RunResult honest = runOstrel({"render", (folder / test.file).string(), (folder / "honest.wav").string(), "-q"});
  ASSERT_EQ(honest.exitStatus, 0) << honest.err;

  std::string bytes = readText(folder / test.file);
  ASSERT_GE(bytes.size(), test.offset + test.lie.size());
  bytes.replace(test.offset, test.lie.size(), std::string(test.lie.begin(), test.lie.end()));
  writeText(folder / test.file, bytes);
  const RunResult lying = runOstrel({"render", (folder / test.file).string(), (folder / "lying.wav").string(), "-q"});
  ASSERT_EQ(lying.exitStatus, 0) << lying.err;
  const AudioFileContents expected = readAudio(folder / "honest.wav");
  const AudioFileContents got = readAudio(folder / "lying.wav");
  ASSERT_EQ(expected.samples[0].size(), 4410u);
  EXPECT_EQ(got.samples[0].size(), 4410u);
  EXPECT_TRUE(got.samples == expected.samples);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, LyingHeaderTest,
    testing::Values(
        // 0xFFFFFF00 bytes of data, where 0xFFFFFFFF would mean "to the end".
        LyingHeaderCase{"AuDataSizeNearFourGiB", "in.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 8, {0xFF, 0xFF, 0xFF, 0x00}},
        // The ds64 chunk's 64-bit data size, after "RF64", size, "WAVE", "ds64", size, RIFF size.
        LyingHeaderCase{"Rf64Ds64DataSizeZero", "in.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 28, std::vector<unsigned char>(8, 0)},
        // STREAMINFO's 36-bit sample count (the last 4 bytes of the word at 18) says 10.
        LyingHeaderCase{"FlacTenSamples", "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22, {0x00, 0x00, 0x00, 0x0A}}),
    [](const testing::TestParamInfo<LyingHeaderCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrel::test
