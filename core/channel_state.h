#pragma once
// The signal state: one record per channel, and the phases of the five stage instances.

#include <cstdint>

namespace ostrel {

// The memory of one smoothing-stage instance: the segment's running sum and the three points
// the curve goes through. SmoothingHistory is the record's form, in doubles; the stage loops
// hold the same four values in lanes (core/lanes.h) while they run.
template <class Lane>
struct BasicSmoothingHistory {
  Lane accumulator{};  // step-weighted sum of the input since the last reset
  Lane newest{};       // the point stored at the last reset
  Lane middle{};       // the point stored one reset earlier
  Lane oldest{};       // the point stored two resets earlier

  friend bool operator==(const BasicSmoothingHistory&, const BasicSmoothingHistory&) = default;
};

using SmoothingHistory = BasicSmoothingHistory<double>;

struct ChannelState {
  SmoothingHistory bright1;  // first Bright instance, before DownRez
  SmoothingHistory bassis1;  // first Bassis instance, before DownRez
  SmoothingHistory bright2;  // second Bright instance, after DownRez
  SmoothingHistory bassis2;  // second Bassis instance, after DownRez
  double heldPrevious = 0.0;  // DownRez: captured at the capture before the last
  double heldCurrent = 0.0;   // DownRez: captured at the last capture
  std::uint32_t noiseWord = 1;  // never 0; seeded before the first frame

  friend bool operator==(const ChannelState&, const ChannelState&) = default;
};

// Stage phases advance by the block coefficients alone, so channels that run the same
// frames can share one set.
struct StagePhases {
  double bright1Phase = 0.0;
  double bassis1Phase = 0.0;
  double downRezPhase = 0.0;
  double bright2Phase = 0.0;
  double bassis2Phase = 0.0;

  friend bool operator==(const StagePhases&, const StagePhases&) = default;
};

}  // namespace ostrel
