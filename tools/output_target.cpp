#include "tools/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include <sndfile.h>

#include "tools/interrupt_cleanup.h"
#include "tools/spool_file.h"
#include "tools/system_error_text.h"
#include "tools/tool_error.h"

namespace ostrel::tool {

namespace {

constexpr int kNameAttempts = 1000;
constexpr int kMostLinks = 40;  // as the kernel's own limit: past it, a loop
constexpr std::size_t kCommonNameLimit = 255;

// Follows symbolic links one at a time, so that a link to a file not yet made names the file it
// will become.
std::filesystem::path followLinks(std::filesystem::path path) {
  for (int i = 0; i < kMostLinks; ++i) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) return path;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;  // opening it reports the loop
}

std::size_t nameLimit(const std::filesystem::path& folder) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : kCommonNameLimit;
}

struct SystemFailure {
  int error;
};

// Hidden, and named after the destination so that a leftover is recognisable; the destination's
// part is shortened where the whole would pass the file system's name limit. An `unnamedFd` of
// 0 or more is linked under the name; with -1 a new empty file is made there.
std::filesystem::path nameBeside(const std::filesystem::path& destination, int unnamedFd) {
  const std::filesystem::path folder = destination.has_parent_path() ? destination.parent_path() : ".";
  const std::string suffix = ".ostrel-" + std::to_string(::getpid()) + "-";
  std::string base = destination.filename().string();
  const std::size_t room = nameLimit(folder) - 1 - suffix.size() - std::to_string(kNameAttempts).size();
  if (base.size() > room) base.resize(room);
  const std::string link = "/proc/self/fd/" + std::to_string(unnamedFd);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::filesystem::path candidate = folder / ("." + base + suffix + std::to_string(attempt));
    if (unnamedFd >= 0) {
      if (::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) return candidate;
      if (errno == EEXIST) continue;
      throw SystemFailure{errno};
    }
    const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST) throw SystemFailure{errno};
  }
  throw SystemFailure{EEXIST};
}

}  // namespace

