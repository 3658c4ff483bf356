#pragma once
// An input file read through libsndfile (WAV, AIFF, FLAC, Ogg and whatever else it reads).
// Integer PCM arrives scaled to -1..1 (16-bit by 1/32768), float exactly as stored.

#include <filesystem>
#include <memory>

#include <sndfile.h>

#include "tools/audio_source.h"

namespace ostrel::tool {

class AudioFileReader final : public AudioSource {
 public:
  // Throws a ToolError naming the file and libsndfile's reason if it cannot be opened.
  explicit AudioFileReader(const std::filesystem::path& path);

  int channels() const override { return info_.channels; }
  int sampleRate() const override { return info_.samplerate; }
  std::optional<std::int64_t> frames() const override;
  std::optional<int> fileFormat() const override { return info_.format; }

  std::int64_t read(float* interleaved, std::int64_t frames) override;
  std::int64_t read(double* interleaved, std::int64_t frames) override;

 private:
  struct Closer {
    void operator()(SNDFILE* file) const { sf_close(file); }
  };
  void checkReadError() const;

  std::filesystem::path path_;
  SF_INFO info_{};
  std::unique_ptr<SNDFILE, Closer> file_;
};

}  // namespace ostrel::tool
