#pragma once
// The saved state through the host's streams. A host's stream may move fewer bytes per call
// than asked, so both directions loop until done; a read stops one byte past the state's size,
// which is enough to tell a longer (foreign) stream from ours without reading it all.

#include <clap/stream.h>

#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "common/plugin_state.h"

namespace ostrel::clap {

// What a load read: up to one byte more than a state of ours holds.
struct StreamBytes {
  std::array<std::byte, kPluginStateSize + 1> bytes{};
  std::size_t size = 0;

  std::span<const std::byte> view() const { return std::span(bytes).first(size); }
};

// The stream's bytes up to its end or one past our size; none when the stream reports an error
// or answers more than it was asked for.
std::optional<StreamBytes> readStream(const clap_istream* stream);

// False when the stream refuses the bytes, reports an error or takes more than it was given.
bool writeStream(const clap_ostream* stream, std::span<const std::byte> bytes);

}  // namespace ostrel::clap
