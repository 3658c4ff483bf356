#pragma once
// The rate reducer: captures its input every downRezPeriod-th frame and ramps from the value
// captured one capture earlier towards the last one. Channels share one phase, so they capture
// on the same frames.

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

template <std::size_t N>
inline void applyDownRez(Samples<N>& x, double& downRezPhase, const Channels<N>& channel,
                         double downRezStep, double downRezNorm) {
  if (!(downRezStep < 1.0)) return;
  downRezPhase = downRezPhase + downRezStep;
  if (downRezPhase > kCaptureThreshold) {
    for (std::size_t i = 0; i < N; ++i) {
      channel[i]->heldPrevious = channel[i]->heldCurrent;
      channel[i]->heldCurrent = x[i];
    }
    downRezPhase = 0.0;
  }
  if (downRezStep > 0.0) {
    const double k = downRezNorm * downRezPhase;
    for (std::size_t i = 0; i < N; ++i) {
      const ChannelState& c = *channel[i];
      x[i] = ((c.heldCurrent - c.heldPrevious) * k + c.heldPrevious) / downRezNorm;
    }
  } else {
    x.fill(0.0);  // DownRez 0: silence, with the phase standing still
  }
}

}  // namespace ostrel
