#pragma once
// The chain for processors that run a block in chunks, one stage at a time: each stage runs
// over the whole chunk before the next one starts. A stage's phase and history then live in
// registers for the whole loop, its on/off test is made once per chunk, and the processor
// overlaps the frames of one stage instead of waiting on the long path of one frame through
// all five. The order of operations within each stage and frame is unchanged, so the results
// are those of the frame-by-frame chain (core/frame_chain.h), which serves blocks too short for
// chunks. The lane type is a double for one channel or a SamplePair for two; the stage
// arithmetic is the stages' own. A single channel's stages run two frames at a time, so that
// the part of each frame that carries nothing to the next still fills both lanes of a pair.

#include <span>
#include <type_traits>

#include "core/block_coefficients.h"
#include "core/channel_state.h"
#include "core/downrez_stage.h"
#include "core/lanes.h"
#include "core/sample_pair.h"
#include "core/smoothing_stage.h"

namespace ostrel {

// Everything of the chain's state that is per channel, apart from the noise word.
template <class Lane>
struct ChainMemory {
  SegmentHistory<Lane> bright1, bassis1, bright2, bassis2;
  Lane heldPrevious, heldCurrent;
};

namespace detail {

// What a stage loop takes as its input for frame i: the chunk's own sample, for every stage but
// the chain's first. The first takes the chain's head instead, which reads the host's buffer
// and advances the noise words (see runChainStages).
struct ChunkSample {
  template <class Lane>
  Lane operator()(std::size_t, Lane sample) { return sample; }
};

// Where a stage loop puts its output for frame i: back in the chunk, for every stage but the
// chain's last. The last hands it to the chain's tail instead, which finishes the frame
// straight into the host's buffer.
template <class Lane>
struct ChunkStore {
  std::span<Lane> x;
  void operator()(std::size_t i, Lane y) const { x[i] = y; }
};

// The three kinds of smoothing instance in the chain. The forms differ in their output, and of
// the input weights only the first Bright instance's is not 1 (x * 1 is x, so only that one
// multiplies). Fixed at compile time, so a stage loop tests nothing per frame but its phase.
enum class Smoothing { kFirstBright, kBright, kBassis };

template <Smoothing kind>
inline constexpr bool kBrightForm = kind != Smoothing::kBassis;
template <Smoothing kind>
inline constexpr bool kWeighted = kind == Smoothing::kFirstBright;

// One smoothing instance as the body of a stage loop: its coefficients in every lane, its phase
// and history in members that stay in registers while the loop runs, then saved back.
template <Smoothing kind, class Lane>
class SmoothingLoop {
 public:
  SmoothingLoop(double sharedPhase, const SegmentHistory<Lane>& history, double step, double norm,
                double preScale)
      : step_(allLanes<Lane>(step)),
        norm_(allLanes<Lane>(norm)),
        preScale_(allLanes<Lane>(preScale)),
        threshold_(norm),
        phase_(allLanes<Lane>(sharedPhase)),
        h_(history),
        twiceMiddle_(h_.middle + h_.middle) {}

  // The instance's output for the frame whose input is `in`.
  Lane operator()(Lane in) {
    const bool reset = advanceSegmentPhase(phase_, step_, threshold_);
    if constexpr (kWeighted<kind>)
      accumulateSegment(in * allLanes<Lane>(kFirstBrightWeight), h_, reset, step_, preScale_);
    else
      accumulateSegment(in, h_, reset, step_, preScale_);
    if (reset) twiceMiddle_ = h_.middle + h_.middle;
    const CurvePieces<Lane> curve = curveAt(phase_, twiceMiddle_, h_);
    if constexpr (kBrightForm<kind>)
      return brightOutput(curve, norm_);
    else
      return bassisOutput(in, curve, norm_);
  }

  void saveTo(double& sharedPhase, SegmentHistory<Lane>& history) const {
    sharedPhase = firstLane(phase_);
    history = h_;
  }

