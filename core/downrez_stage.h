#pragma once
// The DownRez stage, as the processors run it: a sample-and-ramp rate reducer. It captures its
// input every downRezPeriod-th frame and, in between, ramps from the value captured one capture
// earlier towards the last one, so its output follows its input about one period late at the
// lowered rate. Channels share one phase, so they capture on the same frames and differ only in
// their held values. A DownRez of 0 gives silence, with the phase standing still.
//
// The plain form, one frame at a time, is applyDownRez in core/plain_chain.h. This file holds
// the loops that ship: over a chunk in any frame lane, over a chunk in frame groups, and the
// loop body the frame chain runs one frame at a time.

#include <array>
#include <cstddef>
#include <span>

#include "core/block_coefficients.h"
#include "core/lanes.h"

namespace ostrel {

// Seven nines, one fewer than the step's numerator, so a period's worth of steps passes it
// and one step fewer does not, for every period up to 999999.
inline constexpr double kCaptureThreshold = 0.9999999;

inline bool downRezActs(const BlockCoefficients& c) { return c.downRezStep < 1.0; }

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

// One channel's point on the ramp, with k = downRezNorm * downRezPhase. In exact arithmetic
// heldPrevious / downRezNorm + (heldCurrent - heldPrevious) * downRezPhase: only the ramp's
// start is divided by the normaliser.
template <class Lane>
inline Lane rampOutput(Lane heldPrevious, Lane heldCurrent, Lane k, Lane downRezNorm) {
  return ((heldCurrent - heldPrevious) * k + heldPrevious) / downRezNorm;
}

}  // namespace detail

// The rate reducer as the body of a stage loop, one frame per call, in the manner of
// SmoothingLoop (core/smoothing_stage.h).
template <class Lane>
class DownRezLoop {
 public:
  DownRezLoop(double sharedPhase, Lane heldPrevious, Lane heldCurrent, const BlockCoefficients& c)
      : step_(allLanes<Lane>(c.downRezStep)),
        norm_(allLanes<Lane>(c.downRezNorm)),
        phase_(allLanes<Lane>(sharedPhase)),
        previous_(heldPrevious),
        current_(heldCurrent),
        ramps_(c.downRezStep > 0.0) {}

  Lane operator()(Lane in) {
    if (detail::advanceDownRezPhase(phase_, step_)) detail::captureSample(in, previous_, current_);
    return ramps_ ? detail::rampOutput(previous_, current_, norm_ * phase_, norm_) : Lane{};
  }

  void saveTo(double& sharedPhase, Lane& heldPrevious, Lane& heldCurrent) const {
    sharedPhase = firstLane(phase_);
    heldPrevious = previous_;
    heldCurrent = current_;
  }

 private:
  Lane step_, norm_, phase_, previous_, current_;
  bool ramps_;  // DownRez 0 gives silence, with the phase standing still
};

