#pragma once
// The segment-averaging smoothing stage in its two forms: Bright (low-pass) and Bassis
// (subtracts a smoothed copy). The phase is shared by every channel of an instance; the
// arithmetic of one channel is written once, for any lane type: a double, or a SamplePair that
// carries left and right together. The processors run it in block loops (core/block_chain.h);
// applyBright and applyBassis run one frame of N channels held in ChannelState records.

#include <array>
#include <cstddef>

#include "core/channel_state.h"
#include "core/lanes.h"

namespace ostrel {

// The first Bright instance's input weight; every other instance's is 1.
inline constexpr double kFirstBrightWeight = 0.5;

template <std::size_t N>
using Samples = std::array<double, N>;

template <std::size_t N>
using Histories = std::array<SmoothingHistory*, N>;

// The history of one instance in whatever lane type the chain runs on; SmoothingHistory is the
// double form.
template <class Lane>
struct SegmentHistory {
  Lane accumulator, newest, middle, oldest;
};

namespace detail {

// The curve through the last three points plus the middle point once more, in the two pieces
// the forms combine differently.
template <class Lane>
struct CurvePieces {
  Lane bend;   // f + g: the terms that vanish at t = 0
  Lane start;  // h: (u * oldest) * u + middle
};

// Advances the shared phase; true when the instance stores a point this frame, which also
// returns the phase to 0.
template <class Lane>
inline bool advanceSegmentPhase(Lane& phase, Lane step, double norm) {
  phase = step + phase;
  const bool reset = firstLane(phase) > norm;
  if (reset) phase = Lane{};
  return reset;
}

// Accumulates the weighted input (the sample times the instance's input weight) and, on a
// reset, stores a point: the sum including this frame's input.
template <class Lane, class History>
inline void accumulateSegment(Lane weightedInput, History& h, bool reset, Lane step,
                              Lane preScale) {
  h.accumulator = weightedInput * step + h.accumulator;
  if (reset) {
    h.oldest = h.middle;
    h.middle = h.newest;
    h.newest = preScale * h.accumulator;
    h.accumulator = Lane{};  // 0 in every lane
  }
}

// The curve at the phase t the reset left. twiceMiddle is middle + middle, which changes only
// when a point is stored, so a loop can keep it instead of adding it anew every frame.
template <class Lane, class History>
inline CurvePieces<Lane> curveAt(Lane t, Lane twiceMiddle, const History& h) {
  const Lane u = allLanes<Lane>(1.0) - t;
  const Lane f = (twiceMiddle * u) * t;
  const Lane g = (t * h.newest) * t;
  return {f + g, (u * h.oldest) * u + h.middle};
}

// One channel's whole frame, after the phase.
template <class Lane, class History>
inline CurvePieces<Lane> advanceSegmentChannel(Lane weightedInput, History& h, bool reset, Lane t,
                                               Lane step, Lane preScale) {
  accumulateSegment(weightedInput, h, reset, step, preScale);
  return curveAt(t, h.middle + h.middle, h);
}

template <class Lane>
inline Lane brightOutput(const CurvePieces<Lane>& p, Lane brightNorm) {
  return (p.bend + p.start) / brightNorm;
}

template <class Lane>
inline Lane bassisOutput(Lane x, const CurvePieces<Lane>& p, Lane bassisNorm) {
  return ((x - p.start * allLanes<Lane>(0.5)) - p.bend * allLanes<Lane>(0.5)) / bassisNorm;
}

}  // namespace detail

// Low-pass: the sample becomes the curve divided by brightNorm. Off unless brightStep < 1.
template <std::size_t N>
inline void applyBright(Samples<N>& x, double& phase, const Histories<N>& history,
                        double brightStep, double brightNorm, double brightPreScale,
                        double weight) {
  if (!(brightStep < 1.0)) return;
  const bool reset = detail::advanceSegmentPhase(phase, brightStep, brightNorm);
  for (std::size_t i = 0; i < N; ++i)
    x[i] = detail::brightOutput(detail::advanceSegmentChannel(x[i] * weight, *history[i], reset,
                                                              phase, brightStep, brightPreScale),
                                brightNorm);
}

// Subtractive: half the curve is taken from the sample. Off unless bassisStep > 0. The input
// weight is 1, and x * 1 is x: the multiply is left out.
template <std::size_t N>
inline void applyBassis(Samples<N>& x, double& phase, const Histories<N>& history,
                        double bassisStep, double bassisNorm, double bassisPreScale) {
  if (!(bassisStep > 0.0)) return;
  const bool reset = detail::advanceSegmentPhase(phase, bassisStep, bassisNorm);
  for (std::size_t i = 0; i < N; ++i)
    x[i] = detail::bassisOutput(
        x[i],
        detail::advanceSegmentChannel(x[i], *history[i], reset, phase, bassisStep, bassisPreScale),
        bassisNorm);
}

}  // namespace ostrel
