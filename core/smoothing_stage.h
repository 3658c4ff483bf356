#pragma once
// The smoothing stage, as the processors run it: segment averaging over three stored points.
// An instance cuts time into segments of `period` frames, sums its step-weighted input over a
// segment and, at the segment's end (its reset), stores the scaled sum as a point, keeping the
// last three. Within the next segment it reads, at its phase t, the quadratic Bezier curve
// (1 - t)^2 oldest + 2t(1 - t) middle + t^2 newest, from the oldest point to the newest with
// the middle one as control point, plus the middle point once more. Two forms use that curve:
// - Bright, the low-pass: the sample becomes the curve divided by the normaliser;
// - Bassis, the subtractive form: half the curve is taken from the sample, and the difference
//   is divided by the normaliser.
// The normaliser is also the reset threshold of the phase (core/block_coefficients.cpp).
//
// The plain form, one frame at a time in the order of its operations, is applyBright and
// applyBassis in core/plain_chain.h. This file holds the loops that ship: one instance over a
// chunk (core/chunked_chain.h) in any frame lane, and over a chunk in frame groups
// (core/lanes.h); and the same loop body one frame at a time (core/frame_chain.h).

#include <array>
#include <cstddef>
#include <span>

#include "core/block_coefficients.h"
#include "core/channel_state.h"
#include "core/lanes.h"

namespace ostrel {

// The first Bright instance's input weight; every other instance's is 1.
inline constexpr double kFirstBrightWeight = 0.5;
// The share of the curve the Bassis form takes from the sample.
inline constexpr double kBassisCurveShare = 0.5;

// The three kinds of smoothing instance in the chain. The forms differ in their output, and of
// the input weights only the first Bright instance's is not 1 (x * 1 is x, so only that one
// multiplies). Fixed at compile time, so a stage loop tests nothing per frame but its phase.
enum class Smoothing { kFirstBright, kSecondBright, kBassis };

template <Smoothing kind>
inline constexpr bool kBrightForm = kind != Smoothing::kBassis;
template <Smoothing kind>
inline constexpr bool kWeighted = kind == Smoothing::kFirstBright;

// Bright and Bassis instances act under different conditions: Bright is off at a step of 1.1,
// Bassis at a step of 0.
template <Smoothing kind>
inline bool smoothingActs(const BlockCoefficients& c) {
  if constexpr (kBrightForm<kind>)
    return c.brightStep < 1.0;
  else
    return c.bassisStep > 0.0;
}

struct SmoothingCoefficients {
  double step, norm, preScale;
};

template <Smoothing kind>
inline SmoothingCoefficients smoothingCoefficients(const BlockCoefficients& c) {
  if constexpr (kBrightForm<kind>)
    return {c.brightStep, c.brightNorm, c.brightPreScale};
  else
    return {c.bassisStep, c.bassisNorm, c.bassisPreScale};
}

namespace detail {

// The curve at phase t (plus the middle point once more) in the two pieces the forms combine
// differently.
template <class Lane>
struct CurvePieces {
  Lane bend;   // ((middle + middle) * u) * t + (t * newest) * t: the terms that vanish at t = 0
  Lane start;  // (u * oldest) * u + middle
};

// One frame's serial part: the shared phase advances by the step and the input's share (the
// weighted input times the step) joins the accumulator. When the phase passes the normaliser
// the instance stores a point, the sum including this frame's share, its points move along, the
// accumulator and the phase return to 0, and `onReset` runs. True on a reset. One test serves
// the phase and the points, so the processor branches once a frame.
template <class Lane, class OnReset>
inline bool advanceSegment(Lane& phase, Lane step, double norm, Lane share,
                           BasicSmoothingHistory<Lane>& h, Lane preScale, OnReset&& onReset) {
  phase = step + phase;
  h.accumulator = share + h.accumulator;
  if (!(firstLane(phase) > norm)) return false;
  phase = Lane{};  // 0 in every lane
  h.oldest = h.middle;
  h.middle = h.newest;
  h.newest = preScale * h.accumulator;
  h.accumulator = Lane{};
  onReset();
  return true;
}

template <class Lane>
inline bool advanceSegment(Lane& phase, Lane step, double norm, Lane share,
                           BasicSmoothingHistory<Lane>& h, Lane preScale) {
  return advanceSegment(phase, step, norm, share, h, preScale, [] {});
}

// The input's share of the accumulator: the sample times the instance's input weight, times
// the step.
template <Smoothing kind, class Lane>
inline Lane segmentShare(Lane in, Lane step) {
  if constexpr (kWeighted<kind>)
    return (in * allLanes<Lane>(kFirstBrightWeight)) * step;
  else
    return in * step;
}

// The curve at the phase t the reset left, with u = 1 - t. twiceMiddle is middle + middle, which
// changes only when a point is stored, so a loop can keep it instead of adding it anew each frame.
template <class Lane>
inline CurvePieces<Lane> curveAt(Lane t, Lane twiceMiddle, const BasicSmoothingHistory<Lane>& h) {
  const Lane u = allLanes<Lane>(1.0) - t;
  const Lane f = (twiceMiddle * u) * t;
  const Lane g = (t * h.newest) * t;
  return {f + g, (u * h.oldest) * u + h.middle};
}

template <class Lane>
inline Lane brightOutput(const CurvePieces<Lane>& p, Lane brightNorm) {
  return (p.bend + p.start) / brightNorm;
}

template <class Lane>
inline Lane bassisOutput(Lane x, const CurvePieces<Lane>& p, Lane bassisNorm) {
  const Lane share = allLanes<Lane>(kBassisCurveShare);
  return ((x - p.start * share) - p.bend * share) / bassisNorm;
}

template <Smoothing kind, class Lane>
inline Lane smoothingOutput(Lane in, const CurvePieces<Lane>& curve, Lane norm) {
  if constexpr (kBrightForm<kind>)
    return brightOutput(curve, norm);
  else
    return bassisOutput(in, curve, norm);
}

}  // namespace detail

// One smoothing instance as the body of a stage loop, one frame per call: its coefficients in
// every lane, its phase and history in members that stay in registers while the loop runs,
// then saved back.
template <Smoothing kind, class Lane>
class SmoothingLoop {
 public:
  SmoothingLoop(double sharedPhase, const BasicSmoothingHistory<Lane>& history,
                const SmoothingCoefficients& k)
      : step_(allLanes<Lane>(k.step)),
        norm_(allLanes<Lane>(k.norm)),
        preScale_(allLanes<Lane>(k.preScale)),
        threshold_(k.norm),
        phase_(allLanes<Lane>(sharedPhase)),
        h_(history),
        twiceMiddle_(h_.middle + h_.middle) {}

