#pragma once
// The chain one frame at a time, on the channels' own records: for blocks of a frame or two,
// where a chunk's loops, and holding every record in lanes for the block, would cost more than
// the frames themselves. Each stage reads its fields from the records and writes them back, and
// runs the loop body the chunked chain runs, so the results are the same.

#include "core/channel_records.h"
#include "core/downrez_stage.h"
#include "core/smoothing_stage.h"

namespace ostrel {
namespace detail {

template <Smoothing kind, class Lane>
[[gnu::always_inline]] inline Lane smoothingFrame(Lane x, double& phase,
                                                  const RecordLanes<Lane>& records,
                                                  HistoryField which, const BlockCoefficients& c) {
  SmoothingLoop<kind, Lane> stage(phase, records.load(which), smoothingCoefficients<kind>(c));
  const Lane y = stage(x);
  BasicSmoothingHistory<Lane> history;
  stage.saveTo(phase, history);
  records.store(which, history);
  return y;
}

}  // namespace detail

// Bright, Bassis, DownRez, Bright, Bassis and the level on one frame, which has been through
// the near-zero guard. Always inlined: called out of line, the frame's samples would go through
// memory between the caller and the stages, which costs a block of one frame about a quarter of
// its time.
template <class Lane>
[[gnu::always_inline]] inline Lane runChainFrame(Lane x, const RecordLanes<Lane>& r,
                                                 StagePhases& p, const BlockCoefficients& c) {
  using detail::smoothingFrame;
  const bool brightActs = smoothingActs<Smoothing::kFirstBright>(c);
  const bool bassisActs = smoothingActs<Smoothing::kBassis>(c);
  if (brightActs)
    x = smoothingFrame<Smoothing::kFirstBright>(x, p.bright1Phase, r, &ChannelState::bright1, c);
  if (bassisActs)
    x = smoothingFrame<Smoothing::kBassis>(x, p.bassis1Phase, r, &ChannelState::bassis1, c);
  if (downRezActs(c)) {
    DownRezLoop<Lane> stage(p.downRezPhase, r.load(&ChannelState::heldPrevious),
                            r.load(&ChannelState::heldCurrent), c);
    x = stage(x);
    Lane previous, current;
    stage.saveTo(p.downRezPhase, previous, current);
    r.store(&ChannelState::heldPrevious, previous);
    r.store(&ChannelState::heldCurrent, current);
  }
  if (brightActs)
    x = smoothingFrame<Smoothing::kSecondBright>(x, p.bright2Phase, r, &ChannelState::bright2, c);
  if (bassisActs)
    x = smoothingFrame<Smoothing::kBassis>(x, p.bassis2Phase, r, &ChannelState::bassis2, c);
  if (c.outputGain < 1.0) x = x * allLanes<Lane>(c.outputGain);
  return x;
}

}  // namespace ostrel
