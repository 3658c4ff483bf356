#pragma once
// The chain for processors that run a block in chunks of up to 64 frames, one stage at a time:
// each stage runs over the whole chunk before the next one starts. A stage's phase and history
// then live in registers for the whole loop, its on/off test is made once per chunk, and the
// processor overlaps the frames of one stage instead of waiting on the long path of one frame
// through all five. The order of operations within each stage and frame is unchanged, so the
// results are those of the plain chain (core/plain_chain.h) and of the frame-by-frame chain
// (core/frame_chain.h), which serves blocks too short for chunks.
//
// The chain is written for a group lane (core/lanes.h): a SamplePair runs left and right one
// frame at a time; a FramePair runs one channel two frames at a time, so that the part of each
// frame that carries nothing to the next still fills both lanes. Another lane type runs the same
// templates when compiled with it.

#include <cstddef>
#include <span>

#include "core/block_coefficients.h"
#include "core/channel_state.h"
#include "core/downrez_stage.h"
#include "core/lanes.h"
#include "core/smoothing_stage.h"

namespace ostrel {

// Everything of the chain's memory that is per channel, apart from the noise word, as the chunk
// loops hold it: one channel's in doubles, or left and right side by side in SamplePairs. The
// processors read it from the channel records once per block and write it back once
// (core/channel_records.h).
template <class Lane>
struct ChunkMemory {
  BasicSmoothingHistory<Lane> bright1, bassis1, bright2, bassis2;
  Lane heldPrevious{}, heldCurrent{};
};

// One chunk through the chain: Bright, Bassis, DownRez, Bright, Bassis and the level.
// `head(i, x[i])` gives the chain's input for frame i, through the near-zero guard; it runs
// inside the first Bright instance's loop, so that whatever the head does besides (the
// single-channel processor advances its noise word there) overlaps that stage's arithmetic
// instead of running alone before it. The head comes back with what it carried. `tail(i, y)`
// takes the chain's output for frame i; it runs inside the last Bassis instance's loop, so the
// outputs do not go through the chunk once more.
namespace detail {

// The chain's last step, the level, then the tail: for one frame, or for a group of them where
// the tail takes groups (`tail.storeGroup(i, y)`).
template <class Tail, class Frame>
struct LeveledTail {
  const Tail& tail;
  bool levels;
  double gain;

  void operator()(std::size_t i, Frame y) const {
    tail(i, levels ? y * allLanes<Frame>(gain) : y);
  }
  template <class Group>
  void storeGroup(std::size_t i, Group y) const
    requires requires { tail.storeGroup(i, y); }
  {
    tail.storeGroup(i, levels ? y * allLanes<Group>(gain) : y);
  }
};

template <class Sink, class Group>
inline constexpr bool kTakesGroups = requires(const Sink& sink, Group y) {
  sink.storeGroup(0, y);
};

}  // namespace detail

// The tail for the frames of a chunk when no Bassis instance ends the chain: in groups where
// the tail takes them.
template <class Group, class Frame, class Leveled>
inline void finishUnsmoothed(std::span<Frame> x, const Leveled& leveled) {
  std::size_t i = 0;
  if constexpr (detail::kTakesGroups<Leveled, Group>) {
    constexpr std::size_t n = kFramesPerGroup<Group>;
    for (; i + n <= x.size(); i += n) leveled.storeGroup(i, FrameGroup<Group>::load(&x[i]));
  }
  for (; i < x.size(); ++i) leveled(i, x[i]);
}

// `task` is carried along by the stage loops after the first (detail::NoTask): work that does
// not depend on the chunk, run in small pieces while the stages run, so that its own chain of
// operations overlaps theirs. It comes back with what it did, which may be unfinished, as where
// stages do not act.
template <class Group, class Head, class Tail, class Task, class Frame = FrameOf<Group>>
inline Head runChunk(std::span<Frame> x, ChunkMemory<Frame>& m, StagePhases& phases,
                     const BlockCoefficients& c, Head head, const Tail& tail, Task& task) {
  detail::ChunkSample<Task> carrying{task};
  const detail::ChunkStore<Frame> store{x};
  const bool brightActs = smoothingActs<Smoothing::kFirstBright>(c);
  const bool bassisActs = smoothingActs<Smoothing::kBassis>(c);
  const detail::LeveledTail<Tail, Frame> leveled{tail, c.outputGain < 1.0, c.outputGain};

  if (brightActs)
    head = runSmoothingStage<Smoothing::kFirstBright, Group>(x, phases.bright1Phase, m.bright1,
                                                             c, head, store);
  else
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = head(i, x[i]);
  if (bassisActs)
    carrying = runSmoothingStage<Smoothing::kBassis, Group>(x, phases.bassis1Phase, m.bassis1,
                                                            c, carrying, store);
  if (downRezActs(c))
    carrying.task = runDownRezStage<Group>(x, phases.downRezPhase, m.heldPrevious,
                                           m.heldCurrent, c, carrying.task);
  if (brightActs)
    carrying = runSmoothingStage<Smoothing::kSecondBright, Group>(x, phases.bright2Phase,
                                                                  m.bright2, c, carrying, store);
  if (bassisActs)
    carrying = runSmoothingStage<Smoothing::kBassis, Group>(x, phases.bassis2Phase, m.bassis2,
                                                            c, carrying, leveled);
  else
    finishUnsmoothed<Group>(x, leveled);
  task = carrying.task;
  return head;
}

template <class Group, class Head, class Tail, class Frame = FrameOf<Group>>
inline Head runChunk(std::span<Frame> x, ChunkMemory<Frame>& m, StagePhases& phases,
                     const BlockCoefficients& c, Head head, const Tail& tail) {
  detail::NoTask none;
  return runChunk<Group>(x, m, phases, c, head, tail, none);
}

}  // namespace ostrel
