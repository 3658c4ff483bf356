#pragma once
// The chain one frame at a time, on the channels' own records in place: for blocks of a frame or
// two, where a chunk's loops, and packing the records into lanes and back, would cost more
// than the frames themselves. The stage functions are those the chunked chain runs, so the
// results are the same.

#include <cstddef>

#include "core/block_coefficients.h"
#include "core/channel_state.h"
#include "core/downrez_stage.h"
#include "core/smoothing_stage.h"

namespace ostrel {

// Bright, Bassis, DownRez, Bright, Bassis and the level on one frame of N channels, which have
// been through the near-zero guard. Always inlined: called out of line, the frame's samples
// would go through memory between the caller and the stages, which costs a block of one frame
// about a quarter of its time.
template <std::size_t N>
[[gnu::always_inline]] inline void runChainFrame(Samples<N>& x, const Channels<N>& channel,
                                                 StagePhases& p, const BlockCoefficients& c) {
  Histories<N> bright1, bassis1, bright2, bassis2;
  for (std::size_t i = 0; i < N; ++i) {
    bright1[i] = &channel[i]->bright1;
    bassis1[i] = &channel[i]->bassis1;
    bright2[i] = &channel[i]->bright2;
    bassis2[i] = &channel[i]->bassis2;
  }
  applyBright(x, p.bright1Phase, bright1, c.brightStep, c.brightNorm, c.brightPreScale,
              kFirstBrightWeight);
  applyBassis(x, p.bassis1Phase, bassis1, c.bassisStep, c.bassisNorm, c.bassisPreScale);
  applyDownRez(x, p.downRezPhase, channel, c.downRezStep, c.downRezNorm);
  applyBright(x, p.bright2Phase, bright2, c.brightStep, c.brightNorm, c.brightPreScale, 1.0);
  applyBassis(x, p.bassis2Phase, bassis2, c.bassisStep, c.bassisNorm, c.bassisPreScale);
  if (c.outputGain < 1.0)
    for (double& s : x) s = s * c.outputGain;
}

}  // namespace ostrel
