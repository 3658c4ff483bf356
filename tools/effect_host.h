#pragma once
// One plug-in instance as the renderer drives it, whichever format it was loaded through.
// Opening an instance makes the host calls a DAW makes before playback; destroying it makes
// the ones a DAW makes when it stops and removes the plug-in.

#include <cstdint>

#include "core/parameters.h"

namespace ostrel::tool {

enum class Precision { kSingle, kDouble };

struct HostSettings {
  int channels;
  double sampleRate;
  std::int32_t maxBlockFrames;
  Precision precision;
};

class EffectHost {
 public:
  virtual ~EffectHost() = default;

  // Takes effect from the next processing call on.
  virtual void setParameter(ParameterIndex index, float value) = 0;

  // One processing call: `input` and `output` hold one array of `frames` samples per channel.
  // Only the precision the instance was opened with may be used.
  virtual void process(const float* const* input, float* const* output, std::int32_t frames) = 0;
  virtual void process(const double* const* input, double* const* output, std::int32_t frames) = 0;
};

}  // namespace ostrel::tool
