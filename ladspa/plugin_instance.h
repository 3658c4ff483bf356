#pragma once
// One LADSPA plug-in instance: the host's port locations and the stereo processor's state. The
// descriptor's functions in plugin_entry.cpp forward here.

#include <array>
#include <cstdint>

#include "core/coefficient_cache.h"
#include "core/parameters.h"
#include "core/stereo_processor.h"
#include "core/vector_path.h"
#include "ladspa/plugin_identity.h"

namespace ostrel::ladspa {

class PluginInstance {
 public:
  // Draws the two noise words from rand, left first, as the VST 2 effect object does, and
  // asks the processor once which vector path it runs (both give the same bits).
  explicit PluginInstance(double sampleRate, VectorPath vectorPath = fastestVectorPath());

  // Real-time safe, as run is. An index outside the ports is ignored.
  void connectPort(unsigned long port, float* location);
  // Back to the state the instance was created with, noise words included, so that a host
  // that activates an instance again renders exactly what a fresh one would.
  void activate();
  // The control ports are read once per call. LADSPA lets an output share its input's buffer
  // (the plug-in does not declare INPLACE_BROKEN): every frame reads its two inputs before it
  // writes either output, so that is safe.
  void run(unsigned long frames);

 private:
  ParameterValues readParameters() const;

  std::array<const float*, 2> inputs_{};
  std::array<float*, 2> outputs_{};
  std::array<const float*, kNumParameters> parameters_{};

  double sampleRate_;
  VectorPath vectorPath_;
  StereoState initialState_;
  StereoState state_;
  CoefficientCache coefficients_;
};

}  // namespace ostrel::ladspa
