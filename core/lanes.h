#pragma once
// What the stages ask of a lane type besides its arithmetic. A lane type holds one value per
// channel: a double is one lane, a SamplePair two. A phase shared by the channels is held in
// every lane, so it meets the samples without being broadcast each frame.

#include <type_traits>

namespace ostrel {

inline double firstLane(double value) { return value; }

template <class Lane>
inline Lane allLanes(double value) {
  if constexpr (std::is_same_v<Lane, double>)
    return value;
  else
    return Lane::both(value);
}

}  // namespace ostrel
