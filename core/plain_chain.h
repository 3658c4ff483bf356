#pragma once
// The effect in its plain form: every stage as first written, one frame at a time, in the order
// and grouping of its operations, with frexp and pow in the dither. Read this first: it is the
// whole algorithm in one place. The processors that ship (core/stereo_processor.cpp,
// core/channel_processor.cpp) compute the same bits another way, and the core's tests prove it
// against this file, bit for bit.
//
// Nothing here is meant to be fast, and no processor calls it. It shares nothing with the fast
// paths but the state records and the block coefficients, so that a fault in a shared piece
// cannot hide in both: keep it that way. Calls are qualified because argument-dependent lookup
// also finds the core's functions of the same names.
//
// Header only; it needs nothing but the standard library and those two records.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/block_coefficients.h"
#include "core/channel_state.h"

namespace ostrel::plain {

template <std::size_t N>
using Samples = std::array<double, N>;  // one frame of N channels
template <std::size_t N>
using Channels = std::array<ChannelState*, N>;
template <std::size_t N>
using Histories = std::array<SmoothingHistory*, N>;

// --- Noise word: seeding is seedNoiseWord in core/noise.h; here the advance and its uses ---

// Marsaglia's xorshift with the shift triple 13, 17, 5.
inline std::uint32_t advanceNoise(std::uint32_t x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// Closer than 2^30 around the 32-bit circle, in either direction.
inline bool noiseWordsClose(std::uint32_t left, std::uint32_t right) {
  return static_cast<std::uint32_t>(left - right) < 0x40000000u ||
         static_cast<std::uint32_t>(right - left) < 0x40000000u;
}

// The right word advances once more when it lands close to the left word, which has already
// had its advance for this frame.
inline std::uint32_t advanceRightNoise(std::uint32_t right, std::uint32_t left) {
  right = plain::advanceNoise(right);
  return plain::noiseWordsClose(left, right) ? plain::advanceNoise(right) : right;
}

// --- Near-zero guard, at the chain's head ---

// A sample within 1.18e-23 of zero becomes the word times 1.18e-17. NaN and infinite samples
// are replaced like near-zero ones.
inline double replaceNearZero(double sample, std::uint32_t word) {
  const double magnitude = std::fabs(sample);
  if (magnitude >= 1.18e-23 && magnitude <= std::numeric_limits<double>::max()) return sample;
  return static_cast<double>(word) * 1.18e-17;
}

// --- The host's sample, before the guard ---

// Finite double input beyond the float range is read at the float range's limit.
inline double fromHost(double sample) {
  const double limit = std::numeric_limits<float>::max();
  if (std::isfinite(sample) && sample > limit) return limit;
  if (std::isfinite(sample) && sample < -limit) return -limit;
  return sample;
}

// --- Output dither, at the chain's tail on the single-precision paths ---

// The binary exponent of the sample rounded to single precision, as frexp gives it.
inline int ditherExponent(double sample) {
  int exponent = 0;
  std::frexp(static_cast<double>(static_cast<float>(sample)), &exponent);
  return exponent;
}

// 2^(e + 62) times the word centred on 2^31 - 1, times 3.553e-44.
inline double ditherTerm(int exponent, std::uint32_t word) {
  return std::pow(2.0, exponent + 62) * ((static_cast<double>(word) - 2147483647.0) * 3.553e-44);
}

// The left (or only) channel: the exponent, then the word's advance, then the sum.
inline double addOutputDither(double sample, std::uint32_t& word) {
  const int exponent = plain::ditherExponent(sample);
  word = plain::advanceNoise(word);
  return sample + plain::ditherTerm(exponent, word);
}

// The right channel: its word also obeys the closeness rule before the term is formed.
inline double addOutputDither(double sample, std::uint32_t& word, std::uint32_t leftWord) {
  const int exponent = plain::ditherExponent(sample);
  word = plain::advanceRightNoise(word, leftWord);
  return sample + plain::ditherTerm(exponent, word);
}

// The single-channel processor's sum, formed in a long double of 64 significant bits (exact
// only under a 64-bit x87 precision setting, see ExtendedPrecisionScope). Where long double has
// no such significand, the processor's integer emulation is the plain form; it is checked
// against this one where both exist.
inline double extendedDitherSum(double y, int exponent, std::uint32_t word) {
  const double n = static_cast<double>(word) - 2147483647.0;
  const long double p = static_cast<long double>(n) * 3.553e-44L;
  const double s = std::pow(2.0, exponent + 62);
  const long double q = p * static_cast<long double>(s);
  const long double r = static_cast<long double>(y) + q;
  return static_cast<double>(r);
}

// --- Smoothing stage, Bright and Bassis: segment averaging over three stored points ---

struct CurvePieces {
  double bend;   // f + g
  double start;  // h
};

// The phase advances by the step; each channel accumulates its weighted input. When the phase
// passes the normaliser, every channel stores a point (the pre-scaled sum), its three points
// move along, and the phase returns to 0. Then, at t = phase, the quadratic Bezier curve
// through oldest, middle and newest, plus middle once more, in three pieces.
template <std::size_t N>
inline std::array<CurvePieces, N> advanceSegment(const Samples<N>& x, double& phase,
                                                 const Histories<N>& history, double step,
                                                 double norm, double preScale, double weight) {
  phase = step + phase;
  for (std::size_t i = 0; i < N; ++i) {
    SmoothingHistory& h = *history[i];
    h.accumulator = (x[i] * weight) * step + h.accumulator;
  }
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
    const double f = ((h.middle + h.middle) * u) * t;
    const double g = (t * h.newest) * t;
    pieces[i] = {f + g, (u * h.oldest) * u + h.middle};
  }
  return pieces;
}

// Low-pass: the sample becomes the curve divided by the normaliser. Off unless brightStep < 1.
template <std::size_t N>
inline void applyBright(Samples<N>& x, double& phase, const Histories<N>& history,
                        double brightStep, double brightNorm, double brightPreScale,
                        double weight) {
  if (!(brightStep < 1.0)) return;
  const auto pieces =
      plain::advanceSegment(x, phase, history, brightStep, brightNorm, brightPreScale, weight);
  for (std::size_t i = 0; i < N; ++i) x[i] = (pieces[i].bend + pieces[i].start) / brightNorm;
}

// Subtractive: half the curve is taken from the sample. Off unless bassisStep > 0.
template <std::size_t N>
inline void applyBassis(Samples<N>& x, double& phase, const Histories<N>& history,
                        double bassisStep, double bassisNorm, double bassisPreScale) {
  if (!(bassisStep > 0.0)) return;
  const auto pieces =
      plain::advanceSegment(x, phase, history, bassisStep, bassisNorm, bassisPreScale, 1.0);
  for (std::size_t i = 0; i < N; ++i)
    x[i] = ((x[i] - pieces[i].start * 0.5) - pieces[i].bend * 0.5) / bassisNorm;
}

// --- DownRez stage: sample and ramp ---

// Captures every period-th frame (the phase passes seven nines) and ramps from the value
// captured one capture earlier towards the last one. Off unless downRezStep < 1; silent at 0.
template <std::size_t N>
inline void applyDownRez(Samples<N>& x, double& downRezPhase, const Channels<N>& channel,
                         double downRezStep, double downRezNorm) {
  if (!(downRezStep < 1.0)) return;
  downRezPhase = downRezPhase + downRezStep;
  if (downRezPhase > 0.9999999) {
    for (std::size_t i = 0; i < N; ++i) {
      channel[i]->heldPrevious = channel[i]->heldCurrent;
      channel[i]->heldCurrent = x[i];
    }
    downRezPhase = 0.0;
  }
  if (downRezStep > 0.0) {
    const double k = downRezNorm * downRezPhase;
    for (std::size_t i = 0; i < N; ++i) {
      const ChannelState& c = *channel[i];
      x[i] = ((c.heldCurrent - c.heldPrevious) * k + c.heldPrevious) / downRezNorm;
    }
  } else {
    x.fill(0.0);
  }
}

// --- The chain and the processors ---

template <std::size_t N>
inline Histories<N> historiesOf(const Channels<N>& channel, SmoothingHistory ChannelState::*which) {
  Histories<N> h;
  for (std::size_t i = 0; i < N; ++i) h[i] = &(channel[i]->*which);
  return h;
}

// One frame of N channels: the near-zero guard, Bright, Bassis, DownRez, Bright, Bassis and the
// output level. The noise words are only read here; each processor advances them.
template <std::size_t N>
inline void runChain(Samples<N>& x, const Channels<N>& channel, StagePhases& phases,
                     const BlockCoefficients& c) {
  for (std::size_t i = 0; i < N; ++i) x[i] = plain::replaceNearZero(x[i], channel[i]->noiseWord);
  const auto bright1 = plain::historiesOf(channel, &ChannelState::bright1);
  const auto bassis1 = plain::historiesOf(channel, &ChannelState::bassis1);
  const auto bright2 = plain::historiesOf(channel, &ChannelState::bright2);
  const auto bassis2 = plain::historiesOf(channel, &ChannelState::bassis2);
  plain::applyBright(x, phases.bright1Phase, bright1, c.brightStep, c.brightNorm,
                     c.brightPreScale, 0.5);
  plain::applyBassis(x, phases.bassis1Phase, bassis1, c.bassisStep, c.bassisNorm,
                     c.bassisPreScale);
  plain::applyDownRez(x, phases.downRezPhase, channel, c.downRezStep, c.downRezNorm);
  plain::applyBright(x, phases.bright2Phase, bright2, c.brightStep, c.brightNorm,
                     c.brightPreScale, 1.0);
  plain::applyBassis(x, phases.bassis2Phase, bassis2, c.bassisStep, c.bassisNorm,
                     c.bassisPreScale);
  if (c.outputGain < 1.0)
    for (double& s : x) s *= c.outputGain;
}

struct StereoState {
  ChannelState left;
  ChannelState right;
  StagePhases phases;
};

// The stereo processor's single-precision path: the chain, then the dither on the left and on
// the right channel, each rounded to a float.
inline void processStereo(StereoState& state, const BlockCoefficients& c,
                          const float* const* input, float* const* output, std::int32_t frames) {
  const Channels<2> channel{&state.left, &state.right};
  for (std::int32_t i = 0; i < frames; ++i) {
    Samples<2> x{input[0][i], input[1][i]};
    plain::runChain(x, channel, state.phases, c);
    const double left = plain::addOutputDither(x[0], state.left.noiseWord);
    const double right =
        plain::addOutputDither(x[1], state.right.noiseWord, state.left.noiseWord);
    output[0][i] = static_cast<float>(left);
    output[1][i] = static_cast<float>(right);
  }
}

// The double-precision path: the chain, then the words' advance by the same rule; nothing is
// added.
inline void processStereo(StereoState& state, const BlockCoefficients& c,
                          const double* const* input, double* const* output, std::int32_t frames) {
  const Channels<2> channel{&state.left, &state.right};
  for (std::int32_t i = 0; i < frames; ++i) {
    Samples<2> x{plain::fromHost(input[0][i]), plain::fromHost(input[1][i])};
    plain::runChain(x, channel, state.phases, c);
    state.left.noiseWord = plain::advanceNoise(state.left.noiseWord);
    state.right.noiseWord = plain::advanceRightNoise(state.right.noiseWord, state.left.noiseWord);
    output[0][i] = x[0];
    output[1][i] = x[1];
  }
}

// The single-channel processor: the chain on one channel, the word's advance, and the dither
// sum in extended precision (`extendedSum`: plain::extendedDitherSum where long double has a
// 64-bit significand and the caller holds an ExtendedPrecisionScope, else the emulation),
// rounded to double and then to a float.
template <class ExtendedSum>
inline void processChannel(ChannelState& state, StagePhases& phases, const BlockCoefficients& c,
                           const float* source, float* destination, std::uint32_t frames,
                           std::uint32_t stride, ExtendedSum&& extendedSum) {
  const Channels<1> channel{&state};
  for (std::uint32_t k = 0; k < frames; ++k) {
    Samples<1> x{source[std::size_t{k} * stride]};
    plain::runChain(x, channel, phases, c);
    const int exponent = plain::ditherExponent(x[0]);
    state.noiseWord = plain::advanceNoise(state.noiseWord);
    destination[std::size_t{k} * stride] =
        static_cast<float>(extendedSum(x[0], exponent, state.noiseWord));
  }
}

}  // namespace ostrel::plain
