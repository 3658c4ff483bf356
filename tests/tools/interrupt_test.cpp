// A render stopped by a signal: the process still ends by that signal, the existing output is
// untouched and no temporary file is left, even after SIGKILL. Part-way through, the input is a
// pipe that the test feeds, so the render is certainly under way when the signal comes; before
// the start, the input or the automation file is a FIFO that nobody writes, so the renderer
// waits in open when SIGINT comes. After the output is in place, a signal is no failure.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/ostrel_runner.h"
#include "tool_test_paths.h"

namespace ostrel::test {
namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kFrames = 44100;
constexpr std::uint32_t kBytesPerFrame = 4;  // 16-bit stereo
constexpr std::uint32_t kChunkFrames = 4000;
// Generous: these are waits for something that happens in milliseconds, not measurements.
constexpr auto kPatience = std::chrono::seconds(20);
constexpr auto kPoll = std::chrono::milliseconds(5);

void appendLittleEndian(std::string& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFFu);
}

// A 16-bit stereo WAV header announcing kFrames frames.
std::string wavHeader() {
  const std::uint32_t dataBytes = kFrames * kBytesPerFrame;
  std::string h = "RIFF";
  appendLittleEndian(h, 36 + dataBytes, 4);
  h += "WAVEfmt ";
  appendLittleEndian(h, 16, 4);
  appendLittleEndian(h, 1, 2);  // integer PCM
  appendLittleEndian(h, 2, 2);
  appendLittleEndian(h, kRate, 4);
  appendLittleEndian(h, kRate * kBytesPerFrame, 4);
  appendLittleEndian(h, kBytesPerFrame, 2);
  appendLittleEndian(h, 16, 2);
  h += "data";
  appendLittleEndian(h, dataBytes, 4);
  return h;
}

std::string someFrames() {
  std::string frames;
  for (std::uint32_t i = 0; i < kChunkFrames; ++i) {
    appendLittleEndian(frames, 1000 + i % 300, 2);
    appendLittleEndian(frames, static_cast<std::uint16_t>(-1000), 2);
  }
  return frames;
}

bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

struct PartWayCase {
  const char* name;
  int signal;
};

void PrintTo(const PartWayCase& c, std::ostream* out) { *out << c.name; }

class PartWayTest : public testing::TestWithParam<PartWayCase> {};

// SIGKILL cannot be caught: only a file that never had a name leaves nothing behind.
TEST_P(PartWayTest, KeepsTheOldOutputAndLeavesNothingBehind) {
  if (*kVst2PluginPath == '\0') GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  const int signal = GetParam().signal;
  const ScratchFolder folder;
  ASSERT_EQ(::mkfifo((folder / "in.wav").c_str(), 0600), 0);
  writeText(folder / "out.wav", "an earlier render\n");
  // The renderer may stop reading the pipe at any point after the signal.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previousPipeAction {};
  sigaction(SIGPIPE, &ignore, &previousPipeAction);
  // SIGQUIT's own action dumps core: none of that here.
  rlimit previousCoreLimit{};
  getrlimit(RLIMIT_CORE, &previousCoreLimit);
  const rlimit noCore{0, previousCoreLimit.rlim_max};
  setrlimit(RLIMIT_CORE, &noCore);
  RunningOstrel ostrel({"render", (folder / "in.wav").string(), (folder / "out.wav").string(), "--block", "256"}, {});
  setrlimit(RLIMIT_CORE, &previousCoreLimit);

  int pipe = -1;
  for (auto deadline = std::chrono::steady_clock::now() + kPatience; pipe < 0;) {
    // Non-blocking: if the renderer failed before opening its input, nobody would ever read.
    // It opens its input only once the file it writes into exists.
    pipe = ::open((folder / "in.wav").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (pipe < 0 && (ostrel.hasEnded() || std::chrono::steady_clock::now() > deadline)) break;
    if (pipe < 0) std::this_thread::sleep_for(kPoll);
  }
  ASSERT_GE(pipe, 0) << "the renderer never opened its input: " << ostrel.wait().err;
  ::fcntl(pipe, F_SETFL, 0);  // blocking writes from here on
  ASSERT_TRUE(writeAll(pipe, wavHeader() + someFrames()));

  ::kill(ostrel.pid(), signal);
  writeAll(pipe, someFrames());  // the next block, after which the renderer looks for signals
  ::close(pipe);
  const RunResult run = ostrel.wait();
  sigaction(SIGPIPE, &previousPipeAction, nullptr);

  EXPECT_EQ(run.signal, signal) << "exit status " << run.exitStatus << ": " << run.err;
  EXPECT_EQ(readText(folder / "out.wav"), "an earlier render\n");
  EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"in.wav", "out.wav"}));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, PartWayTest,
    testing::Values(PartWayCase{"Sigterm", SIGTERM}, PartWayCase{"Sigquit", SIGQUIT}, PartWayCase{"Sigkill", SIGKILL}),
    [](const testing::TestParamInfo<PartWayCase>& info) { return std::string(info.param.name); });

