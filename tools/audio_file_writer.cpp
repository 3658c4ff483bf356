#include "tools/audio_file_writer.h"

#include <cmath>
#include <string>
#include <utility>

#include "tools/output_format.h"
#include "tools/tool_error.h"

namespace ostrel::tool {

AudioFileWriter::AudioFileWriter(const std::filesystem::path& path, std::string name, int format,
                                 int channels, int sampleRate)
    : name_(std::move(name)), channels_(channels), integerBits_(integerPcmBits(format)) {
  SF_INFO info{};
  info.format = format;
  info.channels = channels;
  info.samplerate = sampleRate;
  file_.reset(sf_open(path.c_str(), SFM_WRITE, &info));
  if (!file_)
    throw ToolError("cannot write output '" + name_ + "': " + sf_strerror(nullptr));
  // Our own conversion covers integer PCM; for the other encodings libsndfile converts, and
  // this makes it clip rather than wrap there too.
  sf_command(file_.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // The PEAK chunk of float files carries the time of writing: without it, the same render
  // gives the same file, byte for byte.
  sf_command(file_.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

void AudioFileWriter::write(const float* interleaved, std::int64_t frames) {
  if (integerBits_) return writeInteger(interleaved, frames);
  checkWritten(sf_writef_float(file_.get(), interleaved, frames), frames);
}

void AudioFileWriter::write(const double* interleaved, std::int64_t frames) {
  if (integerBits_) return writeInteger(interleaved, frames);
  checkWritten(sf_writef_double(file_.get(), interleaved, frames), frames);
}

template <class Sample>
void AudioFileWriter::writeInteger(const Sample* interleaved, std::int64_t frames) {
  const int bits = *integerBits_;
  const double scale = std::ldexp(1.0, bits - 1);
  const double highest = scale - 1.0;
  // libsndfile takes 32-bit integers and keeps their top `bits` bits.
  const int shift = 32 - bits;
  const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels_);
  integers_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    double step = std::nearbyint(static_cast<double>(interleaved[i]) * scale);
    if (step > highest || step < -scale) {
      step = step > 0.0 ? highest : -scale;
      ++clipped_;
    } else if (std::isnan(step)) {
      step = 0.0;
    }
    integers_[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(step)) << shift);
  }
  checkWritten(sf_writef_int(file_.get(), integers_.data(), frames), frames);
}

void AudioFileWriter::checkWritten(sf_count_t written, std::int64_t frames) const {
  if (written != frames)
    throw ToolError("cannot write output '" + name_ + "': " + sf_strerror(file_.get()));
}

void AudioFileWriter::close() {
  if (!file_) return;
  const int status = sf_close(file_.release());
  if (status != SF_ERR_NO_ERROR)
    throw ToolError("cannot finish output '" + name_ + "': " + sf_error_number(status));
}

}  // namespace ostrel::tool
