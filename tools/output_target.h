#pragma once
// Where a render's output goes, and how it gets there without ever losing a file:
//  - a regular file (new or existing) is written to a hidden temporary file beside it, which
//    replaces it only when the render has succeeded; a failed render leaves the old file as it
//    was, and OUT may be IN. An existing file with more than one name (hard links) is instead
//    rewritten in place from the finished temporary file, so every name sees the new contents;
//  - a symbolic link is followed to its target, which is then written as above (the temporary
//    file lies beside the target, and the link stays a link);
//  - standard output ("-"), a FIFO or a device is written directly, never replaced: the audio
//    goes to an unnamed temporary file first (libsndfile must seek to finish most headers) and
//    is copied out once complete, so nothing reaches it from a failed render.

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tools/file_descriptor.h"

namespace ostrel::tool {

class OutputTarget {
 public:
  // Opens OUT ("-": standard output) and makes the temporary file. Throws a ToolError naming
  // the cause if either is not possible.
  explicit OutputTarget(const std::filesystem::path& out);
  // Removes the temporary file unless the output was committed.
  ~OutputTarget();

  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  // The seekable file that the audio is written to.
  int fd() const { return work_.get(); }
  // OUT as messages name it: "'take.wav'" or "standard output".
  const std::string& name() const { return name_; }

  // Puts the finished file in place: flushed to disk and renamed over OUT, rewritten into OUT,
  // or copied out to the stream.
  void commit();

 private:
  enum class Kind { kReplace, kRewrite, kStream };
  [[noreturn]] void fail(const std::string& why) const;
  void makeTemporaryBeside(const std::filesystem::path& destination, const struct ::stat* existing);

  Kind kind_ = Kind::kReplace;
  std::string name_;
  std::filesystem::path destination_;  // symbolic links followed
  std::filesystem::path temporary_;    // beside the destination; empty for a stream
  FileDescriptor work_;
  FileDescriptor stream_;  // the FIFO or device; standard output is not ours to close
  int streamFd_ = -1;
  bool committed_ = false;
};

}  // namespace ostrel::tool
