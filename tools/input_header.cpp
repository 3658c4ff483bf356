/*
 * Examines the start of an audio file for length and rate fields that need special handling.
 * readHeader picks a reader by the magic bytes, and that reader fills in a HeaderReading:
 * replacement bytes with their file offsets, the length the header announces, or the AIFF rate.
 * The file itself is not changed here; patches are only collected. All reads use pread, so the
 * descriptor's own position does not move.
 */
#include "tools/input_header.h"

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>

namespace ostrel::tool {

namespace {

constexpr std::uint32_t kUnknownAuSize = 0xFFFFFFFFu;
constexpr std::size_t kFlacTotalOffset = 18;  // "fLaC", the block header, 10 bytes of STREAMINFO
// The low 36 bits of the 8 bytes at that offset; the 28 bits above them hold the rate, channel
// count and sample depth.
constexpr std::uint64_t kFlacTotalMask = (std::uint64_t{1} << 36) - 1;
// Also bounds the chunk walks, so a file of countless tiny chunks cannot keep them busy.
constexpr int kMostChunks = 64;  // where the data chunk must be found, in a sane header

// Returns fewer bytes than asked near the end of the file and none on a read error, so callers
// check the size before indexing.
std::vector<unsigned char> readAt(int fd, std::int64_t offset, std::size_t count) {
  std::vector<unsigned char> bytes(count);
  const ssize_t got = ::pread(fd, bytes.data(), count, offset);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

// The bytes 00 00 01 02 give 258; littleEndian gives the same for 02 01 00 00.
std::uint64_t bigEndian(const unsigned char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

std::uint64_t littleEndian(const unsigned char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// Keeps the low `count` bytes of the value and drops anything above them.
std::vector<unsigned char> bigEndianBytes(std::uint64_t value, int count) {
  std::vector<unsigned char> bytes(static_cast<std::size_t>(count));
  for (int i = count - 1; i >= 0; --i, value >>= 8) bytes[static_cast<std::size_t>(i)] = value & 0xFFu;
  return bytes;
}

std::vector<unsigned char> littleEndianBytes(std::uint64_t value, int count) {
  std::vector<unsigned char> bytes(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i, value >>= 8) bytes[static_cast<std::size_t>(i)] = value & 0xFFu;
  return bytes;
}

// ".snd" (big-endian) or "dns." (little-endian): offset, data size, encoding, rate, channels.
void readAu(std::int64_t length, const std::vector<unsigned char>& head, HeaderReading& reading) {
  const bool big = std::memcmp(head.data(), ".snd", 4) == 0;
  const auto field = [&](int at) {
    return static_cast<std::uint32_t>(big ? bigEndian(&head[at], 4) : littleEndian(&head[at], 4));
  };
  const std::uint32_t size = field(8);
  // A size at or above the guess is replaced by the "unknown" marker, unless it is that already. A
  // smaller one is recorded only if the data would run past the end: offset 24 plus 1000 bytes in
  // a 500-byte file. The sum is taken in 64 bits so that it cannot wrap.
  if (size >= kStreamedLengthGuess && size != kUnknownAuSize)
    reading.patches.push_back({8, big ? bigEndianBytes(kUnknownAuSize, 4) : littleEndianBytes(kUnknownAuSize, 4)});
  else if (size < kStreamedLengthGuess && static_cast<std::int64_t>(field(4)) + size > length)
    reading.announcedDataBytes = size;
}

// RIFF-style chunks from offset 12: the data chunk's start, if found.
std::optional<std::int64_t> riffDataStart(int fd, std::int64_t length) {
  std::int64_t at = 12;
  for (int i = 0; i < kMostChunks && at + 8 <= length; ++i) {
    const std::vector<unsigned char> chunk = readAt(fd, at, 8);
    if (chunk.size() < 8) return std::nullopt;
    if (std::memcmp(chunk.data(), "data", 4) == 0) return at + 8;
    const std::int64_t size = static_cast<std::int64_t>(littleEndian(&chunk[4], 4));
    // Chunks are padded to an even length: one of 5 bytes at offset 12 puts the next at 12 + 8 + 5
    // + 1 = 26.
    at += 8 + size + (size & 1);
  }
  return std::nullopt;
}

// "RF64", size, "WAVE", "ds64", its size, RIFF size (8 bytes), data size (8 bytes), ...
void readRf64(int fd, std::int64_t length, const std::vector<unsigned char>& head, HeaderReading& reading) {
  if (head.size() < 36 || std::memcmp(&head[12], "ds64", 4) != 0) return;
  // Only a data size of zero is filled in; any other value is left alone.
  if (littleEndian(&head[28], 8) != 0) return;
  const std::optional<std::int64_t> data = riffDataStart(fd, length);
  if (!data || *data >= length) return;
  // Everything from the data start to the end of the file counts as data: 10000 bytes with data at
  // 80 gives 9920.
  reading.patches.push_back({28, littleEndianBytes(static_cast<std::uint64_t>(length - *data), 8)});
}

void readFlac(const std::vector<unsigned char>& head, HeaderReading& reading) {
  // The first metadata block is STREAMINFO (type 0).
  if (head.size() < kFlacTotalOffset + 8 || (head[4] & 0x7F) != 0) return;
  const std::uint64_t word = bigEndian(&head[kFlacTotalOffset], 8);
  const std::uint64_t total = word & kFlacTotalMask;
  if (total == 0) return;  // unknown already: libsndfile decodes to the end
  // Kept because the patch below zeroes the total, after which the patched header no longer tells
  // how many frames were promised. The mask leaves the other 28 bits as they were.
  reading.announcedFrames = static_cast<std::int64_t>(total);
  reading.patches.push_back({kFlacTotalOffset, bigEndianBytes(word & ~kFlacTotalMask, 8)});
}

// The 80-bit extended float of an AIFF COMM chunk.
double extendedToDouble(const unsigned char* bytes) {
  const int exponent = (bytes[0] & 0x7F) << 8 | bytes[1];
  const std::uint64_t mantissa = bigEndian(bytes + 2, 8);
  const double sign = (bytes[0] & 0x80) != 0 ? -1.0 : 1.0;
  // The shift drops the mantissa's explicit integer bit, so a zero fraction means infinity and
  // anything else NaN.
  if (exponent == 0x7FFF) return mantissa << 1 == 0 ? sign * HUGE_VAL : std::nan("");
  // The exponent is biased by 16383 and the mantissa has 63 fraction bits. For 44100 the exponent
  // is 16398 and the mantissa 0xAC44 shifted left by 48, so the scale is 2^-48.
  return sign * std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
}

// "FORM", size, "AIFF" or "AIFC", then chunks (big-endian sizes); COMM holds the rate at 8.
void readAiff(int fd, std::int64_t length, HeaderReading& reading) {
  std::int64_t at = 12;
  for (int i = 0; i < kMostChunks && at + 8 <= length; ++i) {
    // 26 bytes reach the end of COMM's rate: 8 of chunk header, 8 of other fields, 10 of rate.
    // Other chunks need just the first 8.
    const std::vector<unsigned char> chunk = readAt(fd, at, 26);
    if (chunk.size() < 8) return;
    if (std::memcmp(chunk.data(), "COMM", 4) == 0) {
      if (chunk.size() == 26) reading.aiffRate = extendedToDouble(&chunk[16]);
      return;
    }
    const std::int64_t size = static_cast<std::int64_t>(bigEndian(&chunk[4], 4));
    at += 8 + size + (size & 1);
  }
}

}  // namespace

HeaderReading readHeader(int fd, std::int64_t length) {
  HeaderReading reading;
  const std::vector<unsigned char> head = readAt(fd, 0, 36);
  // Twelve bytes cover the magic at 0 and the form type at 8, and also the AU fields that readAu
  // reads unchecked.
  if (head.size() < 12) return reading;
  const auto is = [&](std::size_t at, const char* magic) { return std::memcmp(&head[at], magic, 4) == 0; };
  if (is(0, ".snd") || is(0, "dns.")) readAu(length, head, reading);
  if (is(0, "RF64") && is(8, "WAVE")) readRf64(fd, length, head, reading);
  if (is(0, "fLaC")) readFlac(head, reading);
  if (is(0, "FORM") && (is(8, "AIFF") || is(8, "AIFC"))) readAiff(fd, length, reading);
  return reading;
}

// The integer rate may differ by rounding alone: 44100.4 matches 44100, 44101 does not. Infinity
// and NaN are refused.
bool isValidHeaderRate(double rate, int integerRate) {
  return std::isfinite(rate) && rate >= 1.0 && std::fabs(rate - integerRate) <= 0.5;
}

}  // namespace ostrel::tool
