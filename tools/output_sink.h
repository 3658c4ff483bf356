#pragma once
// How the writer reaches OUT: a file it may seek in, or a stream written as the render goes.

#include <string>

namespace ostrel::tool {

struct OutputSink {
  enum class Kind {
    kSeekable,        // OUT's new file, or a temporary file copied to a stream once complete
    kPipe,      // a pipe or device that libsndfile writes itself (AU, FLAC, MP3, raw)
    kStreamed,  // a pipe or device written in order (WAV, with a header that says "length
                // unknown", and Ogg); what libsndfile rewrites later is dropped
    kNothing,   // no output (-n): encoded and measured, then dropped
  };
  Kind kind = Kind::kSeekable;
  int fd = -1;
  // Where a failed write happened, if not in OUT itself: added to the system's reason.
  std::string failurePlace;
};

}  // namespace ostrel::tool
