// Standard input and output: "-" as IN reads a pipe, "-" as OUT writes one, for every type.
// What comes out of the pipe is the file that the same render writes by name: the very bytes
// where the type goes through a temporary file, the same samples where it is streamed (a WAV
// header then says "length unknown", a FLAC header has no count, an Ogg stream its own serial
// number). A pipe streams: the output starts before the input has ended.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/ostrel_runner.h"
#include "tests/tools/test_audio_files.h"
#include "tool_test_paths.h"

namespace ostrel::test {
namespace {

enum class Same { kBytes, kBytesButTheLength, kSamples };

struct PipeCase {
  const char* name;
  const char* inputName;
  int inputFormat;
  const char* type;        // for --type
  const char* outputName;  // the same render by name, for comparison
  Same same;
};

void PrintTo(const PipeCase& c, std::ostream* out) { *out << c.name; }

// A RIFF header's two sizes set to all ones, as a streamed one has them.
std::string withLengthUnknown(std::string wav) {
  wav.replace(4, 4, 4, '\xFF');
  for (std::size_t at = 12; at + 8 <= wav.size();) {
    const auto byte = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(wav[at + 4 + i])); };
    if (wav.compare(at, 4, "data") == 0) {
      wav.replace(at + 4, 4, 4, '\xFF');
      break;
    }
    const std::size_t size = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    at += 8 + size + (size & 1);
  }
  return wav;
}

// Interleaved samples to the end, for a file whose header may give no count (a streamed FLAC).
std::vector<double> readToTheEnd(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return {};
  std::vector<double> samples;
  std::vector<double> block(4096 * static_cast<std::size_t>(info.channels));
  for (sf_count_t n; (n = sf_readf_double(file, block.data(), 4096)) > 0;)
    samples.insert(samples.end(), block.begin(), block.begin() + n * info.channels);
  sf_close(file);
  return samples;
}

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
  const std::string expected = readText(folder / test.outputName);
  switch (test.same) {
    case Same::kBytes:
      EXPECT_TRUE(run.out == expected) << "the piped file differs from the named one";
      break;
    case Same::kBytesButTheLength:
      EXPECT_TRUE(run.out == withLengthUnknown(expected)) << "the piped file differs from the named one";
      break;
    case Same::kSamples:
      writeText(folder / "piped", run.out);
      const std::vector<double> got = readToTheEnd(folder / "piped");
      EXPECT_EQ(got.size(), 2u * 20000);
      EXPECT_TRUE(got == readToTheEnd(folder / test.outputName));
      break;
  }
}

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

