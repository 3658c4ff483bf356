#pragma once
// What both sweeps run (sweep_test.cpp through the VST 2 plug-in, au_sweep_test.cpp through the
// Audio Unit): the rates, the block sizes, the parameter schedule, the input and how a run walks
// through it.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace probe::sweep {

inline constexpr std::int32_t kFrames = 16384;
inline constexpr std::int32_t kChangeEvery = 32;
// Around the plug-ins' own sizes especially: frame by frame below 4, chunks of 64.
inline constexpr std::int32_t kBlockSizes[] = {1,   2,   3,   4,   5,   7,   8,    31,   32,   33,
                                               63,  64,  65,  127, 128, 129, 255,  256,  480,  511,
                                               512, 513, 1000, 1024, 2047, 2048, 4095, 4096};

using ParameterSet = std::array<float, 4>;

// A new set for every 32 frames: values across 0..1, Output from 1e-30 up.
inline std::vector<ParameterSet> schedule(std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<ParameterSet> sets(kFrames / kChangeEvery + 1);
  for (ParameterSet& p : sets) {
    p = {unit(random), unit(random), unit(random), unit(random)};
    switch (random() % 8) {  // the ends of the ranges, which switch stages on and off
      case 0:
        p[random() % 3] = static_cast<float>(random() % 2);
        break;
      case 1:
        p[3] = std::pow(10.0f, -30.0f * unit(random));
        break;
      case 2:
        p[3] = 1e-30f;
        break;
      default:
        break;
    }
  }
  return sets;
}

// Noise at several levels with stretches of digital silence, so that the near-zero guard works.
template <class Sample>
std::array<std::vector<Sample>, 2> input(std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::array<std::vector<Sample>, 2> in{std::vector<Sample>(kFrames), std::vector<Sample>(kFrames)};
  for (std::int32_t i = 0; i < kFrames; ++i) {
    const std::int32_t section = i / 2048;
    const double level = section % 4 == 3 ? 0.0 : std::pow(10.0, -3.0 * (section % 4));
    for (auto& channel : in) channel[static_cast<std::size_t>(i)] = static_cast<Sample>(level * unit(random));
  }
  return in;
}

// A run's walk through the input, in calls of at most `block` frames that never cross a change:
// the parameters change before a call whenever 32 frames have passed since they last changed,
// or, with `changesAt`, at exactly those frames. `change(set)` sets a parameter set and
// `call(start, frames)` processes; either answers false to stop the walk, and so does walk().
// `changes` gets the frames before which the parameters changed.
template <class Change, class Call>
bool walk(std::int32_t block, const std::vector<ParameterSet>& sets,
          const std::vector<std::int32_t>* changesAt, std::vector<std::int32_t>& changes,
          Change change, Call call) {
  std::int32_t lastChange = -kChangeEvery;
  std::size_t nextGiven = 0;
  for (std::int32_t start = 0; start < kFrames;) {
    bool changeNow = false;
    if (changesAt == nullptr) {
      changeNow = start - lastChange >= kChangeEvery;
    } else if (nextGiven < changesAt->size() && (*changesAt)[nextGiven] == start) {
      changeNow = true;
      ++nextGiven;
    }
    if (changeNow) {
      if (!change(sets[static_cast<std::size_t>(start / kChangeEvery)])) return false;
      changes.push_back(start);
      lastChange = start;
    }
    std::int32_t n = std::min(block, kFrames - start);
    if (changesAt != nullptr && nextGiven < changesAt->size())
      n = std::min(n, (*changesAt)[nextGiven] - start);
    if (!call(start, n)) return false;
    start += n;
  }
  return true;
}

// The factor the level stage applies for an Output value, as a magnitude: NaN and -inf read as 0,
// +inf as 1; from 1 up, and below -1, the level is 1 in magnitude.
inline double levelGain(float output) {
  if (std::isnan(output) || output == -std::numeric_limits<float>::infinity()) return 0.0;
  const double v = std::fabs(static_cast<double>(output));
  return v < 1.0 ? v : 1.0;
}

// The common rates, and odd ones between them.
inline constexpr float kRates[] = {11025.0f, 11026.0f, 12000.0f, 16000.0f, 22050.0f, 24000.0f,
                                   29400.0f, 32000.0f, 37800.0f, 44056.0f, 44100.0f, 47999.0f,
                                   48000.0f, 50000.0f, 64000.0f, 76800.0f, 88200.0f, 96000.0f,
                                   100000.0f, 110250.0f, 144000.0f, 176400.0f, 191999.0f, 192000.0f};

// A subnormal output sample is the design only where the level scaled a normal value down into
// the subnormal range.
template <class Sample>
bool subnormalOnlyFromTheLevel(Sample y, float output) {
  if (y == 0 || !std::isfinite(y) || std::fabs(y) >= std::numeric_limits<Sample>::min()) return true;
  const double gain = levelGain(output);
  return gain > 0.0 && std::fabs(static_cast<double>(y)) / gain >= std::numeric_limits<Sample>::min();
}

}  // namespace probe::sweep