  // The instance's output for the frame whose input is `in`.
  Lane operator()(Lane in) {
    if (detail::advanceSegment(phase_, step_, threshold_, detail::segmentShare<kind>(in, step_),
                               h_, preScale_))
      twiceMiddle_ = h_.middle + h_.middle;
    return detail::smoothingOutput<kind>(in, detail::curveAt(phase_, twiceMiddle_, h_), norm_);
  }

  void saveTo(double& sharedPhase, BasicSmoothingHistory<Lane>& history) const {
    sharedPhase = firstLane(phase_);
    history = h_;
  }

 private:
  Lane step_, norm_, preScale_;
  double threshold_;  // the norm again: the reset compares one lane of the phase with it
  Lane phase_;
  BasicSmoothingHistory<Lane> h_;
  Lane twiceMiddle_;  // middle + middle, which changes only when a point is stored
};

namespace detail {

// One smoothing instance over a chunk, one frame at a time. The source gives each frame's input
// and comes back with whatever it carried; the sink takes each frame's output.
template <Smoothing kind, class Lane, class Source, class Sink>
[[gnu::noinline]] Source runSmoothingByFrame(std::span<Lane> x, double& sharedPhase,
                                             BasicSmoothingHistory<Lane>& history,
                                             SmoothingCoefficients k, Source source, Sink sink) {
  SmoothingLoop<kind, Lane> stage(sharedPhase, history, k);
  for (std::size_t i = 0; i < x.size(); ++i) {
    tick(source, i);
    sink(i, stage(source(i, x[i])));
  }
  stage.saveTo(sharedPhase, history);
  return source;
}

// Whether a stage loop's source is the chunk itself: then a group comes out of the chunk as a
// whole, as it goes back in through a sink's storeGroup, without being taken apart into frames.
template <class Source>
inline constexpr bool kReadsChunk = kIsChunkSample<Source>;

// The same in groups of successive frames (the AVX path's group lanes; FramePairs run the pair
// form below). The phase, the accumulator and the stored points advance frame by frame in the
// frame lane, as above; the input weight and step, the curve and the division, which carry
// nothing from one frame to the next, run for the whole group at once, each lane with the
// operations its frame alone would get. The stored points change only at a reset: a group
// without one sees the same points in every frame, which are kept spread over the group from
// one such group to the next instead of being gathered anew. Frames left over after the last
// whole group go one at a time.
template <Smoothing kind, class Group, class Source, class Sink, class Frame = FrameOf<Group>>
[[gnu::noinline]] Source runSmoothingInGroups(std::span<Frame> x, double& sharedPhase,
                                              BasicSmoothingHistory<Frame>& history,
                                              SmoothingCoefficients k, Source source, Sink sink) {
  using G = FrameGroup<Group>;
  constexpr std::size_t n = G::kFrames;
  const Frame step = allLanes<Frame>(k.step), preScale = allLanes<Frame>(k.preScale);
  const Frame norm = allLanes<Frame>(k.norm);
  const Group groupStep = allLanes<Group>(k.step), groupNorm = allLanes<Group>(k.norm);
  const double threshold = k.norm;  // a copy the sink's stores cannot alias
  Frame phase = allLanes<Frame>(sharedPhase);
  BasicSmoothingHistory<Frame> h = history;
  BasicSmoothingHistory<Group> steady;  // the points of h in every frame, while still valid
  Group steadyTwiceMiddle{};
  bool steadyValid = false;
  std::size_t i = 0;
  for (; i + n <= x.size(); i += n) {
    tick(source, i);
    Group in;
    if constexpr (kReadsChunk<Source>) {
      in = G::load(&x[i]);
    } else {
      // A head that reads a group at once where no sample needs the guard, else frame by frame.
      bool read = false;
      if constexpr (requires { source.readGroup(i, in); }) read = source.readGroup(i, in);
      if (!read) {
        std::array<Frame, n> frames;
#pragma GCC unroll 4
        for (std::size_t j = 0; j < n; ++j) frames[j] = source(i + j, x[i + j]);
        in = G::gather(frames);
      }
    }
    const Group share = segmentShare<kind>(in, groupStep);  // each frame's, side by side
    std::array<Frame, n> t, newest, middle, oldest;
    bool anyReset = false;
#pragma GCC unroll 4
    for (std::size_t j = 0; j < n; ++j) {
      advanceSegment(phase, step, threshold, G::frame(share, j), h, preScale,
                     [&] { anyReset = true; });
      t[j] = phase;
      newest[j] = h.newest;
      middle[j] = h.middle;
      oldest[j] = h.oldest;
    }
    BasicSmoothingHistory<Group> points;
    Group twiceMiddle;
    if (anyReset) {
      points = {{}, G::gather(newest), G::gather(middle), G::gather(oldest)};
      twiceMiddle = points.middle + points.middle;
      steadyValid = false;
    } else {
      if (!steadyValid) {
        steady = {{}, spread<Group>(h.newest), spread<Group>(h.middle), spread<Group>(h.oldest)};
        steadyTwiceMiddle = steady.middle + steady.middle;
        steadyValid = true;
      }
      points = steady;
      twiceMiddle = steadyTwiceMiddle;
    }
    const Group y = smoothingOutput<kind>(in, curveAt(G::gather(t), twiceMiddle, points), groupNorm);
    if constexpr (requires { sink.storeGroup(i, y); }) {
      sink.storeGroup(i, y);  // whole: the chunk, or the chain's tail where it takes groups
    } else {
#pragma GCC unroll 4
      for (std::size_t j = 0; j < n; ++j) sink(i + j, G::frame(y, j));
    }
  }
  for (; i < x.size(); ++i) {
    const Frame in = source(i, x[i]);
    advanceSegment(phase, step, threshold, segmentShare<kind>(in, step), h, preScale);
    sink(i, smoothingOutput<kind>(in, curveAt(phase, h.middle + h.middle, h), norm));
  }
  sharedPhase = firstLane(phase);
  history = h;
  return source;
}

// The same in pairs of successive frames of one channel: the form above, but with each frame's
// points gathered anew and each frame taken from and handed to the chunk on its own. Where a
// group is two doubles, gathering is one instruction, and keeping the points steady costs more
// than it saves: measured on the Audio Unit kernel's path, this form is about 4% faster.
template <Smoothing kind, class Group, class Source, class Sink, class Frame = FrameOf<Group>>
[[gnu::noinline]] Source runSmoothingInPairs(std::span<Frame> x, double& sharedPhase,
                                             BasicSmoothingHistory<Frame>& history,
                                             SmoothingCoefficients k, Source source, Sink sink) {
  using G = FrameGroup<Group>;
  constexpr std::size_t n = G::kFrames;
  const Frame step = allLanes<Frame>(k.step), preScale = allLanes<Frame>(k.preScale);
  const Frame norm = allLanes<Frame>(k.norm);
  const Group groupNorm = allLanes<Group>(k.norm);
  const double threshold = k.norm;  // a copy the sink's stores cannot alias
  Frame phase = allLanes<Frame>(sharedPhase);
  BasicSmoothingHistory<Frame> h = history;
  const auto advance = [&](std::size_t i) {  // one frame's serial part; gives its input
    const Frame in = source(i, x[i]);
    advanceSegment(phase, step, threshold, segmentShare<kind>(in, step), h, preScale);
    return in;
  };
  std::size_t i = 0;
  for (; i + n <= x.size(); i += n) {
    tick(source, i);
    std::array<Frame, n> in, t, newest, middle, oldest;
#pragma GCC unroll 4
    for (std::size_t j = 0; j < n; ++j) {
      in[j] = advance(i + j);
      t[j] = phase;
      newest[j] = h.newest;
      middle[j] = h.middle;
      oldest[j] = h.oldest;
    }
    const BasicSmoothingHistory<Group> points{
        {}, G::gather(newest), G::gather(middle), G::gather(oldest)};
    const Group y = smoothingOutput<kind>(
        G::gather(in), curveAt(G::gather(t), points.middle + points.middle, points), groupNorm);
    if constexpr (requires { sink.storeGroup(i, y); }) {
      sink.storeGroup(i, y);  // whole, not frame by frame and packed up again
    } else {
#pragma GCC unroll 4
      for (std::size_t j = 0; j < n; ++j) sink(i + j, G::frame(y, j));
    }
  }
  for (; i < x.size(); ++i) {
    const Frame in = advance(i);
    sink(i, smoothingOutput<kind>(in, curveAt(phase, h.middle + h.middle, h), norm));
  }
  sharedPhase = firstLane(phase);
  history = h;
  return source;
}

}  // namespace detail

// One smoothing instance over a chunk of frames, in the way the group lane asks for: frame by
// frame where the group is one frame, in pairs where it is a FramePair, else in groups.
template <Smoothing kind, class Group, class Source, class Sink, class Frame = FrameOf<Group>>
inline Source runSmoothingStage(std::span<Frame> x, double& phase,
                                BasicSmoothingHistory<Frame>& history, const BlockCoefficients& c,
                                Source source, Sink sink) {
  if constexpr (kFramesPerGroup<Group> == 1)
    return detail::runSmoothingByFrame<kind>(x, phase, history, smoothingCoefficients<kind>(c),
                                             source, sink);
  else if constexpr (sizeof(Group) <= 16)
    return detail::runSmoothingInPairs<kind, Group>(x, phase, history,
                                                    smoothingCoefficients<kind>(c), source, sink);
  else
    return detail::runSmoothingInGroups<kind, Group>(x, phase, history,
                                                     smoothingCoefficients<kind>(c), source, sink);
}

}  // namespace ostrel
