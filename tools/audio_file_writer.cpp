#include "tools/audio_file_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "tools/output_format.h"
#include "tools/system_error_text.h"
#include "tools/tool_error.h"

namespace ostrel::tool {

namespace {

using Descriptor = AudioFileWriter::Descriptor;

int descriptorOf(void* user) { return static_cast<Descriptor*>(user)->sink.fd; }

sf_count_t fileLength(void* user) {
  struct stat status {};
  return ::fstat(descriptorOf(user), &status) == 0 ? status.st_size : -1;
}

sf_count_t seekTo(sf_count_t offset, int whence, void* user) { return ::lseek(descriptorOf(user), offset, whence); }

sf_count_t tell(void* user) { return ::lseek(descriptorOf(user), 0, SEEK_CUR); }

sf_count_t readInto(void* buffer, sf_count_t count, void* user) {
  sf_count_t done = 0;
  // A read may return fewer bytes than asked, so it is repeated until the count is met; 0 means
  // the end of the file, and the short total tells libsndfile so.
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
    const ssize_t put = ::write(descriptor.sink.fd, static_cast<const char*>(buffer) + done, static_cast<std::size_t>(count - done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      descriptor.lastError = put < 0 ? errno : ENOSPC;
      break;
    }
    done += put;
  }
  return done;
}

// Filled by position: fileLength and tell have the same type, so swapping them would still
// compile.
SF_VIRTUAL_IO descriptorIo{fileLength, seekTo, readInto, writeFrom, tell};

// A stream (or nothing) that libsndfile takes for a file: positions are counted, not sought.
sf_count_t streamLength(void* user) { return static_cast<Descriptor*>(user)->length; }

sf_count_t streamSeek(sf_count_t offset, int whence, void* user) {
  Descriptor& d = *static_cast<Descriptor*>(user);
  const std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? d.position : d.length;
  if (base + offset < 0) return -1;
  return d.position = base + offset;
}

sf_count_t streamTell(void* user) { return static_cast<Descriptor*>(user)->position; }

sf_count_t streamRead(void*, sf_count_t, void*) { return 0; }

bool sendAll(Descriptor& d, const unsigned char* bytes, std::int64_t count) {
  for (std::int64_t done = 0; done < count;) {
    const ssize_t put = ::write(d.sink.fd, bytes + done, static_cast<std::size_t>(count - done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      d.lastError = put < 0 ? errno : EIO;
      return false;
    }
    done += put;
  }
  return true;
}

sf_count_t streamWrite(const void* buffer, sf_count_t count, void* user) {
  Descriptor& d = *static_cast<Descriptor*>(user);
  if (d.lastError != 0) return 0;  // the stream broke: the first reason is the one to give
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  if (d.sink.kind == OutputSink::Kind::kStreamed && !d.released) {
    if (d.held.size() < static_cast<std::size_t>(d.position + count)) d.held.resize(static_cast<std::size_t>(d.position + count));
    std::copy(bytes, bytes + count, d.held.begin() + d.position);
  } else if (d.sink.kind == OutputSink::Kind::kStreamed) {
    if (d.position > d.sent) {  // a gap, which a stream cannot have: libsndfile leaves none here
      d.lastError = ESPIPE;
      return 0;
    }
    const std::int64_t gone = std::min<std::int64_t>(d.sent - d.position, count);
    if (!sendAll(d, bytes + gone, count - gone)) return 0;
    d.sent += count - gone;
  }
  d.position += count;
  d.length = std::max(d.length, d.position);
  return count;
}

SF_VIRTUAL_IO streamIo{streamLength, streamSeek, streamRead, streamWrite, streamTell};

// "Length unknown" in a RIFF header: all ones in the RIFF size and in the data chunk's size, as
// programs that record to a pipe write it.
void markLengthUnknown(std::vector<unsigned char>& header) {
  if (header.size() < 12 || std::memcmp(header.data(), "RIFF", 4) != 0) return;
  std::fill_n(header.begin() + 4, 4, 0xFF);
  for (std::size_t at = 12; at + 8 <= header.size();) {
    if (std::memcmp(&header[at], "data", 4) == 0) {
      std::fill_n(header.begin() + static_cast<std::ptrdiff_t>(at) + 4, 4, 0xFF);
      return;
    }
    const std::size_t size = header[at + 4] | header[at + 5] << 8 | header[at + 6] << 16 |
                             static_cast<std::size_t>(header[at + 7]) << 24;
    at += 8 + size + (size & 1);
  }
}

}  // namespace

AudioFileWriter::AudioFileWriter(const OutputSink& sink, std::string name, int format, int channels,
                                 int sampleRate, const SoundMetadata& metadata)
    : name_(std::move(name)),
      channels_(channels),
      integerBits_(integerPcmBits(format)),
      sampleFormat_(format & SF_FORMAT_SUBMASK),
      descriptor_(std::make_unique<Descriptor>()) {
  descriptor_->sink = sink;
  // A stream's start is held until the first samples are in (see Descriptor).
  descriptor_->released = sink.kind != OutputSink::Kind::kStreamed;
  SF_INFO info{};
  info.format = format;
  info.channels = channels;
  info.samplerate = sampleRate;
  switch (sink.kind) {
    case OutputSink::Kind::kSeekable:
      file_.reset(sf_open_virtual(&descriptorIo, SFM_WRITE, &info, descriptor_.get()));
      break;
    case OutputSink::Kind::kPipe:  // libsndfile sees the pipe and writes what it streams
      errno = 0;
      file_.reset(sf_open_fd(sink.fd, SFM_WRITE, &info, SF_FALSE));
      if (!file_) notePipeError();
      break;
    case OutputSink::Kind::kStreamed:
    case OutputSink::Kind::kNothing:
      file_.reset(sf_open_virtual(&streamIo, SFM_WRITE, &info, descriptor_.get()));
      break;
  }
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
  errno = 0;
  checkWritten(sf_writef_float(file_.get(), interleaved, frames), frames);
}

void AudioFileWriter::write(const double* interleaved, std::int64_t frames) {
  if (integerBits_) return writeInteger(interleaved, frames);
  measure(interleaved, frames);
  errno = 0;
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
  errno = 0;
  checkWritten(sf_writef_int(file_.get(), integers_.data(), frames), frames);
}

void AudioFileWriter::checkWritten(sf_count_t written, std::int64_t frames) {
  if (written != frames) notePipeError();
  // The first samples are in: the header will not change before the end, and can go.
  if (descriptor_->sink.kind == OutputSink::Kind::kStreamed) releaseHeader(true);
  if (written != frames || descriptor_->lastError != 0) fail("", sf_strerror(file_.get()));
}

// Where libsndfile writes the pipe itself, the system's reason is the errno its failed write
// left: its own words for it are poorer ("No error defined for this error number").
void AudioFileWriter::notePipeError() {
  if (descriptor_->sink.kind == OutputSink::Kind::kPipe && descriptor_->lastError == 0 && errno != 0)
    descriptor_->lastError = errno;
}

void AudioFileWriter::releaseHeader(bool unknownLength) {
  Descriptor& d = *descriptor_;
  if (d.released) return;
  if (unknownLength) markLengthUnknown(d.held);
  d.released = true;
  if (sendAll(d, d.held.data(), static_cast<std::int64_t>(d.held.size()))) d.sent = static_cast<std::int64_t>(d.held.size());
  d.held = {};
}

void AudioFileWriter::fail(const std::string& what, const char* libraryText) const {
  std::string why = descriptor_->lastError != 0 ? systemErrorText(descriptor_->lastError) : libraryText;
  if (descriptor_->lastError != 0 && !descriptor_->sink.failurePlace.empty())
    why += " (" + descriptor_->sink.failurePlace + ")";
  throw ToolError("cannot " + (what.empty() ? std::string("write") : what) + " output " + name_ + ": " + why);
}

void AudioFileWriter::close() {
  if (!file_) return;
  errno = 0;
  const int status = sf_close(file_.release());
  if (status != SF_ERR_NO_ERROR) notePipeError();
  // No samples at all: the header libsndfile finished with is the whole file, exact.
  if (descriptor_->sink.kind == OutputSink::Kind::kStreamed) releaseHeader(false);
  if (status != SF_ERR_NO_ERROR || descriptor_->lastError != 0) fail("finish", sf_error_number(status));
}

}  // namespace ostrel::tool
