#pragma once
// What the renderer reads of an input file's header itself, where libsndfile would take a header
// that lies at its word and render short (or at a rate nobody meant) without a word:
//  - an AU header whose data size is near 4 GiB but not the "unknown" all-ones value (libsndfile
//    reads such a size as negative, and gives 0 frames): the data runs to the end of the file.
//    A smaller size than the file holds is a promise, as a WAV header's is: a file cut short of
//    it fails;
//  - an RF64 file whose ds64 chunk gives a data size of 0 while the data chunk holds audio: the
//    data runs to the end of the file;
//  - a FLAC file, whose STREAMINFO sample count libsndfile stops at even when more follows: the
//    count is hidden from libsndfile, which then decodes every frame there is, and is kept as
//    the count that the file must not fall short of;
//  - an AIFF file's sample rate, an 80-bit float that libsndfile turns into an integer without
//    a check (NaN becomes 67108864 Hz, 0 becomes 1 Hz): a rate that is not a finite number of
//    at least 1 Hz is refused, as WAV, CAF and FLAC files of 0 Hz are.
// The changes are made to the bytes libsndfile is shown, never to the file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::tool {

// Programs that stream without knowing the length write a size of about 2 or 4 GiB (sox
// 0x7F000000, others 0x7FFFFFFF or all ones): a size from here up is no promise of a length.
inline constexpr std::int64_t kStreamedLengthGuess = 0x7F000000;

struct HeaderPatch {
  std::int64_t offset;
  std::vector<unsigned char> bytes;
};

struct HeaderReading {
  std::vector<HeaderPatch> patches;
  std::optional<std::int64_t> announcedFrames;     // a count hidden from libsndfile (FLAC)
  std::optional<std::int64_t> announcedDataBytes;  // more than the file holds (AU)
  std::optional<double> aiffRate;               // the rate an AIFF header gives
};

// Reads the header of the regular file `fd` of `length` bytes (by pread: the position stays).
HeaderReading readHeader(int fd, std::int64_t length);

// Whether a sample rate from a header is one to render at: finite, at least 1 Hz, and what the
// reader's integer says (within rounding).
bool isValidHeaderRate(double rate, int integerRate);

}  // namespace ostrel::tool
