#pragma once
// The per-frame chain for processors that hold the signal state in local variables for a
// whole block: loaded once before the first frame, stored once after the last, so the compiler
// keeps it in registers instead of reloading it through pointers every frame. The lane type is
// a double for one channel or a SamplePair for two; the stage arithmetic is the stages' own.

#include "core/block_coefficients.h"
#include "core/channel_state.h"
#include "core/downrez_stage.h"
#include "core/smoothing_stage.h"

namespace ostrel {

// Everything of the chain's state that is per channel, apart from the noise word.
template <class Lane>
struct ChainMemory {
  SegmentHistory<Lane> bright1, bassis1, bright2, bassis2;
  Lane heldPrevious, heldCurrent;
};

// Which stages act: fixed for a call, since it depends on the coefficients alone.
struct ActiveStages {
  bool bright;        // both Bright instances
  bool bassis;        // both Bassis instances
  bool downRez;       // the DownRez phase and captures
  bool downRezRamps;  // the DownRez output ramp; otherwise it outputs 0
  bool level;         // the output level

  static ActiveStages of(const BlockCoefficients& c) {
    return {c.brightStep<1.0, c.bassisStep> 0.0, c.downRezStep<1.0, c.downRezStep> 0.0,
            c.outputGain < 1.0};
  }
};

// Bright, Bassis, DownRez, Bright, Bassis and the level, on a frame that has been through the
// near-zero guard.
template <class Lane>
inline Lane runChainFrame(Lane x, ChainMemory<Lane>& m, StagePhases& phases,
                          const BlockCoefficients& c, ActiveStages on) {
  using namespace detail;
  if (on.bright) {
    const bool reset = advanceSegmentPhase(phases.bright1Phase, c.brightStep, c.brightNorm);
    x = brightOutput(advanceSegmentChannel(x, m.bright1, reset, phases.bright1Phase, c.brightStep,
                                           c.brightPreScale, 0.5),
                     c.brightNorm);
  }
  if (on.bassis) {
    const bool reset = advanceSegmentPhase(phases.bassis1Phase, c.bassisStep, c.bassisNorm);
    x = bassisOutput(x,
                     advanceSegmentChannel(x, m.bassis1, reset, phases.bassis1Phase, c.bassisStep,
                                           c.bassisPreScale, 1.0),
                     c.bassisNorm);
  }
  if (on.downRez) {
    if (advanceDownRezPhase(phases.downRezPhase, c.downRezStep))
      captureSample(x, m.heldPrevious, m.heldCurrent);
    x = on.downRezRamps ? rampOutput(m.heldPrevious, m.heldCurrent,
                                     c.downRezNorm * phases.downRezPhase, c.downRezNorm)
                        : Lane{};
  }
  if (on.bright) {
    const bool reset = advanceSegmentPhase(phases.bright2Phase, c.brightStep, c.brightNorm);
    x = brightOutput(advanceSegmentChannel(x, m.bright2, reset, phases.bright2Phase, c.brightStep,
                                           c.brightPreScale, 1.0),
                     c.brightNorm);
  }
  if (on.bassis) {
    const bool reset = advanceSegmentPhase(phases.bassis2Phase, c.bassisStep, c.bassisNorm);
    x = bassisOutput(x,
                     advanceSegmentChannel(x, m.bassis2, reset, phases.bassis2Phase, c.bassisStep,
                                           c.bassisPreScale, 1.0),
                     c.bassisNorm);
  }
  if (on.level) x = x * c.outputGain;
  return x;
}

}  // namespace ostrel
