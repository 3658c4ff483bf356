// What OUT can be besides a plain new file: a symbolic link (written through to its target), a
// file with a second name (replaced under OUT's name only), a file a reader holds open (which
// goes on reading the old contents), a read-only file (refused unless forced), a FIFO or a
// device (written directly, never replaced), a name as long as the file system allows. And what
// a user is told when the folder cannot be written, the disk is full or a write fails half-way.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sndfile.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/tools/ostrel_runner.h"
#include "tests/tools/test_audio_files.h"
#include "tool_test_paths.h"

namespace ostrel::test {
namespace {

class OutputTargetTest : public testing::Test {
 protected:
  void SetUp() override {
    if (*kVst2PluginPath == '\0') GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
    writeAudio(folder / "in.wav", makeTestSignal(2, 3000), 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // The reference: the same render into a plain new file.
    const RunResult run = runOstrel(render("reference.wav"));
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    expected = readText(folder / "reference.wav");
  }

  std::vector<std::string> render(const std::string& out) const {
    return {"render", (folder / "in.wav").string(), out.front() == '/' ? out : (folder / out).string(), "-q", "--type", "wav"};
  }

  bool isLink(const std::string& name) const {
    struct stat status {};
    return ::lstat((folder / name).c_str(), &status) == 0 && S_ISLNK(status.st_mode);
  }

  const ScratchFolder folder;
  std::string expected;
};

TEST_F(OutputTargetTest, SymbolicLinksAreWrittenThroughToTheirTargets) {
  std::filesystem::create_directory(folder / "takes");
  writeText(folder / "takes/old.wav", "an earlier render\n");
  std::filesystem::create_symlink("takes/old.wav", folder / "link.wav");
  std::filesystem::create_symlink("takes/new.wav", folder / "dangling.wav");
  std::filesystem::create_symlink("dangling.wav", folder / "chain.wav");

  ASSERT_EQ(runOstrel(render("link.wav")).exitStatus, 0);
  ASSERT_EQ(runOstrel(render("chain.wav")).exitStatus, 0);

  EXPECT_TRUE(isLink("link.wav") && isLink("dangling.wav") && isLink("chain.wav"));
  EXPECT_TRUE(readText(folder / "takes/old.wav") == expected);
  EXPECT_TRUE(readText(folder / "takes/new.wav") == expected);
  EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"chain.wav", "dangling.wav", "in.wav", "link.wav", "reference.wav", "takes"}));
  std::vector<std::string> takes;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "takes")) takes.push_back(entry.path().filename());
  std::sort(takes.begin(), takes.end());
  EXPECT_EQ(takes, (std::vector<std::string>{"new.wav", "old.wav"}));
}

// Rewriting a linked file in place could leave every name truncated (a full disk) or empty (a
// kill), and two renders at once would interleave: the render replaces OUT's name alone.
TEST_F(OutputTargetTest, AHardLinkedOutIsReplacedAndItsOtherNameKeepsTheOldFile) {
  writeText(folder / "a.wav", "an earlier render\n");
  std::filesystem::create_hard_link(folder / "a.wav", folder / "b.wav");
  ASSERT_EQ(runOstrel(render("a.wav")).exitStatus, 0);
  EXPECT_TRUE(readText(folder / "a.wav") == expected);
  EXPECT_TRUE(readText(folder / "b.wav") == "an earlier render\n") << "b.wav no longer holds the old file";
  EXPECT_EQ(std::filesystem::hard_link_count(folder / "a.wav"), 1u);
  EXPECT_EQ(std::filesystem::hard_link_count(folder / "b.wav"), 1u);
}

