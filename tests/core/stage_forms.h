#pragma once
// One stage instance run alone, from a given state, through every form of its loop: the plain
// form (core/plain_chain.h) and each loop that ships, in every lane type the processors use it
// with. The stage tests check each form against worked values and against the plain form.
//
// Stereo forms carry the input on the left and its negation on the right: every operation of a
// stage is odd in its input, so the right lane must give exactly the negated left output, and a
// lane mixed up with the other shows at once.

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/block_coefficients.h"
#include "core/channel_records.h"
#include "core/channel_state.h"
#include "core/chunked_chain.h"
#include "core/double_pair.h"
#include "core/downrez_stage.h"
#include "core/plain_chain.h"
#include "core/smoothing_stage.h"

namespace ostrel::test {

// What one form gave: the left outputs, the right outputs (stereo forms; else empty), the phase
// after each frame (forms that run frame by frame; else empty) and the state at the end.
struct StageRun {
  explicit StageRun(std::string name) : form(std::move(name)) {}
  std::string form;
  std::vector<double> out, right, phaseAfter;
  double phase = 0.0;
  ChannelState left;  // the instance's fields of the left (or only) channel
};

// Chunk lengths for the chunk forms: short and long, odd and even, so the frame groups' remainder
// and the state carried between chunks are both exercised.
inline constexpr std::size_t kChunkLengths[] = {64, 7, 1, 2, 33, 64, 5, 3, 64, 64};

template <class Lane>
inline Lane stereoOf(double x) {
  if constexpr (std::is_same_v<Lane, SamplePair>)
    return SamplePair{x, -x};
  else
    return x;
}

template <class Lane>
inline void recordOutput(StageRun& run, Lane y) {
  if constexpr (std::is_same_v<Lane, SamplePair>) {
    run.out.push_back(y.left());
    run.right.push_back(y.right());
  } else {
    run.out.push_back(y);
  }
}

// Splits the input into chunks and hands each to `runChunkOf(span)`.
template <class Frame, class RunChunk>
inline std::vector<Frame> runInChunks(const std::vector<double>& input, RunChunk&& runChunkOf) {
  std::vector<Frame> x;
  for (double v : input) x.push_back(stereoOf<Frame>(v));
  for (std::size_t start = 0, k = 0; start < x.size(); ++k) {
    const std::size_t n =
        std::min(kChunkLengths[k % std::size(kChunkLengths)], x.size() - start);
    runChunkOf(std::span<Frame>(x.data() + start, n));
    start += n;
  }
  return x;
}

// --- Smoothing ---

inline HistoryField historyFieldOf(Smoothing kind) {
  return kind == Smoothing::kBassis ? &ChannelState::bassis1 : &ChannelState::bright1;
}

template <Smoothing kind>
inline StageRun smoothingPlain(const BlockCoefficients& c, const std::vector<double>& input,
                               double phase, const SmoothingHistory& start) {
  StageRun run{"plain form"};
  ChannelState l, r;
  l.*historyFieldOf(kind) = start;
  r.*historyFieldOf(kind) = {-start.accumulator, -start.newest, -start.middle, -start.oldest};
  const plain::Histories<2> histories{&(l.*historyFieldOf(kind)), &(r.*historyFieldOf(kind))};
  for (double x : input) {
    plain::Samples<2> s{x, -x};
    if constexpr (kBrightForm<kind>)
      plain::applyBright(s, phase, histories, c.brightStep, c.brightNorm, c.brightPreScale,
                         kWeighted<kind> ? 0.5 : 1.0);
    else
      plain::applyBassis(s, phase, histories, c.bassisStep, c.bassisNorm, c.bassisPreScale);
    run.out.push_back(s[0]);
    run.right.push_back(s[1]);
    run.phaseAfter.push_back(phase);
  }
  run.phase = phase;
  run.left = l;
  return run;
}

// The frame chain's loop body, one frame per call on the records, as runChainFrame runs it.
template <Smoothing kind, class Lane>
inline StageRun smoothingFrames(const BlockCoefficients& c, const std::vector<double>& input,
                                double phase, const SmoothingHistory& start) {
  StageRun run{std::is_same_v<Lane, SamplePair> ? "frame by frame, stereo pair"
                                                : "frame by frame, one channel"};
  ChannelState l, r;
  l.*historyFieldOf(kind) = start;
  r.*historyFieldOf(kind) = {-start.accumulator, -start.newest, -start.middle, -start.oldest};
  const auto records = [&] {
    if constexpr (std::is_same_v<Lane, SamplePair>)
      return RecordLanes<SamplePair>{l, r};
    else
      return RecordLanes<double>{l};
  }();
  for (double x : input) {
    Lane y = stereoOf<Lane>(x);
    if (smoothingActs<kind>(c)) {
      SmoothingLoop<kind, Lane> stage(phase, records.load(historyFieldOf(kind)),
                                      smoothingCoefficients<kind>(c));
      y = stage(y);
      BasicSmoothingHistory<Lane> h;
      stage.saveTo(phase, h);
      records.store(historyFieldOf(kind), h);
    }
    recordOutput(run, y);
    run.phaseAfter.push_back(phase);
  }
  run.phase = phase;
  run.left = l;
  return run;
}

// The chunked chain's stage loop over chunks, in the group lane the processors use: SamplePair
// for the stereo processor, FramePair for the single-channel one.
template <Smoothing kind, class Group>
inline StageRun smoothingChunks(const BlockCoefficients& c, const std::vector<double>& input,
                                double phase, const SmoothingHistory& start) {
  using Frame = FrameOf<Group>;
  StageRun run{std::is_same_v<Group, SamplePair> ? "in chunks, stereo pairs"
                                                 : "in chunks, frame pairs"};
  ChannelState l, r;
  l.*historyFieldOf(kind) = start;
  r.*historyFieldOf(kind) = {-start.accumulator, -start.newest, -start.middle, -start.oldest};
  const auto records = [&] {
    if constexpr (std::is_same_v<Frame, SamplePair>)
      return RecordLanes<SamplePair>{l, r};
    else
      return RecordLanes<double>{l};
  }();
  BasicSmoothingHistory<Frame> h = records.load(historyFieldOf(kind));
  const std::vector<Frame> x = runInChunks<Frame>(input, [&](std::span<Frame> chunk) {
    if (smoothingActs<kind>(c))
      runSmoothingStage<kind, Group>(chunk, phase, h, c, detail::ChunkSample<>{},
                                     detail::ChunkStore<Frame>{chunk});
  });
  records.store(historyFieldOf(kind), h);
  for (const Frame& y : x) recordOutput(run, y);
  run.phase = phase;
  run.left = l;
  return run;
}

template <Smoothing kind>
inline std::vector<StageRun> smoothingForms(const BlockCoefficients& c,
                                            const std::vector<double>& input, double phase = 0.0,
                                            const SmoothingHistory& start = {}) {
  return {smoothingPlain<kind>(c, input, phase, start),
          smoothingFrames<kind, double>(c, input, phase, start),
          smoothingFrames<kind, SamplePair>(c, input, phase, start),
          smoothingChunks<kind, SamplePair>(c, input, phase, start),
          smoothingChunks<kind, FramePair>(c, input, phase, start)};
}

inline std::vector<StageRun> smoothingForms(Smoothing kind, const BlockCoefficients& c,
                                            const std::vector<double>& input, double phase = 0.0,
                                            const SmoothingHistory& start = {}) {
  switch (kind) {
    case Smoothing::kFirstBright:
      return smoothingForms<Smoothing::kFirstBright>(c, input, phase, start);
    case Smoothing::kSecondBright:
      return smoothingForms<Smoothing::kSecondBright>(c, input, phase, start);
    default:
      return smoothingForms<Smoothing::kBassis>(c, input, phase, start);
  }
}

// --- DownRez ---

inline StageRun downRezPlain(const BlockCoefficients& c, const std::vector<double>& input,
                             double phase, double heldPrevious, double heldCurrent) {
  StageRun run{"plain form"};
  ChannelState l, r;
  l.heldPrevious = heldPrevious;
  l.heldCurrent = heldCurrent;
  r.heldPrevious = -heldPrevious;
  r.heldCurrent = -heldCurrent;
  for (double x : input) {
    plain::Samples<2> s{x, -x};
    plain::applyDownRez(s, phase, plain::Channels<2>{&l, &r}, c.downRezStep, c.downRezNorm);
    run.out.push_back(s[0]);
    run.right.push_back(s[1]);
    run.phaseAfter.push_back(phase);
  }
  run.phase = phase;
  run.left = l;
  return run;
}

template <class Lane>
inline StageRun downRezFrames(const BlockCoefficients& c, const std::vector<double>& input,
                              double phase, double heldPrevious, double heldCurrent) {
  StageRun run{std::is_same_v<Lane, SamplePair> ? "frame by frame, stereo pair"
                                                : "frame by frame, one channel"};
  Lane previous = stereoOf<Lane>(heldPrevious), current = stereoOf<Lane>(heldCurrent);
  for (double x : input) {
    Lane y = stereoOf<Lane>(x);
    if (downRezActs(c)) {
      DownRezLoop<Lane> stage(phase, previous, current, c);
      y = stage(y);
      stage.saveTo(phase, previous, current);
    }
    recordOutput(run, y);
    run.phaseAfter.push_back(phase);
  }
  run.phase = phase;
  run.left.heldPrevious = firstLane(previous);
  run.left.heldCurrent = firstLane(current);
  return run;
}

template <class Group>
inline StageRun downRezChunks(const BlockCoefficients& c, const std::vector<double>& input,
                              double phase, double heldPrevious, double heldCurrent) {
  using Frame = FrameOf<Group>;
  StageRun run{std::is_same_v<Group, SamplePair> ? "in chunks, stereo pairs"
                                                 : "in chunks, frame pairs"};
  Frame previous = stereoOf<Frame>(heldPrevious), current = stereoOf<Frame>(heldCurrent);
  const std::vector<Frame> x = runInChunks<Frame>(input, [&](std::span<Frame> chunk) {
    if (downRezActs(c)) runDownRezStage<Group>(chunk, phase, previous, current, c);
  });
  for (const Frame& y : x) recordOutput(run, y);
  run.phase = phase;
  run.left.heldPrevious = firstLane(previous);
  run.left.heldCurrent = firstLane(current);
  return run;
}

inline std::vector<StageRun> downRezForms(const BlockCoefficients& c,
                                          const std::vector<double>& input, double phase = 0.0,
                                          double heldPrevious = 0.0, double heldCurrent = 0.0) {
  return {downRezPlain(c, input, phase, heldPrevious, heldCurrent),
          downRezFrames<double>(c, input, phase, heldPrevious, heldCurrent),
          downRezFrames<SamplePair>(c, input, phase, heldPrevious, heldCurrent),
          downRezChunks<SamplePair>(c, input, phase, heldPrevious, heldCurrent),
          downRezChunks<FramePair>(c, input, phase, heldPrevious, heldCurrent)};
}

}  // namespace ostrel::test
