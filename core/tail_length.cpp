#include "core/tail_length.h"

#include <limits>

#include "core/downrez_stage.h"
#include "core/smoothing_stage.h"

namespace ostrel {
namespace {

// A smoothing instance stores a point every `period` frames (the step's numerator lies just
// below 1 and the reset threshold a whole step below that, so exactly `period` steps pass it);
// the point holding the last input is stored within one segment of it and read for three
// segments more.
constexpr std::uint32_t kSmoothingSegmentsRemembered = 4;
// DownRez captures every `period` frames and ramps from the capture before the last: the last
// input captured is read until the second capture after it.
constexpr std::uint32_t kDownRezCapturesRemembered = 2;

// One frame more per period keeps the bound whole should the phase's sum fall the other side
// of its threshold in the last place.
constexpr std::uint32_t framesOf(std::int32_t period, std::uint32_t periods) {
  return (static_cast<std::uint32_t>(period) + 1) * periods;
}

}  // namespace

std::uint32_t tailFrames(const BlockCoefficients& c) noexcept {
  // DownRez 0 or an Output of 0 silences the output whatever went before.
  if (!(c.downRezStep > 0.0) || c.outputGain == 0.0) return 0;
  std::uint32_t frames = framesOf(c.downRezPeriod, kDownRezCapturesRemembered);
  constexpr std::uint32_t kInstancesPerForm = 2;  // one before DownRez, one after
  if (smoothingActs<Smoothing::kFirstBright>(c))
    frames += kInstancesPerForm * framesOf(c.brightPeriod, kSmoothingSegmentsRemembered);
  if (smoothingActs<Smoothing::kBassis>(c))
    frames += kInstancesPerForm * framesOf(c.bassisPeriod, kSmoothingSegmentsRemembered);
  return frames;
}

std::uint32_t tailFrames(const ParameterValues& values, double sampleRate) noexcept {
  return tailFrames(computeBlockCoefficients(sampleRate, values));
}

double tailSeconds(const ParameterValues& values, double sampleRate) noexcept {
  const std::uint32_t frames = tailFrames(values, sampleRate);
  if (frames == 0) return 0.0;
  const double seconds = frames / usableSampleRate(sampleRate);
  return seconds <= std::numeric_limits<double>::max() ? seconds
                                                       : std::numeric_limits<double>::max();
}

}  // namespace ostrel
