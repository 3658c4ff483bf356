#pragma once
// What both sweeps check of a run (sweep_test.cpp through the VST 2 plug-in, au_sweep_test.cpp
// through the Audio Unit). Each stops at its first failure; call it inside
// ASSERT_NO_FATAL_FAILURE.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "sweep_plan.h"

namespace probe::sweep {

template <class Sample>
using Stereo = std::array<std::vector<Sample>, 2>;

// Every sample finite, and subnormal only where the Output of the set in force at its frame put
// it there; `changes` are the frames before which a set took effect.
template <class Sample>
void expectClean(const Stereo<Sample>& out, const std::vector<std::int32_t>& changes,
                 const std::vector<ParameterSet>& sets) {
  for (std::size_t c = 0; c < 2; ++c)
    for (std::int32_t i = 0; i < kFrames; ++i) {
      const Sample y = out[c][static_cast<std::size_t>(i)];
      ASSERT_TRUE(std::isfinite(y)) << "frame " << i << ": " << y;
      const std::size_t set = static_cast<std::size_t>(
          *(std::upper_bound(changes.begin(), changes.end(), i) - 1) / kChangeEvery);
      ASSERT_TRUE(subnormalOnlyFromTheLevel(y, sets[set][3]))
          << "subnormal at frame " << i << ": " << y << ", Output " << sets[set][3];
    }
}

// The run has the reference's bits, sample for sample.
template <class Sample>
void expectSameBits(const Stereo<Sample>& reference, const Stereo<Sample>& run) {
  using Bits = std::conditional_t<sizeof(Sample) == 8, std::uint64_t, std::uint32_t>;
  for (std::size_t c = 0; c < 2; ++c)
    for (std::int32_t i = 0; i < kFrames; ++i)
      ASSERT_EQ(std::bit_cast<Bits>(reference[c][static_cast<std::size_t>(i)]),
                std::bit_cast<Bits>(run[c][static_cast<std::size_t>(i)]))
          << "channel " << c << ", frame " << i;
}

}  // namespace probe::sweep
