#include "tools/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "tools/tool_error.h"

namespace ostrel::tool {

namespace {

constexpr int kNameAttempts = 1000;

[[noreturn]] void fail(const std::filesystem::path& destination, const std::string& why) {
  throw ToolError("cannot write output '" + destination.string() + "': " + why);
}

}  // namespace

ReplacementFile::ReplacementFile(std::filesystem::path destination)
    : destination_(std::move(destination)) {
  struct stat existing {};
  const bool exists = ::stat(destination_.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) fail(destination_, "it is a directory");

  const std::filesystem::path directory =
      destination_.has_parent_path() ? destination_.parent_path() : std::filesystem::path(".");
  // Hidden, and named after the destination so that a leftover is recognisable.
  std::string stem = ".";
  stem += destination_.filename().string();
  stem += ".ostrel-" + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::filesystem::path candidate = directory / (stem + std::to_string(attempt));
    // 0666 under the user's umask, as any newly written file would get.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      fail(destination_, std::strerror(errno));
    }
    if (exists && S_ISREG(existing.st_mode)) ::fchmod(fd, existing.st_mode & 07777);
    ::close(fd);
    temporary_ = candidate;
    return;
  }
  fail(destination_, "no free temporary name in " + directory.string());
}

ReplacementFile::~ReplacementFile() {
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void ReplacementFile::commit() {
  // The data must be on disk before the name points at it, or a crash could leave an empty
  // file where the old one was.
  const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    const std::string why = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    fail(destination_, why);
  }
  ::close(fd);
  if (std::rename(temporary_.c_str(), destination_.c_str()) != 0)
    fail(destination_, std::strerror(errno));
  committed_ = true;
}

}  // namespace ostrel::tool
