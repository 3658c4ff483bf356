#include "tools/audio_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <array>
#include <cstdio>
#include <sstream>
#include <string>

#include "tools/spool_file.h"
#include "tools/system_error_text.h"
#include "tools/tool_error.h"

namespace ostrel::tool {

namespace {

constexpr const char* kNoValidRateOrChannels = "its header gives no valid sample rate or channel count";

// Whether libsndfile reads the pipe's audio as it arrives: the types it reads in order from the
// start (WAV, AU, AIFF, W64, Ogg). The others (FLAC, CAF, RF64, MP3, ...) it cannot read on a
// pipe, or reads wrong: they are copied to a temporary file first. The first bytes are looked at
// with tee(2), which leaves them in the pipe for libsndfile; a writer that sends fewer than a
// header's first twelve bytes for a second gets the copy too.
bool streamsFromAPipe(int fd) {
  constexpr std::size_t kMagic = 12;
  int peek[2];
  if (::pipe2(peek, O_CLOEXEC) != 0) return false;
  const FileDescriptor peekOut(peek[0]);
  const FileDescriptor peekIn(peek[1]);
  std::array<char, kMagic> magic{};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const ssize_t got = ::tee(fd, peekIn.get(), kMagic, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // not a pipe the kernel can tee, or nothing will come
    const ssize_t read = ::read(peekOut.get(), magic.data(), static_cast<std::size_t>(got));
    if (read == static_cast<ssize_t>(kMagic)) {
      const std::string_view head(magic.data(), kMagic);
      const std::string_view form = head.substr(8, 4);
      return ((head.starts_with("RIFF") || head.starts_with("RIFX")) && form == "WAVE") ||
             head.starts_with(".snd") || head.starts_with("dns.") ||
             (head.starts_with("FORM") && (form == "AIFF" || form == "AIFC")) || head.starts_with("riff") ||
             head.starts_with("OggS");
    }
    ::usleep(10000);
  }
  return false;
}

// libsndfile's messages for a file it cannot open, in the words of someone who has the file.
std::string openFailureText(const char* libraryText) {
  const std::string text = libraryText;
  if (text.find("Format not recognised") != std::string::npos)
    return "it is not audio in any type libsndfile reads";
  if (text.find("SF_INFO struct incomplete") != std::string::npos) return kNoValidRateOrChannels;
  for (const char* prefix : {"Internal error : ", "System error : ", "Error : "})
    if (text.rfind(prefix, 0) == 0) return text.substr(std::string(prefix).size());
  return text;
}

// Bytes per frame of the uncompressed encodings; nullopt for any other.
std::optional<std::int64_t> bytesPerFrame(const SF_INFO& info) {
  int bytes = 0;
  switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: bytes = 1; break;
    case SF_FORMAT_PCM_16: bytes = 2; break;
    case SF_FORMAT_PCM_24: bytes = 3; break;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: bytes = 4; break;
    case SF_FORMAT_DOUBLE: bytes = 8; break;
    default: return std::nullopt;
  }
  // One frame holds a sample for every channel: 24-bit stereo gives 3 * 2 = 6 bytes.
  return static_cast<std::int64_t>(bytes) * info.channels;
}

// libsndfile reads a WAV or AIFF file whose data chunk is shorter than its header says up to
// the end, and only notes it in its log ("data : 256000 (should be 98000)"). A header written
// by a program that streamed without knowing the length announces 0 or about 2 or 4 GiB
// instead; those are not taken as a promise.
std::optional<std::int64_t> announcedDataBytes(SNDFILE* file) {
  char log[8192] = {};
  sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("data", 0) != 0 && line.rfind("SSND", 0) != 0) continue;
    long long announced = 0;
    long long present = 0;
    char chunk[8] = {};
    if (std::sscanf(line.c_str(), "%4s : %lld (should be %lld)", chunk, &announced, &present) == 3 &&
        announced > present && announced < kStreamedLengthGuess)
      return announced;
  }
  return std::nullopt;
}

sf_count_t patchedLength(void* user) { return static_cast<AudioFileReader::PatchedFile*>(user)->length; }

sf_count_t patchedSeek(sf_count_t offset, int whence, void* user) {
  auto& file = *static_cast<AudioFileReader::PatchedFile*>(user);
  const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file.position : file.length;
  if (base + offset < 0) return -1;
  return file.position = base + offset;
}

sf_count_t patchedRead(void* buffer, sf_count_t count, void* user) {
  auto& file = *static_cast<AudioFileReader::PatchedFile*>(user);
  auto* bytes = static_cast<unsigned char*>(buffer);
  sf_count_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(file.fd, bytes + done, static_cast<std::size_t>(count - done), file.position + done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += got;
  }
  for (const HeaderPatch& patch : file.patches)
    for (std::size_t i = 0; i < patch.bytes.size(); ++i)
      if (const std::int64_t at = patch.offset + static_cast<std::int64_t>(i) - file.position; at >= 0 && at < done)
        bytes[at] = patch.bytes[i];
  file.position += done;
  return done;
}

sf_count_t patchedWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t patchedTell(void* user) { return static_cast<AudioFileReader::PatchedFile*>(user)->position; }

SF_VIRTUAL_IO patchedIo{patchedLength, patchedSeek, patchedRead, patchedWrite, patchedTell};

}  // namespace