TEST_F(OutputTargetTest, TwoRendersAtOnceLeaveOneWholeRender) {
  const Planar<double> signal = makeTestSignal(2, 20 * 44100);
  writeAudio(folder / "long.wav", signal, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const auto renderLong = [&](const std::string& out, const char* downrez) {
    return std::vector<std::string>{"render", (folder / "long.wav").string(), (folder / out).string(), "-q", "--downrez", downrez};
  };
  ASSERT_EQ(runOstrel(renderLong("first.wav", "0.3")).exitStatus, 0);
  ASSERT_EQ(runOstrel(renderLong("second.wav", "0.7")).exitStatus, 0);
  const std::string first = readText(folder / "first.wav");
  const std::string second = readText(folder / "second.wav");
  ASSERT_NE(first, second);

  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "with a second name" : "with one name");
    writeText(folder / "out.wav", "an earlier render\n");
    if (linked) std::filesystem::create_hard_link(folder / "out.wav", folder / "other.wav");
    RunningOstrel one(renderLong("out.wav", "0.3"), {});
    RunningOstrel two(renderLong("out.wav", "0.7"), {});
    EXPECT_EQ(one.wait().exitStatus, 0);
    EXPECT_EQ(two.wait().exitStatus, 0);
    const std::string result = readText(folder / "out.wav");
    EXPECT_TRUE(result == first || result == second) << "OUT is neither render: " << result.size() << " bytes";
    if (linked) {
      EXPECT_TRUE(readText(folder / "other.wav") == "an earlier render\n") << "other.wav no longer holds the old file";
    }
    std::filesystem::remove(folder / "other.wav");
  }
  EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"first.wav", "in.wav", "long.wav", "out.wav", "reference.wav", "second.wav"}));
}

// The replace is a rename, not a rewrite: a player that has the old file open plays it to the
// end, whatever names it has.
TEST_F(OutputTargetTest, AReaderOfTheOldFileKeepsReadingIt) {
  const std::string old(100000, 'o');
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "with a second name" : "with one name");
    writeText(folder / "out.wav", old);
    if (linked) std::filesystem::create_hard_link(folder / "out.wav", folder / "other.wav");
    const int reader = ::open((folder / "out.wav").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::string seen(10, '\0');
    ASSERT_EQ(::read(reader, seen.data(), seen.size()), 10);
    ASSERT_EQ(runOstrel(render("out.wav")).exitStatus, 0);
    char buffer[4096];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<std::size_t>(n));
    ::close(reader);
    EXPECT_TRUE(seen == old) << "the reader saw " << seen.size() << " bytes, not the old file";
    EXPECT_TRUE(readText(folder / "out.wav") == expected);
    std::filesystem::remove(folder / "other.wav");
  }
}

// As the system refuses writing to it (for root, who may write anything, by its mode): the
// old file stays unless --force asks; then the new one keeps the old one's mode.
TEST_F(OutputTargetTest, AReadOnlyOutIsRefusedUnlessForced) {
  writeText(folder / "ro.wav", "an earlier render\n");
  std::filesystem::permissions(folder / "ro.wav", std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
  const RunResult refused = runOstrel(render("ro.wav"));
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.err, "ostrel: cannot write output '" + (folder / "ro.wav").string() +
                             "': permission denied (it is read-only; --force replaces it)\n");
  EXPECT_TRUE(readText(folder / "ro.wav") == "an earlier render\n") << "ro.wav no longer holds the old file";

  std::vector<std::string> forced = render("ro.wav");
  forced.push_back("--force");
  const RunResult replaced = runOstrel(forced);
  EXPECT_EQ(replaced.exitStatus, 0) << replaced.err;
  EXPECT_TRUE(readText(folder / "ro.wav") == expected);
  EXPECT_EQ(std::filesystem::status(folder / "ro.wav").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"in.wav", "reference.wav", "ro.wav"}));
}

TEST_F(OutputTargetTest, AFifoIsWrittenNotReplaced) {
  ASSERT_EQ(::mkfifo((folder / "out.fifo").c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = readText(folder / "out.fifo"); });
  const RunResult run = runOstrel(render("out.fifo"));
  reader.join();
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // Streamed as rendered: the same samples, under a header that does not know the length.
  writeText(folder / "received.wav", received);
  EXPECT_TRUE(readAudio(folder / "received.wav").samples == readAudio(folder / "reference.wav").samples);
  struct stat status {};
  ASSERT_EQ(::lstat((folder / "out.fifo").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST_F(OutputTargetTest, ADeviceIsWrittenNotReplaced) {
  const RunResult run = runOstrel(render("/dev/null"));
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  struct stat status {};
  ASSERT_EQ(::stat("/dev/null", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
}

// As sox's -n: the render is made and measured, and nothing is written anywhere.
TEST_F(OutputTargetTest, NoOutputWritesNothing) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"render", (folder / "in.wav").string(), "-n"}, {"render", "--null", "--demo"}}) {
    const RunResult run = runOstrel(arguments, {}, folder.path());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out.rfind("no output: ", 0), 0u) << run.out;
  }
  EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"in.wav", "reference.wav"}));
  const RunResult two = runOstrel({"render", (folder / "in.wav").string(), (folder / "out.wav").string(), "-n"});
  EXPECT_EQ(two.exitStatus, 2);
  EXPECT_EQ(two.err, "ostrel: render -n takes one file, IN, and was given 2\n");
}

