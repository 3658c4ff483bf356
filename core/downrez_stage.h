#pragma once
// The rate reducer: captures its input every downRezPeriod-th frame and ramps from the value
// captured one capture earlier towards the last one. Channels share one phase, so they capture
// on the same frames. As in the smoothing stage, one channel's arithmetic is written once for
// any lane type, and applyDownRez serves N channels held in ChannelState records.

#include <array>
#include <cstddef>

#include "core/channel_state.h"
#include "core/smoothing_stage.h"

namespace ostrel {

// Seven nines, one fewer than the step's numerator, so a period's worth of steps passes it
// and one step fewer does not, for every period up to 999999.
inline constexpr double kCaptureThreshold = 0.9999999;

template <std::size_t N>
using Channels = std::array<ChannelState*, N>;

namespace detail {

// Advances the shared phase; true when the channels capture this frame, which also returns
// the phase to 0.
template <class Lane>
inline bool advanceDownRezPhase(Lane& downRezPhase, Lane downRezStep) {
  downRezPhase = downRezPhase + downRezStep;
  const bool capture = firstLane(downRezPhase) > kCaptureThreshold;
  if (capture) downRezPhase = Lane{};
  return capture;
}

// One channel's capture: the last captured value becomes the previous one.
template <class Lane>
inline void captureSample(Lane x, Lane& heldPrevious, Lane& heldCurrent) {
  heldPrevious = heldCurrent;
  heldCurrent = x;
}

// One channel's point on the ramp, with k = downRezNorm * downRezPhase.
template <class Lane>
inline Lane rampOutput(Lane heldPrevious, Lane heldCurrent, Lane k, Lane downRezNorm) {
  return ((heldCurrent - heldPrevious) * k + heldPrevious) / downRezNorm;
}

}  // namespace detail

template <std::size_t N>
inline void applyDownRez(Samples<N>& x, double& downRezPhase, const Channels<N>& channel,
                         double downRezStep, double downRezNorm) {
  if (!(downRezStep < 1.0)) return;
  const bool capture = detail::advanceDownRezPhase(downRezPhase, downRezStep);
  if (capture)
    for (std::size_t i = 0; i < N; ++i)
      detail::captureSample(x[i], channel[i]->heldPrevious, channel[i]->heldCurrent);
  if (downRezStep > 0.0) {
    const double k = downRezNorm * downRezPhase;
    for (std::size_t i = 0; i < N; ++i)
      x[i] = detail::rampOutput(channel[i]->heldPrevious, channel[i]->heldCurrent, k, downRezNorm);
  } else {
    x.fill(0.0);  // DownRez 0: silence, with the phase standing still
  }
}

}  // namespace ostrel
