#pragma once
// The test signal the host tests feed a plug-in: loud, quiet, near-zero and silent stretches in
// turn, from a xorshift stream, so the same samples on every target.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace testsignal {

// Fills the channels, each already of the signal's length; the stream runs frame by frame,
// left to right within a frame.
template <class Channels>
void fill(Channels& channels, std::uint32_t seed, std::size_t stretchFrames) {
  using Sample = std::remove_cvref_t<decltype(channels[0][0])>;
  std::uint32_t x = seed | 1u;
  for (std::size_t i = 0; i < channels[0].size(); ++i) {
    for (auto& channel : channels) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      const double v = (static_cast<double>(x) / 4294967296.0) * 2.0 - 1.0;
      const std::size_t stretch = (i / stretchFrames) % 4;
      channel[i] = static_cast<Sample>(stretch == 0   ? v
                                       : stretch == 1 ? v * 1e-3
                                       : stretch == 2 ? v * 1e-24
                                                      : 0.0);
    }
  }
}

// Sprinkles NaN and infinities of both signs over a stereo signal, as a broken upstream
// plug-in would hand them on: every 97th frame of the left channel and, 40 frames later, the
// right one.
template <class Channels>
void poisonWithNonFinite(Channels& channels) {
  using Sample = std::remove_cvref_t<decltype(channels[0][0])>;
  constexpr Sample kNaN = std::numeric_limits<Sample>::quiet_NaN();
  constexpr Sample kInf = std::numeric_limits<Sample>::infinity();
  const std::size_t frames = channels[0].size();
  for (std::size_t i = 0; i < frames; i += 97) {
    channels[0][i] = (i / 97) % 3 == 0 ? kNaN : (i / 97) % 3 == 1 ? kInf : -kInf;
    channels[1][(i + 40) % frames] = (i / 97) % 2 == 0 ? -kInf : kNaN;
  }
}

}  // namespace testsignal
