#pragma once
// The segment-averaging smoothing stage in its two forms: Bright (low-pass) and Bassis
// (subtracts a smoothed copy). Written for N channels that share one phase, so the stereo
// processor (N = 2) and the single-channel kernel (N = 1) run the same code.

#include <array>
#include <cstddef>

#include "core/channel_state.h"

namespace ostrel {

template <std::size_t N>
using Samples = std::array<double, N>;

template <std::size_t N>
using Histories = std::array<SmoothingHistory*, N>;

namespace detail {

// Accumulates this frame, stores a point when the phase passes the normaliser, and returns
// for each channel the curve through the last three points plus the middle point once more.
// The curve's pieces are returned apart because the two forms combine them differently.
struct CurvePieces {
  double bend;   // f + g: the terms that vanish at t = 0
  double start;  // h: (u * oldest) * u + middle
};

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
      h.newest = preScale * h.accumulator;  // the sum including this frame's input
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

}  // namespace detail

// Low-pass: the sample becomes the curve divided by brightNorm. Off unless brightStep < 1.
template <std::size_t N>
inline void applyBright(Samples<N>& x, double& phase, const Histories<N>& history,
                        double brightStep, double brightNorm, double brightPreScale,
                        double weight) {
  if (!(brightStep < 1.0)) return;
  const auto pieces = detail::advanceSegment(x, phase, history, brightStep, brightNorm,
                                             brightPreScale, weight);
  for (std::size_t i = 0; i < N; ++i) x[i] = (pieces[i].bend + pieces[i].start) / brightNorm;
}

// Subtractive: half the curve is taken from the sample. Off unless bassisStep > 0.
template <std::size_t N>
inline void applyBassis(Samples<N>& x, double& phase, const Histories<N>& history,
                        double bassisStep, double bassisNorm, double bassisPreScale) {
  if (!(bassisStep > 0.0)) return;
  const auto pieces = detail::advanceSegment(x, phase, history, bassisStep, bassisNorm,
                                             bassisPreScale, 1.0);
  for (std::size_t i = 0; i < N; ++i)
    x[i] = ((x[i] - pieces[i].start * 0.5) - pieces[i].bend * 0.5) / bassisNorm;
}

}  // namespace ostrel
