#pragma once
// A temporary file beside a destination that takes the destination's place only when the work
// is committed: a failed render leaves no truncated file and never destroys an existing one,
// and the destination may be the very file being read.

#include <filesystem>

namespace ostrel::tool {

class ReplacementFile {
 public:
  // Creates an empty, uniquely named temporary file in the destination's directory, with the
  // destination's permissions if it exists. Throws a ToolError if that is not possible.
  explicit ReplacementFile(std::filesystem::path destination);
  // Removes the temporary file unless it was committed.
  ~ReplacementFile();

  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  const std::filesystem::path& temporaryPath() const { return temporary_; }
  const std::filesystem::path& destination() const { return destination_; }

  // Flushes the finished temporary file to disk and renames it onto the destination.
  void commit();

 private:
  std::filesystem::path destination_;
  std::filesystem::path temporary_;
  bool committed_ = false;
};

}  // namespace ostrel::tool
