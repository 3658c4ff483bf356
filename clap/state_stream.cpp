/*
 * Moves state bytes between a buffer and the host's stream callbacks, advancing by the count each
 * call reports and giving up on an impossible count.
 */
#include "clap/state_stream.h"

#include <cstdint>

namespace ostrel::clap {

std::optional<StreamBytes> readStream(const clap_istream* stream) {
  if (stream == nullptr || stream->read == nullptr) return std::nullopt;
  StreamBytes read;
  while (read.size < read.bytes.size()) {
    const std::uint64_t asked = read.bytes.size() - read.size;
    const std::int64_t got = stream->read(stream, read.bytes.data() + read.size, asked);
    if (got == 0) break;  // the end of the stream
    // The sign is tested before the cast; a count above asked would push size past the array and
    // break view().
    if (got < 0 || static_cast<std::uint64_t>(got) > asked) return std::nullopt;
    read.size += static_cast<std::size_t>(got);
  }
  // An empty stream gives size 0, not nullopt; judging the length is left to the caller.
  return read;
}

// An empty span succeeds without calling write.
bool writeStream(const clap_ostream* stream, std::span<const std::byte> bytes) {
  if (stream == nullptr || stream->write == nullptr) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::uint64_t offered = bytes.size() - done;
    const std::int64_t took = stream->write(stream, bytes.data() + done, offered);
    // A stream that takes nothing would loop forever: it counts as refusing.
    if (took <= 0 || static_cast<std::uint64_t>(took) > offered) return false;
    done += static_cast<std::size_t>(took);
  }
  return true;
}

}  // namespace ostrel::clap
