#pragma once
// Where a render's output goes, and how it gets there without ever losing a file:
//  - a regular file (new or existing, with one name or several) is written to a file beside it
//    that has no name (O_TMPFILE), which is given a name and renamed over OUT only when the
//    render has succeeded. OUT is then either the old file or one complete new render, a failed
//    or killed render leaves the old one and nothing else, and OUT may be IN. The new file takes
//    OUT's name only: OUT's other names (hard links) keep the old contents, and so does a reader
//    that holds the old file open. Where the file system has no unnamed files, a hidden named
//    one (".NAME.ostrel-PID-N") takes its place, removed on failure and on a signal;
//  - a symbolic link is followed to its target, which is then written as above (the new file
//    lies beside the target, and the link stays a link);
//  - an existing file that is read-only is refused, with the system's reason, unless asked to
//    replace it anyway;
//  - standard output ("-"), a FIFO or a device is written directly, never replaced. A pipe or a
//    device gets the file as it is rendered where its type can be streamed (AU, FLAC, Ogg, raw,
//    and WAV with a header that says "length unknown"); for the other types (libsndfile must
//    seek to finish their headers), and for standard output that is a file, the audio goes to an
//    unnamed temporary file first and is copied out once complete, so nothing reaches it from a
//    failed render.

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tools/file_descriptor.h"
#include "tools/output_sink.h"

namespace ostrel::tool {

class OutputTarget {
 public:
  // Opens OUT ("-": standard output) and makes the file the render goes into. Throws a ToolError
  // naming the cause if either is not possible, or if OUT is read-only and not `replaceReadOnly`.
  OutputTarget(const std::filesystem::path& out, bool replaceReadOnly);
  // Removes the named temporary file, if one was made, unless the output was committed.
  ~OutputTarget();

  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  // Where the audio of the given SF_FORMAT_* goes: OUT's new file, the stream, or a temporary
  // file for the stream (made now; throws a ToolError if it cannot be).
  OutputSink sink(int format);
  // OUT as messages name it: "'take.wav'" or "standard output".
  const std::string& name() const { return name_; }

  // Puts the finished file in place: flushed to disk and renamed over OUT, or copied out to the
  // stream (nothing more for one that was streamed).
  void commit();

 private:
  enum class Kind { kReplace, kStream };
  [[noreturn]] void fail(const std::string& why) const;
  void refuseReadOnly(const struct ::stat& existing, bool replaceReadOnly) const;
  void makeWorkFileBeside(const std::filesystem::path& destination, const struct ::stat* existing);
  bool makeUnnamedFile(const std::filesystem::path& folder);
  void makeNamedFile(const std::filesystem::path& folder);
  void giveUnnamedFileAName();

  Kind kind_ = Kind::kReplace;
  std::string name_;
  std::filesystem::path destination_;  // symbolic links followed
  std::filesystem::path temporary_;    // beside the destination, once the file has a name
  FileDescriptor work_;  // OUT's new file, or a stream's temporary file
  FileDescriptor stream_;  // the FIFO or device; standard output is not ours to close
  int streamFd_ = -1;
  bool committed_ = false;
};

}  // namespace ostrel::tool
