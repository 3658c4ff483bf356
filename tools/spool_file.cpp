/*
 * Makes the file a stream is spooled through and copies bytes between descriptors. Failing to make
 * the file throws, while a failed copy returns its errno and leaves the wording to the caller.
 */
#include "tools/spool_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>

#include "tools/system_error_text.h"
#include "tools/tool_error.h"

namespace ostrel::tool {

std::string spoolFolder() {
  // With an error code the lookup returns an empty path instead of throwing, for instance when
  // TMPDIR names no folder; /tmp then stands in.
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(ignored);
  return folder.empty() ? "/tmp" : folder.string();
}

std::string inSpoolFolder() { return "in a temporary file in " + spoolFolder() + "; set TMPDIR to another folder"; }

FileDescriptor makeSpoolFile(const std::string& purpose) {
  const std::string directory = spoolFolder();
  int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {  // a file system without O_TMPFILE: a named file, unlinked at once
    std::string pattern = directory + "/ostrel-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    // The open descriptor keeps the file alive without its name; the space is freed once the last
    // descriptor closes.
    if (fd >= 0) ::unlink(pattern.c_str());
  }
  if (fd < 0)
    throw ToolError("cannot make a temporary file in " + directory + " for " + purpose + ": " +
                    systemErrorText(errno) + " (set TMPDIR to another folder)");
  return FileDescriptor(fd);
}

CopyResult copyStream(int from, int to) {
  std::array<char, 1 << 16> buffer;
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return {errno, 0};
    }
    if (got == 0) return {};
    for (ssize_t done = 0; done < got;) {
      // A write may take only part: if 4096 of 65536 bytes go, the next starts at offset 4096 with
      // 61440 left.
      const ssize_t put = ::write(to, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return {0, errno};
      }
      done += put;
    }
  }
}

}  // namespace ostrel::tool
