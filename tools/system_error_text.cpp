/*
 * Maps the errno values listed here to plain phrases and leaves the rest to the C library's
 * wording.
 */
#include "tools/system_error_text.h"

#include <cerrno>
#include <cstring>

namespace ostrel::tool {

std::string systemErrorText(int error) {
  switch (error) {
    case ENOSPC: return "the disk is full";
    case EDQUOT: return "the disk quota is used up";
    case EROFS: return "the file system is read-only";
    case EFBIG: return "the file would grow past the largest size allowed (by the file system, or by ulimit -f)";
    case EACCES:
    case EPERM: return "permission denied";
    case ENOENT: return "no such file or folder";
    case ENOTDIR: return "a folder on the path is a file";
    case ENAMETOOLONG: return "the name is longer than the file system allows";
    case EIO: return "input/output error (a failing disk or a lost network mount)";
    case EISDIR: return "it is a directory";
    // strerror may return storage that a later call overwrites; converting it to the returned
    // string takes a copy at once.
    default: return std::strerror(error);
  }
}

}  // namespace ostrel::tool
