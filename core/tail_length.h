#pragma once
// How long the output goes on after the input stops: a bound for hosts that stop processing, or
// flag the output silent, once the input has been silent that long.
//
// Every stage of the chain forgets its input after a whole number of its periods: a smoothing
// instance stores a point at the end of each segment and reads only its last three, so a
// segment's input is gone four segment ends later; DownRez ramps between its last two captures,
// so a sample is gone two captures later. The chain's memory, and so its tail, is the sum over
// the instances that act. After it the output is the noise floor alone: the near-zero guard's
// values through the chain and the dither on them, hundreds of decibels down.

#include <cstdint>

#include "core/block_coefficients.h"
#include "core/parameters.h"

namespace ostrel {

// The tail in frames for these coefficients: at most 18 × 999999 + 18 for any record
// computeBlockCoefficients gives. Cheap: no power function.
std::uint32_t tailFrames(const BlockCoefficients& c) noexcept;

// The same for the values and the rate, read as the processing reads them (a rate that is NaN,
// infinite, zero or negative counts as 44100 Hz). Computes the block coefficients (one power
// function), so a caller on the audio thread keeps the result rather than asking per frame.
std::uint32_t tailFrames(const ParameterValues& values, double sampleRate) noexcept;

// The tail in seconds: tailFrames at the rate the processing reads. Finite for every input;
// where the quotient would overflow (a rate below about 1e-301 Hz) the largest double.
double tailSeconds(const ParameterValues& values, double sampleRate) noexcept;

}  // namespace ostrel
