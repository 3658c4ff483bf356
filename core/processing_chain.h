#pragma once
// The fixed per-frame chain, written once for any number of channels that share one set of
// phases: near-zero guard, Bright, Bassis, DownRez, Bright, Bassis, output level. What comes
// after the level (noise advance, dither, store) is up to each processor.

#include <array>
#include <cstddef>

#include "core/block_coefficients.h"
#include "core/channel_state.h"
#include "core/downrez_stage.h"
#include "core/noise.h"
#include "core/smoothing_stage.h"

namespace ostrel {

template <std::size_t N>
inline Histories<N> historiesOf(const Channels<N>& channel, SmoothingHistory ChannelState::*which) {
  Histories<N> h;
  for (std::size_t i = 0; i < N; ++i) h[i] = &(channel[i]->*which);
  return h;
}

template <std::size_t N>
inline void runChain(Samples<N>& x, const Channels<N>& channel, StagePhases& phases,
                     const BlockCoefficients& c) {
  // The guard reads the words as the previous frame left them.
  for (std::size_t i = 0; i < N; ++i) x[i] = replaceNearZero(x[i], channel[i]->noiseWord);

  // The first Bright instance sums half of each sample, the second the whole sample.
  applyBright(x, phases.bright1Phase, historiesOf(channel, &ChannelState::bright1), c.brightStep,
              c.brightNorm, c.brightPreScale, 0.5);
  applyBassis(x, phases.bassis1Phase, historiesOf(channel, &ChannelState::bassis1), c.bassisStep,
              c.bassisNorm, c.bassisPreScale);
  applyDownRez(x, phases.downRezPhase, channel, c.downRezStep, c.downRezNorm);
  applyBright(x, phases.bright2Phase, historiesOf(channel, &ChannelState::bright2), c.brightStep,
              c.brightNorm, c.brightPreScale, 1.0);
  applyBassis(x, phases.bassis2Phase, historiesOf(channel, &ChannelState::bassis2), c.bassisStep,
              c.bassisNorm, c.bassisPreScale);

  if (c.outputGain < 1.0)
    for (double& s : x) s *= c.outputGain;
}

}  // namespace ostrel
