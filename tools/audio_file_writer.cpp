#include "tools/audio_file_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>
#include <utility>

#include "tools/output_format.h"
#include "tools/system_error_text.h"
#include "tools/tool_error.h"

namespace ostrel::tool {

namespace {

using Descriptor = AudioFileWriter::Descriptor;

int descriptorOf(void* user) { return static_cast<Descriptor*>(user)->fd; }

sf_count_t fileLength(void* user) {
  struct stat status {};
  return ::fstat(descriptorOf(user), &status) == 0 ? status.st_size : -1;
}

sf_count_t seekTo(sf_count_t offset, int whence, void* user) { return ::lseek(descriptorOf(user), offset, whence); }

sf_count_t tell(void* user) { return ::lseek(descriptorOf(user), 0, SEEK_CUR); }

sf_count_t readInto(void* buffer, sf_count_t count, void* user) {
  sf_count_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(descriptorOf(user), static_cast<char*>(buffer) + done, static_cast<std::size_t>(count - done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += got;
  }
  return done;
}

sf_count_t writeFrom(const void* buffer, sf_count_t count, void* user) {
  Descriptor& descriptor = *static_cast<Descriptor*>(user);
  sf_count_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(descriptor.fd, static_cast<const char*>(buffer) + done, static_cast<std::size_t>(count - done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      descriptor.lastError = put < 0 ? errno : ENOSPC;
      break;
    }
    done += put;
  }
  return done;
}

SF_VIRTUAL_IO descriptorIo{fileLength, seekTo, readInto, writeFrom, tell};

}  // namespace

AudioFileWriter::AudioFileWriter(int fd, std::string name, int format, int channels, int sampleRate,
                                 const SoundMetadata& metadata)
    : name_(std::move(name)),
      channels_(channels),
      integerBits_(integerPcmBits(format)),
      sampleFormat_(format & SF_FORMAT_SUBMASK),
      descriptor_(std::make_unique<Descriptor>(Descriptor{fd})) {
  SF_INFO info{};
  info.format = format;
  info.channels = channels;
  info.samplerate = sampleRate;
  file_.reset(sf_open_virtual(&descriptorIo, SFM_WRITE, &info, descriptor_.get()));
  if (!file_) fail("", sf_strerror(nullptr));
  // Our own conversion covers integer PCM; for the other encodings libsndfile converts, and
  // this makes it clip rather than wrap there too.
  sf_command(file_.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // The PEAK chunk of float files carries the time of writing: without it, the same render
  // gives the same file, byte for byte.
  sf_command(file_.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  // Tags and layout go in before the first sample: some types write them with the header.
  // A type that holds neither simply goes without.
  for (const auto& [tag, text] : metadata.tags) sf_set_string(file_.get(), tag, text.c_str());
  if (metadata.channelMap.size() == static_cast<std::size_t>(channels)) {
    std::vector<int> map = metadata.channelMap;
    sf_command(file_.get(), SFC_SET_CHANNEL_MAP_INFO, map.data(), static_cast<int>(map.size() * sizeof(int)));
  }
  if (metadata.ambisonic) sf_command(file_.get(), SFC_WAVEX_SET_AMBISONIC, nullptr, *metadata.ambisonic);
}

void AudioFileWriter::setCompression(double level) {
  // Not checked: for MP3 at 1 libsndfile reports the level that LAME rounded into its range as
  // a failure, though it is set.
  sf_command(file_.get(), SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
}

void AudioFileWriter::write(const float* interleaved, std::int64_t frames) {
  if (integerBits_) return writeInteger(interleaved, frames);
  measure(interleaved, frames);
  checkWritten(sf_writef_float(file_.get(), interleaved, frames), frames);
}

void AudioFileWriter::write(const double* interleaved, std::int64_t frames) {
  if (integerBits_) return writeInteger(interleaved, frames);
  measure(interleaved, frames);
  checkWritten(sf_writef_double(file_.get(), interleaved, frames), frames);
}

template <class Sample>
void AudioFileWriter::measure(const Sample* interleaved, std::int64_t frames) {
  const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels_);
  for (std::size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(interleaved[i]);
    if (std::isfinite(x)) peakGiven_ = std::max(peakGiven_, std::abs(x));
    if (sampleFormat_ == SF_FORMAT_FLOAT) {
      written_.add(static_cast<double>(static_cast<float>(interleaved[i])));
    } else if (sampleFormat_ == SF_FORMAT_DOUBLE) {
      written_.add(x);
    } else {
      if (std::abs(x) > 1.0) ++clipped_;
      written_.add(std::clamp(x, -1.0, 1.0));
    }
  }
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
    const double x = static_cast<double>(interleaved[i]);
    if (std::isfinite(x)) peakGiven_ = std::max(peakGiven_, std::abs(x));
    double step = std::nearbyint(x * scale);
    if (step > highest || step < -scale) {
      step = step > 0.0 ? highest : -scale;
      ++clipped_;
    } else if (std::isnan(step)) {
      step = 0.0;
    }
    written_.add(step / scale);
    integers_[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(step)) << shift);
  }
  checkWritten(sf_writef_int(file_.get(), integers_.data(), frames), frames);
}

void AudioFileWriter::checkWritten(sf_count_t written, std::int64_t frames) const {
  if (written != frames || descriptor_->lastError != 0) fail("", sf_strerror(file_.get()));
}

void AudioFileWriter::fail(const std::string& what, const char* libraryText) const {
  const std::string why = descriptor_->lastError != 0 ? systemErrorText(descriptor_->lastError) : libraryText;
  throw ToolError("cannot " + (what.empty() ? std::string("write") : what) + " output " + name_ + ": " + why);
}

void AudioFileWriter::close() {
  if (!file_) return;
  const int status = sf_close(file_.release());
  if (status != SF_ERR_NO_ERROR || descriptor_->lastError != 0) fail("finish", sf_error_number(status));
}

}  // namespace ostrel::tool
