/*
 * Spawns the renderer as a child process and collects its exit status, ending signal and output,
 * along with the scratch folders and whole-file helpers used for that. A RunningOstrel starts the
 * child in its constructor and reaps it once, through hasEnded() or wait(), which share waited_
 * and status_. Captured text is read back only after the child has been reaped. The pipe variant
 * must feed and drain the child while it runs, and waits for it afterwards.
 */
#include "tests/tools/ostrel_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tool_test_paths.h"

extern char** environ;

namespace ostrel::test {

RunningOstrel::RunningOstrel(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                             const std::filesystem::path& workingFolder, const std::filesystem::path& binary,
                             StandardStreams streams) {
  const std::string program = binary.empty() ? std::string(kOstrelBinary) : binary.string();
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envp;
  // Shorter entries are fine, as substr clamps. The caller's entries are appended after this
  // filter, so an OSTREL_ variable given in `environment` does reach the child.
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string_view(*e).substr(0, 7) != "OSTREL_") envp.emplace_back(*e);
  envp.insert(envp.end(), environment.begin(), environment.end());

  // The pointers lead into the strings themselves, so argv and envp must stay alive and unchanged
  // until posix_spawn returns.
  const auto pointers = [](std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
  };
  std::vector<char*> argvPointers = pointers(argv);
  std::vector<char*> envPointers = pointers(envp);
  const std::filesystem::path outPath = capture_ / "stdout";
  const std::filesystem::path errPath = capture_ / "stderr";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 gives a copy without close-on-exec, so a pipe end opened with O_CLOEXEC reaches the child
  // only as its standard stream.
  if (streams.input >= 0)
    posix_spawn_file_actions_adddup2(&actions, streams.input, STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (streams.output >= 0)
    posix_spawn_file_actions_adddup2(&actions, streams.output, STDOUT_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Actions run in the order added: the capture files are opened before the folder changes.
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argvPointers.data(), envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error instead of setting errno. Throwing here skips the destructor, so
  // nothing waits for a child that was never started.
  if (spawned != 0) throw std::runtime_error("cannot run " + program);
  pid_ = pid;
}

RunningOstrel::~RunningOstrel() {
  // The child must be gone before capture_, destroyed after this body, removes the files it writes
  // to.
  if (!waited_) wait();
}

bool RunningOstrel::hasEnded() {
  // WNOHANG yields 0 while the child runs. Once it is reaped its pid may be reused, so waited_
  // prevents another waitpid and status_ keeps the result for wait().
  if (!waited_ && waitpid(pid_, &status_, WNOHANG) == pid_) waited_ = true;
  return waited_;
}

RunResult RunningOstrel::wait() {
  if (!waited_) waitpid(pid_, &status_, 0);
  waited_ = true;
  // An exit with status 1 gives {1, 0}, an end by SIGTERM {-1, SIGTERM}. If standard output went
  // to another descriptor, there is no capture file and its text is empty.
  return {WIFEXITED(status_) ? WEXITSTATUS(status_) : -1, WIFSIGNALED(status_) ? WTERMSIG(status_) : 0,
          readText(capture_ / "stdout"), readText(capture_ / "stderr")};
}

RunResult runOstrel(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                    const std::filesystem::path& workingFolder) {
  return RunningOstrel(arguments, environment, workingFolder).wait();
}

RunResult runOstrelThroughPipes(const std::vector<std::string>& arguments, const std::string& input) {
  int in[2];
  int out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("cannot make pipes");
  // The renderer may stop reading early (a failure): writing on must not end the test.
  struct sigaction ignore {};
  // With SIGPIPE ignored, a write to a closed pipe fails with EPIPE and ends the feeder's loop.
  // The action is restored only after the feeder has been joined.
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  sigaction(SIGPIPE, &ignore, &previous);
  RunningOstrel ostrel(arguments, {}, {}, {}, {in[0], out[1]});
  ::close(in[0]);
  ::close(out[1]);
  // Feeding needs its own thread: if one thread wrote all the input before reading, both pipes
  // could fill and each process would wait for the other. Closing the descriptor at the end tells
  // the renderer that the input is complete.
  std::thread feeder([fd = in[1], &input] {
    std::size_t done = 0;
    while (done < input.size()) {
      const ssize_t n = ::write(fd, input.data() + done, input.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  std::string received;
  char buffer[1 << 16];
  // read returns 0 only when no write end is left open, which is why the parent closed its copy of
  // out[1] above.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  feeder.join();
  sigaction(SIGPIPE, &previous, nullptr);
  RunResult result = ostrel.wait();
  result.out = received;
  return result;
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-tools-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so afterwards `pattern` holds the real folder
  // name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::fileNames() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no defined order; sorting lets tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string readText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  // A file that cannot be opened gives an empty string, not an error.
  text << file.rdbuf();
  return text.str();
}

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace ostrel::test