namespace detail {

template <class Lane, class Task>
[[gnu::noinline]] Task runDownRezByFrame(std::span<Lane> x, double& sharedPhase,
                                         Lane& heldPrevious, Lane& heldCurrent,
                                         const BlockCoefficients& c, Task task) {
  DownRezLoop<Lane> stage(sharedPhase, heldPrevious, heldCurrent, c);
  for (std::size_t i = 0; i < x.size(); ++i) {
    task.tick(i);
    x[i] = stage(x[i]);
  }
  stage.saveTo(sharedPhase, heldPrevious, heldCurrent);
  return task;
}

// In groups of successive frames, in the manner of runSmoothingInGroups: the phase and the
// captures frame by frame, the ramp and its division for the whole group at once, with the held
// values kept spread over the group while no frame captures.
template <class Group, class Task, class Frame = FrameOf<Group>>
[[gnu::noinline]] Task runDownRezInGroups(std::span<Frame> x, double& sharedPhase,
                                          Frame& heldPrevious, Frame& heldCurrent,
                                          const BlockCoefficients& c, Task task) {
  using G = FrameGroup<Group>;
  constexpr std::size_t n = G::kFrames;
  const Frame step = allLanes<Frame>(c.downRezStep), norm = allLanes<Frame>(c.downRezNorm);
  const Group groupNorm = allLanes<Group>(c.downRezNorm);
  const bool ramps = c.downRezStep > 0.0;
  Frame phase = allLanes<Frame>(sharedPhase), previous = heldPrevious, current = heldCurrent;
  Group steadyPrevious{}, steadyCurrent{};
  bool steadyValid = false;
  const auto advance = [&](std::size_t i) {
    const bool capture = advanceDownRezPhase(phase, step);
    if (capture) captureSample(x[i], previous, current);
    return capture;
  };
  std::size_t i = 0;
  for (; i + n <= x.size(); i += n) {
    task.tick(i);
    std::array<Frame, n> previousAt, currentAt, t;
    bool anyCapture = false;
#pragma GCC unroll 4
    for (std::size_t j = 0; j < n; ++j) {
      anyCapture |= advance(i + j);
      previousAt[j] = previous;
      currentAt[j] = current;
      t[j] = phase;
    }
    Group groupPrevious, groupCurrent;
    if (anyCapture) {
      groupPrevious = G::gather(previousAt);
      groupCurrent = G::gather(currentAt);
      steadyValid = false;
    } else {
      if (!steadyValid) {
        steadyPrevious = spread<Group>(previous);
        steadyCurrent = spread<Group>(current);
        steadyValid = true;
      }
      groupPrevious = steadyPrevious;
      groupCurrent = steadyCurrent;
    }
    const Group y = ramps ? rampOutput(groupPrevious, groupCurrent, groupNorm * G::gather(t),
                                       groupNorm)
                          : Group{};
    G::store(y, &x[i]);
  }
  for (; i < x.size(); ++i) {
    advance(i);
    x[i] = ramps ? rampOutput(previous, current, norm * phase, norm) : Frame{};
  }
  sharedPhase = firstLane(phase);
  heldPrevious = previous;
  heldCurrent = current;
  return task;
}

// The same in pairs, for the reason runSmoothingInPairs gives.
template <class Group, class Task, class Frame = FrameOf<Group>>
[[gnu::noinline]] Task runDownRezInPairs(std::span<Frame> x, double& sharedPhase,
                                         Frame& heldPrevious, Frame& heldCurrent,
                                         const BlockCoefficients& c, Task task) {
  using G = FrameGroup<Group>;
  constexpr std::size_t n = G::kFrames;
  const Frame step = allLanes<Frame>(c.downRezStep), norm = allLanes<Frame>(c.downRezNorm);
  const Group groupNorm = allLanes<Group>(c.downRezNorm);
  const bool ramps = c.downRezStep > 0.0;
  Frame phase = allLanes<Frame>(sharedPhase), previous = heldPrevious, current = heldCurrent;
  const auto advance = [&](std::size_t i) {
    if (advanceDownRezPhase(phase, step)) captureSample(x[i], previous, current);
  };
  std::size_t i = 0;
  for (; i + n <= x.size(); i += n) {
    task.tick(i);
    std::array<Frame, n> previousAt, currentAt, t;
#pragma GCC unroll 4
    for (std::size_t j = 0; j < n; ++j) {
      advance(i + j);
      previousAt[j] = previous;
      currentAt[j] = current;
      t[j] = phase;
    }
    const Group y = ramps ? rampOutput(G::gather(previousAt), G::gather(currentAt),
                                       groupNorm * G::gather(t), groupNorm)
                          : Group{};
    G::store(y, &x[i]);
  }
  for (; i < x.size(); ++i) {
    advance(i);
    x[i] = ramps ? rampOutput(previous, current, norm * phase, norm) : Frame{};
  }
  sharedPhase = firstLane(phase);
  heldPrevious = previous;
  heldCurrent = current;
  return task;
}

}  // namespace detail

// The rate reducer over a chunk of frames, frame by frame, in pairs or in groups as the group
// lane asks, carrying `task` along (see detail::NoTask) and giving it back.
template <class Group, class Task = detail::NoTask, class Frame = FrameOf<Group>>
inline Task runDownRezStage(std::span<Frame> x, double& phase, Frame& heldPrevious,
                            Frame& heldCurrent, const BlockCoefficients& c, Task task = {}) {
  if constexpr (kFramesPerGroup<Group> == 1)
    return detail::runDownRezByFrame(x, phase, heldPrevious, heldCurrent, c, task);
  else if constexpr (sizeof(Group) <= 16)
    return detail::runDownRezInPairs<Group>(x, phase, heldPrevious, heldCurrent, c, task);
  else
    return detail::runDownRezInGroups<Group>(x, phase, heldPrevious, heldCurrent, c, task);
}

}  // namespace ostrel
