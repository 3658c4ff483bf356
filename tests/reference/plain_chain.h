/*
 * Runs audio through a fixed chain one frame at a time: near-zero replacement, Bright, Bassis,
 * DownRez, Bright and Bassis again, then the output gain, with dither added for float output only.
 * Every channel keeps its own histories, held samples and noise word, while one set of phases
 * serves all channels, so a stage's phase moves once per frame whatever N is. processStereo loads
 * a frame, calls runChain, then advances the left noise word before the right, which is compared
 * with the new left one. State changes in place, so consecutive blocks must pass through the same
 * state in order.
 */
#pragma once
// The chain as first written, frozen: a plain transcription of every stage, one sample of one
// channel at a time, with frexp and pow in the dither. The optimised processors in core/ are
// checked against it bit for bit; nothing here is meant to be fast, only obviously right.
// Only the state records and the block coefficients come from core/. Calls are qualified
// because argument-dependent lookup also finds the core's functions of the same names.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/block_coefficients.h"
#include "core/channel_state.h"

namespace ostrel::reference {

template <std::size_t N>
using Samples = std::array<double, N>;
template <std::size_t N>
using Channels = std::array<ChannelState*, N>;
template <std::size_t N>
using Histories = std::array<SmoothingHistory*, N>;

// --- noise word, near-zero guard, dither ---

inline std::uint32_t advanceNoise(std::uint32_t x) {
  // This xorshift step is invertible: zero stays zero for good, and a nonzero word never becomes
  // zero. From 1 the three lines give 0x2001, 0x2001 and 0x42021.
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

inline bool noiseWordsClose(std::uint32_t left, std::uint32_t right) {
  // Unsigned subtraction wraps, so this measures distance around the 32-bit circle and calls
  // anything under a quarter turn close. Left 5 and right 0xFFFFFFFF are 6 apart, hence close.
  return static_cast<std::uint32_t>(left - right) < 0x40000000u ||
         static_cast<std::uint32_t>(right - left) < 0x40000000u;
}

// Expects the left word already advanced for this frame. A right word that lands close to it takes
// one extra step, and that second result is not tested again.
inline std::uint32_t advanceRightNoise(std::uint32_t right, std::uint32_t left) {
  right = reference::advanceNoise(right);
  return reference::noiseWordsClose(left, right) ? reference::advanceNoise(right) : right;
}

// NaN and infinite samples are replaced like near-zero ones.
inline double replaceNearZero(double sample, std::uint32_t word) {
  const double magnitude = std::fabs(sample);
  // NaN fails both comparisons and infinity the second, so both fall through. The replacement lies
  // between 0 and about 5.1e-8, and the word is read here without being advanced.
  if (magnitude >= 1.18e-23 && magnitude <= std::numeric_limits<double>::max()) return sample;
  return static_cast<double>(word) * 1.18e-17;
}

// Finite double input beyond the float range is read at the float range's limit.
inline double fromHost(double sample) {
  const double limit = std::numeric_limits<float>::max();
  // The isfinite tests let infinities through unclamped, so that replaceNearZero later swaps them
  // for noise instead of treating them as full-range samples.
  if (std::isfinite(sample) && sample > limit) return limit;
  if (std::isfinite(sample) && sample < -limit) return -limit;
  return sample;
}

inline int ditherExponent(double sample) {
  int exponent = 0;
  // Rounding to float first can carry into the next power of two: 1 - 2^-30 becomes 1.0f and gives
  // exponent 1, where the double itself would give 0. A zero sample gives 0.
  std::frexp(static_cast<double>(static_cast<float>(sample)), &exponent);
  return exponent;
}

inline double ditherTerm(int exponent, std::uint32_t word) {
  // Subtracting 2147483647 centres the word around zero. The term peaks near 3.5e-16 times
  // 2^exponent, so about 7e-16 for a sample of 1.0, whose exponent is 1.
  return std::pow(2.0, exponent + 62) * ((static_cast<double>(word) - 2147483647.0) * 3.553e-44);
}

inline double addOutputDither(double sample, std::uint32_t& word) {
  const int exponent = reference::ditherExponent(sample);
  word = reference::advanceNoise(word);
  return sample + reference::ditherTerm(exponent, word);
}

inline double addOutputDither(double sample, std::uint32_t& word, std::uint32_t leftWord) {
  const int exponent = reference::ditherExponent(sample);
  word = reference::advanceRightNoise(word, leftWord);
  return sample + reference::ditherTerm(exponent, word);
}

// The single-channel kernel's extended-precision sum as first written, with pow, for a long
// double of 64 significant bits (exact only under a 64-bit x87 precision setting).
inline double nativeExtendedDitherSum(double y, int exponent, std::uint32_t word) {
  const double n = static_cast<double>(word) - 2147483647.0;
  // The L suffix matters: the constant is rounded to long double, not to double first. Product and
  // sum then stay in long double until the return narrows them once.
  const long double p = static_cast<long double>(n) * 3.553e-44L;
  const double s = std::pow(2.0, exponent + 62);
  const long double q = p * static_cast<long double>(s);
  const long double r = static_cast<long double>(y) + q;
  return static_cast<double>(r);
}

// --- smoothing stage: Bright and Bassis ---

struct CurvePieces {
  // Kept apart from start because Bassis subtracts half of each in turn; adding them first could
  // round differently.
  double bend;   // f + g
  double start;  // h
};

template <std::size_t N>
inline std::array<CurvePieces, N> advanceSegment(const Samples<N>& x, double& phase,
                                                 const Histories<N>& history, double step,
                                                 double norm, double preScale, double weight) {
  // The phase is shared, so it moves here once, outside the channel loop.
  phase = step + phase;
  for (std::size_t i = 0; i < N; ++i) {
    SmoothingHistory& h = *history[i];
    h.accumulator = (x[i] * weight) * step + h.accumulator;
  }
  // The test is strict and follows the accumulation, so the sample that ends a segment is counted
  // in it. With step 0.4 and norm 1.0 the phase goes 0.4, 0.8, 1.2 and then 0; the overshoot is
  // dropped and the segment is three samples long.
  if (phase > norm) {
    for (std::size_t i = 0; i < N; ++i) {
      SmoothingHistory& h = *history[i];
      h.oldest = h.middle;
      h.middle = h.newest;
      h.newest = preScale * h.accumulator;
      h.accumulator = 0.0;
    }
    phase = 0.0;
  }
  const double t = phase;
  const double u = 1.0 - t;
  std::array<CurvePieces, N> pieces;
  for (std::size_t i = 0; i < N; ++i) {
    const SmoothingHistory& h = *history[i];
    // The weights u*u, 2ut and t*t add up to 1, and start adds middle once more, so a constant
    // history h gives bend + start = 2h. At t = 0.25 with h = 1 that is 0.4375 + 1.5625. The
    // grouping of the products fixes their rounding, so keep it.
    const double f = ((h.middle + h.middle) * u) * t;
    const double g = (t * h.newest) * t;
    pieces[i] = {f + g, (u * h.oldest) * u + h.middle};
  }
  return pieces;
}

template <std::size_t N>
inline void applyBright(Samples<N>& x, double& phase, const Histories<N>& history,
                        double brightStep, double brightNorm, double brightPreScale,
                        double weight) {
  // A step of 1 or more, or NaN, bypasses the stage and leaves its phase and histories as they
  // were.
  if (!(brightStep < 1.0)) return;
  const auto pieces =
      reference::advanceSegment(x, phase, history, brightStep, brightNorm, brightPreScale, weight);
  for (std::size_t i = 0; i < N; ++i) x[i] = (pieces[i].bend + pieces[i].start) / brightNorm;
}

template <std::size_t N>
inline void applyBassis(Samples<N>& x, double& phase, const Histories<N>& history,
                        double bassisStep, double bassisNorm, double bassisPreScale) {
  if (!(bassisStep > 0.0)) return;
  const auto pieces =
      reference::advanceSegment(x, phase, history, bassisStep, bassisNorm, bassisPreScale, 1.0);
  // Takes the smoothed curve away from the sample. The halves cancel the curve's doubled weight,
  // so a constant history h subtracts h.
  for (std::size_t i = 0; i < N; ++i)
    x[i] = ((x[i] - pieces[i].start * 0.5) - pieces[i].bend * 0.5) / bassisNorm;
}

// --- DownRez ---

template <std::size_t N>
inline void applyDownRez(Samples<N>& x, double& downRezPhase, const Channels<N>& channel,
                         double downRezStep, double downRezNorm) {
  if (!(downRezStep < 1.0)) return;
  downRezPhase = downRezPhase + downRezStep;
  // The threshold sits just below 1 to absorb rounding: 0.1 added ten times gives
  // 0.9999999999999999, which must still count as a full period.
  if (downRezPhase > 0.9999999) {
    for (std::size_t i = 0; i < N; ++i) {
      channel[i]->heldPrevious = channel[i]->heldCurrent;
      channel[i]->heldCurrent = x[i];
    }
    downRezPhase = 0.0;
  }
  if (downRezStep > 0.0) {
    // Output glides from heldPrevious to heldCurrent, so it trails the input by one hold period.
    // On the frame that takes a new sample the phase is 0 and the output starts from heldPrevious.
    const double k = downRezNorm * downRezPhase;
    for (std::size_t i = 0; i < N; ++i) {
      const ChannelState& c = *channel[i];
      x[i] = ((c.heldCurrent - c.heldPrevious) * k + c.heldPrevious) / downRezNorm;
    }
  } else {
    // A step of zero or less never completes a period, so the stage outputs exact zeros instead of
    // a frozen held value.
    x.fill(0.0);
  }
}

// --- the chain and the processors ---

template <std::size_t N>
inline Histories<N> historiesOf(const Channels<N>& channel, SmoothingHistory ChannelState::*which) {
  // These are pointers into the channel states, not copies, so the stages update the caller's
  // histories directly.
  Histories<N> h;
  for (std::size_t i = 0; i < N; ++i) h[i] = &(channel[i]->*which);
  return h;
}

template <std::size_t N>
inline void runChain(Samples<N>& x, const Channels<N>& channel, StagePhases& phases,
                     const BlockCoefficients& c) {
  // Uses the noise word left by the previous frame; it advances only after the chain has run.
  for (std::size_t i = 0; i < N; ++i)
    x[i] = reference::replaceNearZero(x[i], channel[i]->noiseWord);
  const auto bright1 = reference::historiesOf(channel, &ChannelState::bright1);
  const auto bassis1 = reference::historiesOf(channel, &ChannelState::bassis1);
  const auto bright2 = reference::historiesOf(channel, &ChannelState::bright2);
  const auto bassis2 = reference::historiesOf(channel, &ChannelState::bassis2);
  reference::applyBright(x, phases.bright1Phase, bright1, c.brightStep, c.brightNorm,
                         c.brightPreScale, 0.5);
  reference::applyBassis(x, phases.bassis1Phase, bassis1, c.bassisStep, c.bassisNorm,
                         c.bassisPreScale);
  reference::applyDownRez(x, phases.downRezPhase, channel, c.downRezStep, c.downRezNorm);
  // The second Bright and Bassis have phases and histories of their own, and this Bright weighs
  // its input by 1.0 where the first used 0.5.
  reference::applyBright(x, phases.bright2Phase, bright2, c.brightStep, c.brightNorm,
                         c.brightPreScale, 1.0);
  reference::applyBassis(x, phases.bassis2Phase, bassis2, c.bassisStep, c.bassisNorm,
                         c.bassisPreScale);
  // A gain of 1 or more is not applied, so it cannot amplify.
  if (c.outputGain < 1.0)
    for (double& s : x) s *= c.outputGain;
}

struct PlainStereoState {
  ChannelState left;
  ChannelState right;
  StagePhases phases;
};

inline void processStereo(PlainStereoState& state, const BlockCoefficients& c,
                          const float* const* input, float* const* output, std::int32_t frames) {
  const Channels<2> channel{&state.left, &state.right};
  for (std::int32_t i = 0; i < frames; ++i) {
    // Both inputs are read before either output is written, so output may share the input buffers.
    Samples<2> x{input[0][i], input[1][i]};
    reference::runChain(x, channel, state.phases, c);
    // The left call must come first, since it advances the word that the right call reads.
    const double left = reference::addOutputDither(x[0], state.left.noiseWord);
    const double right =
        reference::addOutputDither(x[1], state.right.noiseWord, state.left.noiseWord);
    output[0][i] = static_cast<float>(left);
    output[1][i] = static_cast<float>(right);
  }
}

inline void processStereo(PlainStereoState& state, const BlockCoefficients& c,
                          const double* const* input, double* const* output, std::int32_t frames) {
  const Channels<2> channel{&state.left, &state.right};
  for (std::int32_t i = 0; i < frames; ++i) {
    Samples<2> x{reference::fromHost(input[0][i]), reference::fromHost(input[1][i])};
    reference::runChain(x, channel, state.phases, c);
    // No dither is added to double output, but the words advance exactly as in the float version,
    // because the next frame's near-zero replacement reads them.
    state.left.noiseWord = reference::advanceNoise(state.left.noiseWord);
    state.right.noiseWord =
        reference::advanceRightNoise(state.right.noiseWord, state.left.noiseWord);
    output[0][i] = x[0];
    output[1][i] = x[1];
  }
}

}  // namespace ostrel::reference
