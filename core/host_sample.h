#pragma once
// A host's sample as the chain reads it, before the near-zero guard. Single-precision samples are
// widened. Double samples pass unchanged unless they are finite beyond the float range: those are
// read at the float range's limit, with their sign. Such values come from an upstream filter on
// its way to infinity; left as they are, they overflow inside the stage histories and leave NaN
// in the output for as long as a segment holds them, which at a long Bassis period is minutes. At
// the float limit the chain has room to spare, as it has on the single-precision path. NaN and
// infinities pass on to the guard, which reads them as silence.

#include <cmath>
#include <limits>

namespace ostrel {

inline constexpr double kLargestInputMagnitude = std::numeric_limits<float>::max();

inline double readHostSample(float sample) { return static_cast<double>(sample); }

inline double readHostSample(double sample) {
  const double magnitude = std::fabs(sample);
  if (magnitude > kLargestInputMagnitude && magnitude <= std::numeric_limits<double>::max())
    return std::copysign(kLargestInputMagnitude, sample);
  return sample;
}

}  // namespace ostrel
