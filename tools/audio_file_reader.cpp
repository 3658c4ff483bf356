#include "tools/audio_file_reader.h"

#include <string>

#include "tools/tool_error.h"

namespace ostrel::tool {

AudioFileReader::AudioFileReader(const std::filesystem::path& path) : path_(path) {
  // libsndfile would happily read standard input for "-" and a directory as an empty file.
  std::error_code error;
  if (std::filesystem::is_directory(path, error))
    throw ToolError("cannot read input '" + path.string() + "': it is a directory");
  file_.reset(sf_open(path.c_str(), SFM_READ, &info_));
  if (!file_)
    throw ToolError("cannot read input '" + path.string() + "': " + sf_strerror(nullptr));
  if (info_.channels < 1 || info_.samplerate < 1)
    throw ToolError("cannot read input '" + path.string() + "': it has " +
                    std::to_string(info_.channels) + " channels at " +
                    std::to_string(info_.samplerate) + " Hz");
}

std::optional<std::int64_t> AudioFileReader::frames() const {
  if (info_.frames < 0 || info_.frames == SF_COUNT_MAX) return std::nullopt;
  return info_.frames;
}

std::int64_t AudioFileReader::read(float* interleaved, std::int64_t frames) {
  const sf_count_t got = sf_readf_float(file_.get(), interleaved, frames);
  checkReadError();
  return got;
}

std::int64_t AudioFileReader::read(double* interleaved, std::int64_t frames) {
  const sf_count_t got = sf_readf_double(file_.get(), interleaved, frames);
  checkReadError();
  return got;
}

void AudioFileReader::checkReadError() const {
  if (sf_error(file_.get()) != SF_ERR_NO_ERROR)
    throw ToolError("cannot read input '" + path_.string() + "': " + sf_strerror(file_.get()));
}

}  // namespace ostrel::tool
