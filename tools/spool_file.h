#pragma once
// Unnamed temporary files in $TMPDIR (or /tmp), for audio that arrives or leaves as a stream in
// a type that libsndfile must seek in to read it or to finish its header: such a pipe, FIFO or
// device is copied into one of these first (input) or filled from one at the end (output).
// The file has no name from the start, so nothing is left behind however the process ends.

#include <string>

#include "tools/file_descriptor.h"

namespace ostrel::tool {

// Throws a ToolError if no temporary file can be made; `purpose` says what for.
FileDescriptor makeSpoolFile(const std::string& purpose);

// The folder they are made in ($TMPDIR, else /tmp), and where a failed write to one happened, for
// messages: "in a temporary file in /tmp; set TMPDIR to another folder". A full $TMPDIR is
// then not taken for a full disk under OUT.
std::string spoolFolder();
std::string inSpoolFolder();

// Copies everything from `from`'s current position to its end into `to`. The errno of a read or
// a write that failed, so the caller can say which side broke; both 0 when all was copied.
struct CopyResult {
  int readError = 0;
  int writeError = 0;
};
CopyResult copyStream(int from, int to);

}  // namespace ostrel::tool
