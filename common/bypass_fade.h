#pragma once
// The host's bypass switch, without clicks: the output moves between the effect's signal and
// the untouched input along a straight ramp of about 10 ms. At either end the output is
// exactly one of the two, so an enabled instance gives the effect's samples bit for bit and a
// bypassed one gives back its input.

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel {

inline constexpr double kFadeSeconds = 0.01;

class BypassFade {
 public:
  // The mix moves by this much per frame. A rate that is NaN, infinite, zero or negative is
  // read as 44100 Hz, as the core reads it.
  static double stepFor(double sampleRate) {
    const bool usable = sampleRate > 0.0 && sampleRate <= std::numeric_limits<double>::max();
    return std::min(1.0, 1.0 / (kFadeSeconds * (usable ? sampleRate : 44100.0)));
  }

  // Jumps to an end without a ramp: for the first call after activation.
  void settle(bool enabled) { mix_ = enabled ? 1.0 : 0.0; }
  bool settledAt(bool enabled) const { return mix_ == (enabled ? 1.0 : 0.0); }

  // The mix for the next frame: one step nearer the end the switch asks for. A switch that
  // turns back half-way ramps back from where the mix stands.
  double advance(bool enabled, double step) {
    mix_ = enabled ? std::min(1.0, mix_ + step) : std::max(0.0, mix_ - step);
    return mix_;
  }

  // 1 gives the effect's sample, 0 the input's; the blend is formed in double and rounded once
  // to the host's sample type.
  template <typename Sample>
  static Sample blend(Sample effect, Sample input, double mix) {
    if (mix >= 1.0) return effect;
    if (mix <= 0.0) return input;
    return static_cast<Sample>(static_cast<double>(effect) * mix +
                               static_cast<double>(input) * (1.0 - mix));
  }

  // What the bypassed path passes on: the core reads NaN and infinite input as silence, and
  // so does the bypass, so neither end of the ramp hands a host back a poisoned sample.
  template <typename Sample>
  static Sample usableInput(Sample sample) {
    return std::isfinite(sample) ? sample : Sample{0};
  }

 private:
  double mix_ = 1.0;  // 1: the effect alone; 0: the input alone
};

}  // namespace ostrel
