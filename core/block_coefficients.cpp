#include "core/block_coefficients.h"

#include <cmath>
#include <limits>

#include "core/portable_pow.h"

namespace ostrel {
namespace {

constexpr double kReciprocal44100 = 2.2675736961451248e-05;  // the rate is multiplied by it
constexpr double kStepNumerator = 0.99999999;  // a period's worth of steps stays just below 1
constexpr double kMinRawStep = 1e-6;
constexpr double kBrightOffStep = 1.1;
constexpr double kFallbackSampleRate = 44100.0;
// A smoothing instance stores each point as the segment's step-weighted sum (about the segment's
// average) times 0.5 - 0.082 * step, a little less than half of it: the curve adds the middle
// point once more, so three equal points p read as 2p, a little less than the average.
constexpr double kPreScaleHalf = 0.5;
constexpr double kPreScalePerStep = 0.082;

// Hostile input, and the rule that keeps the record finite with every period in 1..999999:
// - a sample rate that is NaN, infinite, zero or negative is read as 44100 Hz, the rate a
//   host gets before it sets one; a positive rate below 11025 Hz goes through the steps;
// - a parameter that is NaN is read as 0, +inf as 1, -inf as 0; finite values outside 0..1
//   go through the steps unclamped, except that an Output below -1 is read as -1 so the
//   level stage never amplifies;
// - a period is at least 1 (a raw step above 1, as a high Bassis gives below 11025 Hz) and
//   at most 999999;
// - a raw DownRez or Bassis step that is not above 0 (a negative DownRez raised to a
//   fractional power gives NaN) leaves the step at 0: the stage is silent or off.
// From 11025 Hz up with parameters in 0..1 none of these rules changes a value.
double usableParameter(float value) {
  if (std::isnan(value)) return 0.0;
  if (std::isinf(value)) return value > 0.0f ? 1.0 : 0.0;
  return static_cast<double>(value);
}

std::int32_t periodFromRawStep(double rawStep) {
  if (!(rawStep > kMinRawStep)) return kMaxPeriod;
  const double frames = 1.0 / rawStep;
  if (frames < 1.0) return 1;
  if (frames >= static_cast<double>(kMaxPeriod)) return kMaxPeriod;
  return static_cast<std::int32_t>(frames);  // truncation toward zero
}

double stepFromRawStep(double rawStep, std::int32_t period) {
  return rawStep > 0.0 ? kStepNumerator / period : 0.0;
}

// The normaliser is both a stage's reset threshold and its divisor.
double normaliser(std::int32_t period, double step) {
  return 1.0 - (period / (period + 1.0)) * step;
}

}  // namespace

double usableSampleRate(double rate) {
  return (rate > 0.0 && rate <= std::numeric_limits<double>::max()) ? rate : kFallbackSampleRate;
}

BlockCoefficients computeBlockCoefficients(double sampleRate, float downRez, float bright,
                                           float bassis, float output) {
  BlockCoefficients c{};
  c.overallScale = usableSampleRate(sampleRate) * kReciprocal44100;

  const double a = usableParameter(downRez);
  // The period truncates 1 / raw, so a last-place difference between C libraries' pow
  // would move it at whole-number boundaries; portablePow gives every target the same bits.
  const double downRezRaw = portablePow(a, c.overallScale + 2.0);
  c.downRezPeriod = periodFromRawStep(downRezRaw);
  c.downRezStep = stepFromRawStep(downRezRaw, c.downRezPeriod);
  c.downRezNorm = normaliser(c.downRezPeriod, c.downRezStep);

  // b * b is exact in double, so it is the value a correctly rounded pow(b, 2) gives.
  const double b = usableParameter(bright);
  const double brightLength = (1.0 - b * b) * 4.0 * c.overallScale;
  if (brightLength > 1.0) {
    c.brightPeriod = brightLength < static_cast<double>(kMaxPeriod)
                         ? static_cast<std::int32_t>(brightLength)
                         : kMaxPeriod;
    c.brightStep = kStepNumerator / c.brightPeriod;
  } else {
    c.brightPeriod = kMaxPeriod;
    c.brightStep = kBrightOffStep;
  }
  c.brightNorm = normaliser(c.brightPeriod, c.brightStep);
  c.brightPreScale = kPreScaleHalf - c.brightStep * kPreScalePerStep;

  // (x * x) * (x * x) rounds the exact fourth power once: a correctly rounded pow(x, 4).
  const double d = usableParameter(bassis);
  const double square = d * d;
  const double bassisRaw = square * square * 0.25 / c.overallScale;
  c.bassisPeriod = periodFromRawStep(bassisRaw);
  c.bassisStep = stepFromRawStep(bassisRaw, c.bassisPeriod);
  c.bassisNorm = normaliser(c.bassisPeriod, c.bassisStep);
  c.bassisPreScale = kPreScaleHalf - c.bassisStep * kPreScalePerStep;

  const double gain = usableParameter(output);
  c.outputGain = gain < -1.0 ? -1.0 : gain;
  return c;
}

}  // namespace ostrel