// Once OUT is in place the render has succeeded: a signal then (here while the summary line waits
// for a full pipe on standard output) ends the process with status 0, not as interrupted.
TEST(Interrupt, ASignalAfterOutIsInPlaceIsNoFailure) {
  if (*kVst2PluginPath == '\0') GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  const ScratchFolder folder;
  writeText(folder / "out.wav", "an earlier render\n");
  int summary[2];
  ASSERT_EQ(::pipe2(summary, O_CLOEXEC | O_NONBLOCK), 0);
  const std::string filler(4096, 'x');
  while (::write(summary[1], filler.data(), filler.size()) > 0) {
  }
  while (::write(summary[1], filler.data(), 1) > 0) {
  }
  ::fcntl(summary[1], F_SETFL, 0);  // the renderer's write of the summary blocks
  RunningOstrel ostrel({"render", "--demo", (folder / "out.wav").string()}, {}, {}, {}, {-1, summary[1]});
  ::close(summary[1]);
  for (auto deadline = std::chrono::steady_clock::now() + kPatience;
       readText(folder / "out.wav") == "an earlier render\n" && !ostrel.hasEnded() &&
       std::chrono::steady_clock::now() < deadline;)
    std::this_thread::sleep_for(kPoll);
  ASSERT_NE(readText(folder / "out.wav"), "an earlier render\n") << ostrel.wait().err;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // into the write of the summary
  ASSERT_FALSE(ostrel.hasEnded()) << "the summary did not wait for the full pipe";
  ::kill(ostrel.pid(), SIGTERM);
  const RunResult run = ostrel.wait();
  ::close(summary[0]);

  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"out.wav"}));
}

struct BlockedOpenCase {
  const char* name;
  std::vector<std::string> arguments;  // "{fifo}" stands for the FIFO, "{dir}" for the folder
  bool silentStandardInput = false;    // a pipe that stays open and empty
};

void PrintTo(const BlockedOpenCase& c, std::ostream* out) { *out << c.name; }

class BlockedOpenTest : public testing::TestWithParam<BlockedOpenCase> {};

TEST_P(BlockedOpenTest, CtrlCEndsTheWaitWithinASecond) {
  const ScratchFolder folder;
  const std::string fifo = (folder / "never-written").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  writeText(folder / "out.wav", "an earlier render\n");
  std::vector<std::string> arguments = GetParam().arguments;
  for (std::string& a : arguments) {
    if (a == "{fifo}") a = fifo;
    if (a.rfind("{dir}", 0) == 0) a = folder.path().string() + a.substr(5);
  }
  int silentPipe[2];
  ASSERT_EQ(::pipe2(silentPipe, O_CLOEXEC), 0);
  RunningOstrel ostrel(arguments, {}, {}, {}, {GetParam().silentStandardInput ? silentPipe[0] : -1, -1});
  // Long enough to be waiting in open; an early exit is a failure of its own, seen below.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_FALSE(ostrel.hasEnded()) << ostrel.wait().err;

  ::kill(ostrel.pid(), SIGINT);
  const auto signalled = std::chrono::steady_clock::now();
  while (!ostrel.hasEnded() && std::chrono::steady_clock::now() - signalled < std::chrono::seconds(1))
    std::this_thread::sleep_for(kPoll);
  const bool endedInTime = ostrel.hasEnded();
  if (!endedInTime) ::kill(ostrel.pid(), SIGKILL);
  const RunResult run = ostrel.wait();
  ::close(silentPipe[0]);
  ::close(silentPipe[1]);

  EXPECT_TRUE(endedInTime) << "still running a second after SIGINT";
  EXPECT_EQ(run.signal, SIGINT) << "exit status " << run.exitStatus << ": " << run.err;
  EXPECT_EQ(readText(folder / "out.wav"), "an earlier render\n");
  EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"never-written", "out.wav"}));
}

INSTANTIATE_TEST_SUITE_P(
    Waits, BlockedOpenTest,
    testing::Values(BlockedOpenCase{"Input", {"render", "{fifo}", "{dir}/out.wav"}},
                    BlockedOpenCase{"AutomationFile", {"render", "--demo", "{dir}/out.wav", "--automation", "{fifo}"}},
                    BlockedOpenCase{"StandardInput", {"render", "-", "{dir}/out.wav"}, true}),
    [](const testing::TestParamInfo<BlockedOpenCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrel::test
