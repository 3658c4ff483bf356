#pragma once
// Doubles at every distance up to 128 units in the last place from a midpoint between two
// floats, in every binade of the normal floats and one beyond each end, of both signs: where a
// dither of a few units can move the stored float, and just beyond. Each comes with its
// distance from the midpoint in units. Besides the random floats of each binade, its last: the
// midpoint just below the next power of two, where the nearer float may be that power, in the
// binade above.

#include <bit>
#include <cstdint>
#include <random>

namespace ostrel::test {

template <class Visit>
void forEachSampleNearAFloatMidpoint(std::mt19937_64& rng, Visit&& visit) {
  for (int biased = 1023 - 128; biased <= 1023 + 128; ++biased) {
    for (int trial = 0; trial < 26; ++trial) {
      // A float significand, random but for the last two trials; below it, the dropped bits at
      // the midpoint plus an offset.
      constexpr std::uint64_t kFloatSignificand = 0x000FFFFFE0000000u;
      const std::uint64_t significand = trial < 24 ? rng() & kFloatSignificand : kFloatSignificand;
      const std::uint64_t top =
          (std::uint64_t{static_cast<std::uint32_t>(biased)} << 52) | significand;
      const double sign = trial % 2 == 0 ? 1.0 : -1.0;
      for (std::int64_t offset = -128; offset <= 128; ++offset) {
        const auto dropped = static_cast<std::uint64_t>((std::int64_t{1} << 28) + offset);
        visit(sign * std::bit_cast<double>(top | dropped), offset < 0 ? -offset : offset);
      }
    }
  }
}

}  // namespace ostrel::test
