#pragma once
// Runs the built ostrel binary as a user would and collects what it printed.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::test {

struct RunResult {
  int exitStatus;  // -1 if it did not exit normally
  int signal;      // the signal that ended it, 0 if it exited
  std::string out;
  std::string err;
};

// A fresh empty folder, removed with everything in it when this goes away.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& path() const { return path_; }
  std::vector<std::string> fileNames() const;  // sorted, hidden files included

 private:
  std::filesystem::path path_;
};

// Descriptors for the child's standard input and output; -1 keeps the default.
struct StandardStreams {
  int input = -1;
  int output = -1;
};

// ostrel started and not yet waited for. `environment` entries ("NAME=value") are added to the
// test's own environment, from which every OSTREL_* variable is removed first, so that nothing
// from outside picks the plug-in. Standard input is /dev/null. `binary` defaults to the built
// renderer; `workingFolder` to the test's own. Standard output goes to a capture file unless
// `streams` names other descriptors.
class RunningOstrel {
 public:
  RunningOstrel(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                const std::filesystem::path& workingFolder = {}, const std::filesystem::path& binary = {},
                StandardStreams streams = {});
  ~RunningOstrel();  // waits, if wait() was not called
  RunningOstrel(const RunningOstrel&) = delete;
  RunningOstrel& operator=(const RunningOstrel&) = delete;

  int pid() const { return pid_; }
  bool hasEnded();  // without waiting
  RunResult wait();

 private:
  ScratchFolder capture_;
  int pid_ = -1;
  bool waited_ = false;
  int status_ = 0;
};

// Runs it to the end.
RunResult runOstrel(const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment = {},
                    const std::filesystem::path& workingFolder = {});

// Runs it to the end with standard input and standard output both pipes: `input` is written to
// the one, and what arrives on the other is RunResult::out.
RunResult runOstrelThroughPipes(const std::vector<std::string>& arguments, const std::string& input);

std::string readText(const std::filesystem::path& path);
void writeText(const std::filesystem::path& path, const std::string& text);

}  // namespace ostrel::test
