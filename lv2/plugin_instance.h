#pragma once
// One LV2 plug-in instance: the host's port locations, the stereo processor's state and the
// bypass ramp. The descriptor's functions in plugin_entry.cpp forward here.

#include <array>
#include <cstdint>

#include "core/coefficient_cache.h"
#include "core/parameters.h"
#include "core/stereo_processor.h"
#include "core/vector_path.h"
#include "common/bypass_fade.h"
#include "lv2/plugin_identity.h"

namespace ostrel::lv2 {

class PluginInstance {
 public:
  // Draws the two noise words from rand, left first, as the VST 2 effect object does, and
  // asks the processor once which vector path it runs (both give the same bits).
  explicit PluginInstance(double sampleRate, VectorPath vectorPath = fastestVectorPath());

  // Real-time safe, as run is. An index outside the ports is ignored.
  void connectPort(std::uint32_t port, void* location);
  // Back to the state the instance was created with, noise words included, so that a host
  // that re-activates an instance renders exactly what a fresh one with those words would.
  void activate();
  // The ports are read once per call. LV2 lets any input share a location with any output;
  // every frame reads its two inputs before it writes either output, so that is safe.
  void run(std::uint32_t frames);

 private:
  ParameterValues readParameters() const;
  bool readEnabled() const;
  void runFading(const BlockCoefficients& c, bool enabled, std::uint32_t frames);

  std::array<const float*, 2> inputs_{};
  std::array<float*, 2> outputs_{};
  std::array<const float*, kNumParameters> parameters_{};
  const float* enabled_ = nullptr;

  double sampleRate_;
  double fadeStep_;
  VectorPath vectorPath_;
  StereoState initialState_;
  StereoState state_;
  CoefficientCache coefficients_;
  BypassFade fade_;
  bool fadeSettled_ = false;  // false until the first run after activation has read the switch
};

}  // namespace ostrel::lv2