// A temporary file that cannot grow is named as such, with the folder it is in: a full $TMPDIR
// is not a full disk under OUT. (AIFF must seek to finish its header, so a device gets it
// through a temporary file; a file size limit stands in for a full folder.)
TEST_F(OutputTargetTest, AFullTemporaryFolderIsNamed) {
  writeAudio(folder / "long.wav", makeTestSignal(2, 5 * 44100), 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previousAction {};
  sigaction(SIGXFSZ, &ignore, &previousAction);
  rlimit previousLimit{};
  getrlimit(RLIMIT_FSIZE, &previousLimit);
  const rlimit small{16384, previousLimit.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  RunningOstrel ostrel({"render", (folder / "long.wav").string(), "/dev/null", "--type", "aiff"}, {"TMPDIR=" + folder.path().string()});
  setrlimit(RLIMIT_FSIZE, &previousLimit);
  sigaction(SIGXFSZ, &previousAction, nullptr);
  const RunResult run = ostrel.wait();
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "ostrel: cannot write output '/dev/null': the file would grow past the largest size allowed (by the "
                     "file system, or by ulimit -f) (in a temporary file in " + folder.path().string() +
                     "; set TMPDIR to another folder)\n");
}

TEST_F(OutputTargetTest, ANameAsLongAsTheFileSystemAllows) {
  const long limit = ::pathconf(folder.path().c_str(), _PC_NAME_MAX);
  const std::string name = std::string(static_cast<std::size_t>(limit) - 4, 'n') + ".wav";
  const RunResult run = runOstrel(render(name));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(readText(folder / name) == expected);
}

struct RefusalCase {
  const char* name;
  const char* output;
  std::vector<std::string> expectedInMessage;  // any of these
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class OutputRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(OutputRefusalTest, NamesTheCauseInPlainWords) {
  if (*kVst2PluginPath == '\0') GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  const ScratchFolder folder;
  writeAudio(folder / "in.wav", makeTestSignal(2, 3000), 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const RunResult run = runOstrel({"render", (folder / "in.wav").string(), GetParam().output, "--type", "ogg"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err.rfind("ostrel: cannot write output '" + std::string(GetParam().output) + "': ", 0), 0u) << run.err;
  bool named = false;
  for (const std::string& words : GetParam().expectedInMessage) named = named || run.err.find(words) != std::string::npos;
  EXPECT_TRUE(named) << run.err;
  EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Causes, OutputRefusalTest,
    testing::Values(RefusalCase{"DiskFull", "/dev/full", {"the disk is full\n"}},
                    // Not writable even for root; a read-only mount in some containers.
                    RefusalCase{"FolderNotWritable", "/sys/out.ogg", {"cannot create a file in the folder '/sys' (permission denied)", "the file system is read-only"}}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// libsndfile writing a regular file that cannot grow: the system's reason, not libsndfile's
// "Unspecified internal error." (as an Ogg file on a full disk gave). A file size limit stands
// in for a full disk; SIGXFSZ, ignored here, stays ignored in the renderer.
TEST(OutputRefusal, AWriteThatFailsHalfWayNamesTheSystemsReason) {
  if (*kVst2PluginPath == '\0') GTEST_SKIP() << "the VST 2 plug-in is not part of this build";
  const ScratchFolder folder;
  writeAudio(folder / "in.wav", makeTestSignal(2, 5 * 44100), 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  writeText(folder / "out.ogg", "an earlier render\n");

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previousAction {};
  sigaction(SIGXFSZ, &ignore, &previousAction);
  rlimit previousLimit{};
  getrlimit(RLIMIT_FSIZE, &previousLimit);
  const rlimit small{16384, previousLimit.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);  // inherited by the renderer
  RunningOstrel ostrel({"render", (folder / "in.wav").string(), (folder / "out.ogg").string()}, {});
  setrlimit(RLIMIT_FSIZE, &previousLimit);
  sigaction(SIGXFSZ, &previousAction, nullptr);
  const RunResult run = ostrel.wait();

  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "ostrel: cannot write output '" + (folder / "out.ogg").string() +
                         "': the file would grow past the largest size allowed (by the file system, or by ulimit -f)\n");
  EXPECT_EQ(readText(folder / "out.ogg"), "an earlier render\n");
  EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"in.wav", "out.ogg"}));
}

}  // namespace
}  // namespace ostrel::test
