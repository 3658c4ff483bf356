#pragma once
// An input file read through libsndfile (WAV, AIFF, FLAC, Ogg and whatever else it reads).
// Integer PCM arrives scaled to -1..1 (16-bit by 1/32768), float exactly as stored. "-" is
// standard input. A pipe (standard input or a FIFO) of a type libsndfile reads in order (WAV,
// AU, AIFF, W64, Ogg, raw) is read as it arrives; any other pipe, and a device, is first copied
// to an unnamed temporary file, since libsndfile must seek to read those types.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <sndfile.h>

#include "tools/audio_source.h"
#include "tools/file_descriptor.h"
#include "tools/input_header.h"
#include "tools/raw_input.h"

namespace ostrel::tool {

class AudioFileReader final : public AudioSource {
 public:
  // Throws a ToolError naming the file and the reason if it cannot be opened.
  explicit AudioFileReader(const std::filesystem::path& path, const std::optional<RawInput>& raw = std::nullopt);

  int channels() const override { return info_.channels; }
  int sampleRate() const override { return info_.samplerate; }
  std::optional<std::int64_t> frames() const override;
  std::optional<int> fileFormat() const override { return info_.format; }
  SoundMetadata metadata() const override { return metadata_; }

  std::int64_t read(float* interleaved, std::int64_t frames) override;
  std::int64_t read(double* interleaved, std::int64_t frames) override;
  void checkComplete(std::int64_t framesRead) const override;

  // What libsndfile reads of a file whose header is shown changed (see input_header.h).
  struct PatchedFile {
    int fd;
    std::int64_t length;
    std::int64_t position = 0;
    std::vector<HeaderPatch> patches;
  };

 private:
  struct Closer {
    void operator()(SNDFILE* file) const { sf_close(file); }
  };
  [[noreturn]] void fail(const std::string& why) const;
  void checkReadError() const;
  void readMetadata();

  std::string name_;  // "input 'take.wav'" or "standard input"
  FileDescriptor descriptor_;  // what libsndfile reads: the file, or the copy of a stream
  std::unique_ptr<PatchedFile> patched_;  // at a fixed address for libsndfile
  SF_INFO info_{};
  std::optional<std::int64_t> announcedFrames_;  // a header's count that the file falls short of
  SoundMetadata metadata_;
  std::unique_ptr<SNDFILE, Closer> file_;
};

}  // namespace ostrel::tool
