#pragma once
// Everything a processing call derives once from the sample rate and the four parameters.

#include <cstdint>

#include "core/parameters.h"

namespace ostrel {

struct BlockCoefficients {
  double overallScale;  // sample rate relative to 44100 Hz

  double downRezStep;  // 0 when DownRez is 0: the stage then outputs silence
  std::int32_t downRezPeriod;
  double downRezNorm;

  double brightStep;  // 1.1 means both Bright instances are off
  std::int32_t brightPeriod;
  double brightNorm;
  double brightPreScale;

  double bassisStep;  // 0 means both Bassis instances are off
  std::int32_t bassisPeriod;
  double bassisNorm;
  double bassisPreScale;

  double outputGain;

  friend bool operator==(const BlockCoefficients&, const BlockCoefficients&) = default;
};

inline constexpr std::int32_t kMaxPeriod = 999999;

// The rate the coefficients are computed for: the given one, or 44100 Hz where it is NaN,
// infinite, zero or negative.
double usableSampleRate(double rate);

// Pure: the same inputs always give the same record, bit for bit.
BlockCoefficients computeBlockCoefficients(double sampleRate, float downRez, float bright,
                                           float bassis, float output);

inline BlockCoefficients computeBlockCoefficients(double sampleRate, const ParameterValues& p) {
  return computeBlockCoefficients(sampleRate, p.downRez, p.bright, p.bassis, p.output);
}

}  // namespace ostrel