AudioFileReader::AudioFileReader(const std::filesystem::path& path, const std::optional<RawInput>& raw)
    : name_(path == "-" ? "standard input" : "input '" + path.string() + "'") {
  FileDescriptor input(path == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                                   : ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
  if (!input) fail(systemErrorText(errno));
  struct stat status {};
  if (::fstat(input.get(), &status) != 0) fail(systemErrorText(errno));
  if (S_ISDIR(status.st_mode)) fail("it is a directory");
  if (S_ISREG(status.st_mode) && status.st_size == 0) fail("the file is empty");
  if (raw) {
    info_.samplerate = raw->sampleRate;
    info_.channels = raw->channels;
    info_.format = SF_FORMAT_RAW | raw->sampleFormat;
  }
  const bool stream = S_ISFIFO(status.st_mode) && (raw || streamsFromAPipe(input.get()));
  if (!S_ISREG(status.st_mode) && !stream) {
    FileDescriptor spool = makeSpoolFile(name_);
    const CopyResult copy = copyStream(input.get(), spool.get());
    if (copy.readError != 0) fail(systemErrorText(copy.readError));
    if (copy.writeError != 0) fail(systemErrorText(copy.writeError) + " (" + inSpoolFolder() + ")");
    if (::lseek(spool.get(), 0, SEEK_END) == 0) fail("nothing arrived");
    if (::lseek(spool.get(), 0, SEEK_SET) != 0) fail(systemErrorText(errno));
    input = std::move(spool);
  }
  descriptor_ = std::move(input);
  HeaderReading header;
  std::int64_t length = 0;
  if (!stream && !raw) {
    length = ::lseek(descriptor_.get(), 0, SEEK_END);
    header = readHeader(descriptor_.get(), length);
    ::lseek(descriptor_.get(), 0, SEEK_SET);
  }
  if (header.patches.empty()) {
    // A pipe is read as libsndfile reads pipes: in order, from the header on, as it arrives.
    file_.reset(sf_open_fd(descriptor_.get(), SFM_READ, &info_, SF_FALSE));
  } else {
    patched_ = std::make_unique<PatchedFile>(PatchedFile{descriptor_.get(), length, 0, std::move(header.patches)});
    file_.reset(sf_open_virtual(&patchedIo, SFM_READ, &info_, patched_.get()));
  }
  if (!file_) fail(openFailureText(sf_strerror(nullptr)));
  // One rule for every type: a rate that is not a finite number of at least 1 Hz is refused.
  if (info_.channels < 1 || info_.samplerate < 1 || (header.aiffRate && !isValidHeaderRate(*header.aiffRate, info_.samplerate)))
    fail(kNoValidRateOrChannels);
  std::optional<std::int64_t> bytes = announcedDataBytes(file_.get());
  if (!bytes) bytes = header.announcedDataBytes;
  const std::optional<std::int64_t> frameBytes = bytesPerFrame(info_);
  if (bytes && frameBytes) announcedFrames_ = *bytes / *frameBytes;
  if (header.announcedFrames) announcedFrames_ = header.announcedFrames;
  // On a pipe libsndfile takes a header's size as given: one written by a program that streamed
  // without knowing the length (about 4 GiB, or all ones) is no count.
  if (stream && (info_.frames == SF_COUNT_MAX || (frameBytes && info_.frames >= kStreamedLengthGuess / *frameBytes)))
    info_.frames = SF_COUNT_MAX;
  readMetadata();
}

void AudioFileReader::readMetadata() {
  for (int tag = SF_STR_FIRST; tag <= SF_STR_LAST; ++tag)
    if (const char* text = sf_get_string(file_.get(), tag); text != nullptr && *text != '\0')
      metadata_.tags.emplace_back(tag, text);
  std::vector<int> map(static_cast<std::size_t>(info_.channels));
  // The map is kept only on SF_TRUE; otherwise the zero-filled vector would pass for a real
  // channel layout.
  if (sf_command(file_.get(), SFC_GET_CHANNEL_MAP_INFO, map.data(), static_cast<int>(map.size() * sizeof(int))) == SF_TRUE)
    metadata_.channelMap = map;
  if (sf_command(file_.get(), SFC_WAVEX_GET_AMBISONIC, nullptr, 0) == SF_AMBISONIC_B_FORMAT)
    metadata_.ambisonic = SF_AMBISONIC_B_FORMAT;
}

std::optional<std::int64_t> AudioFileReader::frames() const {
  if (info_.frames < 0 || info_.frames == SF_COUNT_MAX) return announcedFrames_;
  return info_.frames;
}

// The buffer must hold frames times channels samples. A result below `frames` is normal at the end
// of the data; the error check comes first, so a failed read is not mistaken for that end.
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
  if (sf_error(file_.get()) != SF_ERR_NO_ERROR) fail(openFailureText(sf_strerror(file_.get())));
}

void AudioFileReader::checkComplete(std::int64_t framesRead) const {
  // The count libsndfile gives for MPEG audio is an estimate; for the rest it is the header's.
  std::optional<std::int64_t> expected = announcedFrames_;
  // The announced count goes first, because for a cut-off file libsndfile's own count covers just
  // the data present. With 64000 frames announced and 24500 read at 48000 Hz, the message gives
  // 1.333 s against 0.510 s.
  if (!expected && (info_.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG) expected = frames();
  if (!expected || framesRead >= *expected) return;
  char text[160];
  std::snprintf(text, sizeof text, "it ends early: its header announces %lld frames (%.3f s), it holds %lld (%.3f s)",
                static_cast<long long>(*expected), static_cast<double>(*expected) / info_.samplerate,
                static_cast<long long>(framesRead), static_cast<double>(framesRead) / info_.samplerate);
  fail(text);
}

// Does not return, so the checks above need no else branch. It uses name_, which the constructor
// sets before its first check.
void AudioFileReader::fail(const std::string& why) const { throw ToolError("cannot read " + name_ + ": " + why); }

}  // namespace ostrel::tool
