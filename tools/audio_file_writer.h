#pragma once
// An output file written through libsndfile. Integer PCM is converted here, rounding to the
// nearest step and clipping at full scale (never wrapping), with the same 2^(bits-1) scale at
// which libsndfile reads it, so a 16-bit file passed through unchanged comes back identical.
// The input's tags and channel layout are written where the file type holds them. What was
// written is measured after that rounding and clipping (and float files after rounding to
// single precision), so that the summary describes the file.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sndfile.h>

#include "tools/output_sink.h"
#include "tools/signal_meter.h"
#include "tools/sound_metadata.h"

namespace ostrel::tool {

class AudioFileWriter {
 public:
  // Writes into the sink, whose descriptor stays open and the caller's; `format` is a full
  // SF_FORMAT_* value; `name` is what error messages call the output ("'take.wav'").
  // Throws a ToolError if the file cannot be started.
  AudioFileWriter(const OutputSink& sink, std::string name, int format, int channels, int sampleRate,
                  const SoundMetadata& metadata);

  // libsndfile's compression level, 0 to 1, for a format that has one; before the first write.
  void setCompression(double level);

  void write(const float* interleaved, std::int64_t frames);
  void write(const double* interleaved, std::int64_t frames);

  // Finishes the file (header, flush); throws a ToolError if that fails.
  void close();

  // Integer PCM: the samples clipped at full scale. An encoder's (Vorbis, Opus, MP3): the samples
  // beyond full scale it was given, which a player clips. Float and double files hold them.
  std::int64_t clippedSamples() const { return clipped_; }
  bool clipsAtFullScale() const { return integerBits_.has_value(); }
  // The largest magnitude handed to the file, before any clipping.
  double peakGiven() const { return peakGiven_; }
  const SignalMeter& written() const { return written_; }

  // libsndfile writes through these, so that a failed write reports the system's reason (a full
  // disk) instead of a message of libsndfile's own. A stream's start is held back until the
  // first samples are written (so that opening never fails half-way on a broken stream, where
  // libsndfile's Ogg code prints to standard output), a WAV header then sent saying "length
  // unknown"; what libsndfile writes later over bytes already sent (the header with the final
  // sizes) is dropped.
  struct Descriptor {
    OutputSink sink;
    int lastError = 0;
    std::int64_t position = 0;
    std::int64_t length = 0;
    std::int64_t sent = 0;
    bool released = false;
    std::vector<unsigned char> held;
  };

 private:
  struct Closer {
    void operator()(SNDFILE* file) const { sf_close(file); }
  };
  template <class Sample>
  void writeInteger(const Sample* interleaved, std::int64_t frames);
  template <class Sample>
  void measure(const Sample* interleaved, std::int64_t frames);
  void checkWritten(sf_count_t written, std::int64_t frames);
  void releaseHeader(bool unknownLength);
  void notePipeError();
  [[noreturn]] void fail(const std::string& what, const char* libraryText) const;

  std::string name_;
  int channels_;
  std::optional<int> integerBits_;
  std::vector<std::int32_t> integers_;
  int sampleFormat_;
  std::int64_t clipped_ = 0;
  double peakGiven_ = 0.0;
  SignalMeter written_;
  std::unique_ptr<Descriptor> descriptor_;  // at a fixed address for libsndfile
  std::unique_ptr<SNDFILE, Closer> file_;
};

}  // namespace ostrel::tool