 private:
  Lane step_, norm_, preScale_;
  double threshold_;  // the norm again: the reset compares one lane of the phase with it
  Lane phase_;
  SegmentHistory<Lane> h_;
  Lane twiceMiddle_;  // middle + middle, which changes only when a point is stored
};

// One smoothing instance over a chunk. The source gives each frame's input and comes back with
// whatever it carried; the sink takes each frame's output.
template <Smoothing kind, class Lane, class Source, class Sink>
[[gnu::noinline]] Source runSmoothing(std::span<Lane> x, double& sharedPhase,
                                      SegmentHistory<Lane>& history, double step, double norm,
                                      double preScale, Source source, Sink sink) {
  SmoothingLoop<kind, Lane> stage(sharedPhase, history, step, norm, preScale);
  for (std::size_t i = 0; i < x.size(); ++i) sink(i, stage(source(i, x[i])));
  stage.saveTo(sharedPhase, history);
  return source;
}

// One channel's smoothing instance two frames at a time. The phase, the accumulator and the
// stored points advance frame by frame as above; the curve and the division, which carry
// nothing from one frame to the next, run for both frames at once in the lanes of a pair, each
// lane with the operations its frame alone would get.
template <Smoothing kind, class Source, class Sink>
[[gnu::noinline]] Source runSmoothingInPairs(std::span<double> x, double& sharedPhase,
                                             SegmentHistory<double>& history, double step,
                                             double norm, double preScale, Source source,
                                             Sink sink) {
  const SamplePair normPair = SamplePair::both(norm);
  constexpr double weight = kFirstBrightWeight;
  constexpr bool weighted = kWeighted<kind>, brightForm = kBrightForm<kind>;
  double phase = sharedPhase;
  SegmentHistory<double> h = history;
  const auto advance = [&](std::size_t i) {  // one frame's serial part; gives its input
    const double in = source(i, x[i]);
    const bool reset = advanceSegmentPhase(phase, step, norm);
    accumulateSegment(weighted ? in * weight : in, h, reset, step, preScale);
    return in;
  };
  std::size_t i = 0;
  for (; i + 1 < x.size(); i += 2) {
    const double in0 = advance(i);
    const double t0 = phase;
    const SegmentHistory<double> h0 = h;
    const double in1 = advance(i + 1);
    const SegmentHistory<SamplePair> points{
        {}, {h0.newest, h.newest}, {h0.middle, h.middle}, {h0.oldest, h.oldest}};
    const CurvePieces<SamplePair> curve =
        curveAt(SamplePair{t0, phase}, points.middle + points.middle, points);
    const SamplePair y = brightForm ? brightOutput(curve, normPair)
                                    : bassisOutput(SamplePair{in0, in1}, curve, normPair);
    sink(i, y.left());
    sink(i + 1, y.right());
  }
  if (i < x.size()) {
    const double in = advance(i);
    const CurvePieces<double> curve = curveAt(phase, h.middle + h.middle, h);
    sink(i, brightForm ? brightOutput(curve, norm) : bassisOutput(in, curve, norm));
  }
  sharedPhase = phase;
  history = h;
  return source;
}

template <Smoothing kind, class Lane, class Source, class Sink>
inline Source runSmoothingStage(std::span<Lane> x, double& phase, SegmentHistory<Lane>& history,
                                double step, double norm, double preScale, Source source,
                                Sink sink) {
  if constexpr (std::is_same_v<Lane, double>)
    return runSmoothingInPairs<kind>(x, phase, history, step, norm, preScale, source, sink);
  else
    return runSmoothing<kind>(x, phase, history, step, norm, preScale, source, sink);
}

template <Smoothing kind, class Lane, class Source, class Sink>
inline Source runBright(std::span<Lane> x, double& phase, SegmentHistory<Lane>& history,
                        const BlockCoefficients& c, Source source, Sink sink) {
  return runSmoothingStage<kind>(x, phase, history, c.brightStep, c.brightNorm, c.brightPreScale,
                                 source, sink);
}

template <class Lane, class Sink>
inline void runBassis(std::span<Lane> x, double& phase, SegmentHistory<Lane>& history,
                      const BlockCoefficients& c, Sink sink) {
  runSmoothingStage<Smoothing::kBassis>(x, phase, history, c.bassisStep, c.bassisNorm,
                                        c.bassisPreScale, ChunkSample{}, sink);
}

// One channel's rate reducer two frames at a time, in the manner of runSmoothingInPairs: the
// phase and the captures frame by frame, the ramp and its division for both frames at once.
[[gnu::noinline]] inline void runDownRezInPairs(std::span<double> x, double& sharedPhase,
                                                ChainMemory<double>& m,
                                                const BlockCoefficients& c) {
  const double step = c.downRezStep, norm = c.downRezNorm;
  const SamplePair normPair = SamplePair::both(norm);
  const bool ramps = step > 0.0;
  double phase = sharedPhase, previous = m.heldPrevious, current = m.heldCurrent;
  const auto advance = [&](std::size_t i) {
    if (advanceDownRezPhase(phase, step)) captureSample(x[i], previous, current);
  };
  std::size_t i = 0;
  for (; i + 1 < x.size(); i += 2) {
    advance(i);
    const double previous0 = previous, current0 = current, t0 = phase;
    advance(i + 1);
    const SamplePair y = ramps ? rampOutput(SamplePair{previous0, previous},
                                            SamplePair{current0, current},
                                            normPair * SamplePair{t0, phase}, normPair)
                               : SamplePair{0.0, 0.0};
    y.store(x[i], x[i + 1]);
  }
  if (i < x.size()) {
    advance(i);
    x[i] = ramps ? rampOutput(previous, current, norm * phase, norm) : 0.0;
  }
  sharedPhase = phase;
  m.heldPrevious = previous;
  m.heldCurrent = current;
}

// The rate reducer as the body of a stage loop, in the manner of SmoothingLoop.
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
    if (advanceDownRezPhase(phase_, step_)) captureSample(in, previous_, current_);
    return ramps_ ? rampOutput(previous_, current_, norm_ * phase_, norm_) : Lane{};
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

template <class Lane>
[[gnu::noinline]] void runDownRezInLanes(std::span<Lane> x, double& sharedPhase,
                                         ChainMemory<Lane>& m, const BlockCoefficients& c) {
  DownRezLoop<Lane> stage(sharedPhase, m.heldPrevious, m.heldCurrent, c);
  for (Lane& s : x) s = stage(s);
  stage.saveTo(sharedPhase, m.heldPrevious, m.heldCurrent);
}

template <class Lane>
inline void runDownRez(std::span<Lane> x, double& sharedPhase, ChainMemory<Lane>& m,
                       const BlockCoefficients& c) {
  if (!(c.downRezStep < 1.0)) return;
  if constexpr (std::is_same_v<Lane, double>)
    runDownRezInPairs(x, sharedPhase, m, c);
  else
    runDownRezInLanes(x, sharedPhase, m, c);
}

}  // namespace detail

// Bright, Bassis, DownRez, Bright, Bassis and the level. `head(i, x[i])` gives the chain's
// input for frame i, through the near-zero guard; it runs inside the first Bright instance's
// loop, so the noise words' serial advance overlaps that stage's arithmetic instead of
// running alone before it. The head comes back with what it carried. `tail(i, y)` takes the
// chain's output for frame i; it runs inside the last Bassis instance's loop, so the outputs
// do not go through the chunk once more.
template <class Lane, class Head, class Tail>
inline Head runChainStages(std::span<Lane> x, ChainMemory<Lane>& m, StagePhases& phases,
                           const BlockCoefficients& c, Head head, const Tail& tail) {
  using detail::ChunkSample;
  using detail::Smoothing;
  const detail::ChunkStore<Lane> store{x};
  const bool brightActs = c.brightStep < 1.0;
  const bool bassisActs = c.bassisStep > 0.0;
  const bool levels = c.outputGain < 1.0;
  const Lane gain = allLanes<Lane>(c.outputGain);
  const auto leveled = [&](std::size_t i, Lane y) { tail(i, levels ? y * gain : y); };
  if (brightActs)
    head = detail::runBright<Smoothing::kFirstBright>(x, phases.bright1Phase, m.bright1, c, head,
                                                      store);
  else
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = head(i, x[i]);
  if (bassisActs) detail::runBassis(x, phases.bassis1Phase, m.bassis1, c, store);
  detail::runDownRez(x, phases.downRezPhase, m, c);
  if (brightActs)
    detail::runBright<Smoothing::kBright>(x, phases.bright2Phase, m.bright2, c, ChunkSample{},
                                          store);
  if (bassisActs)
    detail::runBassis(x, phases.bassis2Phase, m.bassis2, c, leveled);
  else
    for (std::size_t i = 0; i < x.size(); ++i) leveled(i, x[i]);
  return head;
}

}  // namespace ostrel
