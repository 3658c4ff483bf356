#pragma once
// Where the renderer's input frames come from: an audio file or the built-in demo signal.
// Frames are interleaved, as libsndfile gives them.

#include <cstdint>
#include <optional>

#include "tools/sound_metadata.h"

namespace ostrel::tool {

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  virtual int channels() const = 0;
  virtual int sampleRate() const = 0;
  virtual std::optional<std::int64_t> frames() const = 0;  // nullopt when not known ahead
  virtual std::optional<int> fileFormat() const = 0;       // SF_FORMAT_*, nullopt for the demo
  virtual SoundMetadata metadata() const = 0;

  // Reads up to `frames` frames; fewer only at the end. Throws a ToolError on a read error.
  virtual std::int64_t read(float* interleaved, std::int64_t frames) = 0;
  virtual std::int64_t read(double* interleaved, std::int64_t frames) = 0;

  // Once reading has ended: throws a ToolError if the source held fewer frames than it announced
  // (a file cut short).
  virtual void checkComplete(std::int64_t framesRead) const = 0;
};

}  // namespace ostrel::tool