INSTANTIATE_TEST_SUITE_P(
    Types, PipeTest,
    testing::Values(PipeCase{"Wav", "in.wav", kWav16, "wav", "out.wav", Same::kBytesButTheLength},
                    PipeCase{"Flac", "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "flac", "out.flac", Same::kSamples},
                    PipeCase{"OggToAiff", "in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "aiff", "out.aiff", Same::kBytes},
                    PipeCase{"WavToOgg", "in.wav", kWav16, "ogg", "out.ogg", Same::kSamples},
                    PipeCase{"AiffToAu", "in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "au", "out.au", Same::kSamples},
                    PipeCase{"W64ToRaw", "in.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, "raw", "out.raw", Same::kBytes},
                    PipeCase{"AuToWav", "in.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, "wav", "out.wav", Same::kBytesButTheLength},
                    // No extension to go by: --type names the output's type.
                    PipeCase{"FloatWavToCaf", "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "caf", "out-without-extension", Same::kBytes}),
    [](const testing::TestParamInfo<PipeCase>& info) { return std::string(info.param.name); });

TEST(Pipe, NothingOnStandardInputIsAFailure) {
  const RunResult run = runOstrelThroughPipes({"render", "-", "-", "--type", "wav"}, "");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "ostrel: cannot read standard input: nothing arrived\n");
  EXPECT_EQ(run.out, "");
}

bool writeAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// As `arecord | ostrel render - - --type wav | aplay`: the recorder's WAV header says "length
// unknown", and the player must hear the first blocks while the recording goes on.
TEST(Pipe, TheOutputStartsBeforeTheInputEnds) {
  if (*kVst2PluginPath == '\0') GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  const ScratchFolder folder;
  writeAudio(folder / "in.wav", makeTestSignal(2, 20000), 44100, kWav16);
  const std::string recording = withLengthUnknown(readText(folder / "in.wav"));
  const std::size_t firstPart = 44 + 4096 * 4;  // the header and 4096 frames

  int in[2];
  int out[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  sigaction(SIGPIPE, &ignore, &previous);
  RunningOstrel ostrel({"render", "-", "-", "--type", "wav", "--block", "256", "-q"}, {}, {}, {}, {in[0], out[1]});
  ::close(in[0]);
  ::close(out[1]);
  ASSERT_TRUE(writeAll(in[1], recording.substr(0, firstPart)));

  // The first bytes must come while the input is still open.
  ::fcntl(out[0], F_SETFL, O_NONBLOCK);
  std::string received;
  char buffer[1 << 16];
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       received.size() < 44 + 256 * 4 && std::chrono::steady_clock::now() < deadline && !ostrel.hasEnded();) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const std::size_t beforeTheEnd = received.size();
  ASSERT_TRUE(writeAll(in[1], recording.substr(firstPart)));
  ::close(in[1]);
  ::fcntl(out[0], F_SETFL, 0);
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  const RunResult run = ostrel.wait();
  sigaction(SIGPIPE, &previous, nullptr);

  EXPECT_GE(beforeTheEnd, 44u + 256 * 4) << "nothing came out before the input ended";
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  writeText(folder / "piped.wav", received);
  const RunResult named = runOstrel({"render", (folder / "in.wav").string(), (folder / "named.wav").string(), "--block", "256", "-q"});
  ASSERT_EQ(named.exitStatus, 0) << named.err;
  EXPECT_TRUE(readAudio(folder / "piped.wav").samples == readAudio(folder / "named.wav").samples);
}

// Raw PCM, as sox's -t raw: out with --type raw and --format, in with --in-type raw and what
// a header would say; the samples are those of the WAV file's data chunk, little-endian.
TEST(Pipe, RawPcmInAndOut) {
  if (*kVst2PluginPath == '\0') GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  const ScratchFolder folder;
  writeAudio(folder / "in.wav", makeTestSignal(2, 3000), 44100, kWav16);
  const std::string wav = readText(folder / "in.wav");
  const std::string samples = wav.substr(wav.size() - 3000 * 4);
  writeText(folder / "in.raw", samples);
  ASSERT_EQ(runOstrel({"render", (folder / "in.wav").string(), (folder / "out.wav").string(), "-q"}).exitStatus, 0);
  const std::string rendered = readText(folder / "out.wav");

  const RunResult out = runOstrel({"render", (folder / "in.wav").string(), (folder / "out.raw").string(), "--type", "raw", "--format", "pcm16", "-q"});
  ASSERT_EQ(out.exitStatus, 0) << out.err;
  EXPECT_TRUE(readText(folder / "out.raw") == rendered.substr(rendered.size() - 3000 * 4));

  const std::vector<std::string> raw{"--in-type", "raw", "--in-rate", "44100", "--in-channels", "2", "--in-format", "pcm16"};
  std::vector<std::string> byName{"render", (folder / "in.raw").string(), (folder / "from-raw.wav").string(), "-q"};
  byName.insert(byName.end(), raw.begin(), raw.end());
  const RunResult in = runOstrel(byName);
  ASSERT_EQ(in.exitStatus, 0) << in.err;
  EXPECT_TRUE(readText(folder / "from-raw.wav") == rendered);

  std::vector<std::string> piped{"render", "-", "-", "--type", "raw", "-q"};
  piped.insert(piped.end(), raw.begin(), raw.end());
  const RunResult through = runOstrelThroughPipes(piped, samples);
  ASSERT_EQ(through.exitStatus, 0) << through.err;
  EXPECT_TRUE(through.out == rendered.substr(rendered.size() - 3000 * 4));
}

}  // namespace
}  // namespace ostrel::test
