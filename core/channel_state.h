#pragma once
// The signal state: one record per channel, and the phases of the five stage instances.

#include <cstdint>

namespace ostrel {

// The memory of one smoothing-stage instance on one channel.
struct SmoothingHistory {
  double accumulator = 0.0;  // step-weighted sum of the input since the last reset
  double newest = 0.0;       // the point stored at the last reset
  double middle = 0.0;       // the point stored one reset earlier
  double oldest = 0.0;       // the point stored two resets earlier

  friend bool operator==(const SmoothingHistory&, const SmoothingHistory&) = default;
};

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