OutputTarget::OutputTarget(const std::filesystem::path& out, bool replaceReadOnly) {
  if (out == "-") {
    kind_ = Kind::kStream;
    name_ = "standard output";
    if (::isatty(STDOUT_FILENO) == 1) fail("it is a terminal (redirect it to a file or a pipe)");
    streamFd_ = STDOUT_FILENO;
    return;
  }
  name_ = '\'' + out.string() + '\'';
  destination_ = followLinks(out);
  struct stat existing {};
  const bool exists = ::stat(destination_.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) fail("it is a directory");
  if (exists && !S_ISREG(existing.st_mode)) {
    kind_ = Kind::kStream;
    // A FIFO's open waits for a reader; Ctrl-C still ends the wait (see interrupt_cleanup.h).
    stream_ = FileDescriptor(::open(destination_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (!stream_) fail(systemErrorText(errno));
    streamFd_ = stream_.get();
    return;
  }
  if (exists) refuseReadOnly(existing, replaceReadOnly);
  makeWorkFileBeside(destination_, exists ? &existing : nullptr);
}

// As the system judges writing for this user (permissions, ACLs, a read-only mount); and for a
// user whom no permission stops (root), a file that nobody may write is read-only all the same.
void OutputTarget::refuseReadOnly(const struct ::stat& existing, bool replaceReadOnly) const {
  if (replaceReadOnly) return;
  int error = ::faccessat(AT_FDCWD, destination_.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
  if (error == 0 && (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) error = EACCES;
  if (error == 0) return;
  // --force helps only where the file, not the file system, is read-only.
  fail(systemErrorText(error) + (error == EACCES || error == EPERM ? " (it is read-only; --force replaces it)" : ""));
}

void OutputTarget::makeWorkFileBeside(const std::filesystem::path& destination, const struct ::stat* existing) {
  const std::filesystem::path folder = destination.has_parent_path() ? destination.parent_path() : ".";
  if (!makeUnnamedFile(folder)) makeNamedFile(folder);
  if (existing != nullptr) {
    ::fchmod(work_.get(), existing->st_mode & 07777);
    // Keeps the owner where the user may (root rendering someone's file); else the user's own.
    [[maybe_unused]] const int ignored = ::fchown(work_.get(), existing->st_uid, existing->st_gid);
  }
}

// False where the file system (or the kernel) has no unnamed files, or where it could not be
// given a name later: linking it in goes through /proc/self/fd.
bool OutputTarget::makeUnnamedFile(const std::filesystem::path& folder) {
  // 0666 under the user's umask, as any newly written file would get.
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) return false;
    if (error == EACCES || error == EPERM)
      fail("cannot create a file in the folder '" + folder.string() + "' (permission denied)");
    if (error == ENOENT) fail("the folder '" + folder.string() + "' does not exist");
    fail(systemErrorText(error));
  }
  work_ = FileDescriptor(fd);
  if (::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) != 0) {
    work_ = FileDescriptor();
    return false;
  }
  return true;
}

void OutputTarget::makeNamedFile(const std::filesystem::path& folder) {
  try {
    const SignalsHeld held;  // made and registered for removal as one step
    temporary_ = nameBeside(destination_, -1);
    InterruptCleanup::removeOnInterrupt(temporary_);
    work_ = FileDescriptor(::open(temporary_.c_str(), O_RDWR | O_CLOEXEC));
    if (!work_) throw SystemFailure{errno};
  } catch (const SystemFailure& failure) {
    if (failure.error == EACCES || failure.error == EPERM)
      fail("cannot create a file in the folder '" + folder.string() + "' (permission denied)");
    if (failure.error == ENOENT) fail("the folder '" + folder.string() + "' does not exist");
    if (failure.error == EEXIST) fail("no free temporary name in the folder '" + folder.string() + "'");
    fail(systemErrorText(failure.error));
  }
}

// The complete file gets a hidden name for the moment between linking and renaming; the
// signals are held by the caller, so only SIGKILL in that moment leaves it behind.
void OutputTarget::giveUnnamedFileAName() {
  try {
    temporary_ = nameBeside(destination_, work_.get());
  } catch (const SystemFailure& failure) {
    fail(systemErrorText(failure.error));
  }
  InterruptCleanup::removeOnInterrupt(temporary_);
}

OutputTarget::~OutputTarget() {
  if (committed_ || temporary_.empty()) return;
  const SignalsHeld held;
  ::unlink(temporary_.c_str());
  InterruptCleanup::removeOnInterrupt({});
}

void OutputTarget::fail(const std::string& why) const {
  throw ToolError("cannot write output " + name_ + ": " + why);
}

OutputSink OutputTarget::sink(int format) {
  if (kind_ == Kind::kReplace) return {OutputSink::Kind::kSeekable, work_.get(), ""};
  struct stat status {};
  const bool stream = ::fstat(streamFd_, &status) == 0 &&
                      (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISSOCK(status.st_mode));
  const int type = format & SF_FORMAT_TYPEMASK;
  // libsndfile writes these on a pipe itself, an AU header saying "length unknown".
  if (stream && (type == SF_FORMAT_AU || type == SF_FORMAT_FLAC || type == SF_FORMAT_RAW))
    return {OutputSink::Kind::kPipe, streamFd_, ""};
  // WAV it refuses on a pipe, and Ogg it writes there with its errors on standard output. MP3
  // goes through a temporary file: its first frame must carry the frame count, which libsndfile
  // itself reads back.
  if (stream && (type == SF_FORMAT_WAV || type == SF_FORMAT_WAVEX || type == SF_FORMAT_OGG))
    return {OutputSink::Kind::kStreamed, streamFd_, ""};
  work_ = makeSpoolFile("the output");
  return {OutputSink::Kind::kSeekable, work_.get(), inSpoolFolder()};
}

void OutputTarget::commit() {
  if (kind_ == Kind::kStream && !work_) {  // streamed as it was rendered
    InterruptCleanup::renderComplete();
    committed_ = true;
    return;
  }
  if (kind_ == Kind::kStream) {
    if (::lseek(work_.get(), 0, SEEK_SET) != 0) fail(systemErrorText(errno));
    const CopyResult copy = copyStream(work_.get(), streamFd_);
    if (copy.readError != 0) fail("reading back its temporary file: " + systemErrorText(copy.readError));
    if (copy.writeError != 0) fail(systemErrorText(copy.writeError));
    InterruptCleanup::renderComplete();
    committed_ = true;
    return;
  }
  // The data must be on disk before the name points at it, or a crash could leave an empty
  // file where the old one was.
  if (::fsync(work_.get()) != 0) fail(systemErrorText(errno));
  // No temporary name left behind by a signal, none forgotten too early, and a signal after the
  // rename no longer an interrupted render.
  const SignalsHeld held;
  if (temporary_.empty()) giveUnnamedFileAName();
  if (std::rename(temporary_.c_str(), destination_.c_str()) != 0) fail(systemErrorText(errno));
  InterruptCleanup::removeOnInterrupt({});
  InterruptCleanup::renderComplete();
  committed_ = true;
}

}  // namespace ostrel::tool
