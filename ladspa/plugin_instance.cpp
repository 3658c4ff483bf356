#include "ladspa/plugin_instance.h"

#include <algorithm>

#include "core/sse_environment.h"

namespace ostrel::ladspa {
namespace {

// The core counts frames in 32-bit signed integers; LADSPA in unsigned longs.
constexpr unsigned long kMaxFramesPerCoreCall = 1ul << 30;

}  // namespace

PluginInstance::PluginInstance(double sampleRate, VectorPath vectorPath)
    : sampleRate_(sampleRate),
      vectorPath_(vectorPath),
      initialState_(makeStereoState()),  // zeroed, noise words drawn from rand: left, then right
      state_(initialState_) {}

void PluginInstance::connectPort(unsigned long port, float* location) {
  if (port == kInLeft || port == kInRight) {
    inputs_[port - kInLeft] = location;
  } else if (port == kOutLeft || port == kOutRight) {
    outputs_[port - kOutLeft] = location;
  } else if (port >= kFirstParameterPort && port < kNumPorts) {
    parameters_[port - kFirstParameterPort] = location;
  }
}

void PluginInstance::activate() { state_ = initialState_; }

// LADSPA requires every port connected before run; a control port the host left out anyway
// reads as its default.
ParameterValues PluginInstance::readParameters() const {
  const auto read = [this](ParameterIndex index) {
    const float* port = parameters_[index];
    return port != nullptr ? *port : kParameters[index].defaultValue();
  };
  return {read(kParamA), read(kParamB), read(kParamC), read(kParamD)};
}

// Audio ports the host has not connected mean the call cannot be served: it is skipped
// without touching the state.
void PluginInstance::run(unsigned long frames) {
  if (frames == 0 || inputs_[0] == nullptr || inputs_[1] == nullptr || outputs_[0] == nullptr ||
      outputs_[1] == nullptr)
    return;
  const DefaultSseEnvironment environment;
  const BlockCoefficients& c = coefficients_.get(sampleRate_, readParameters());
  for (unsigned long done = 0; done < frames;) {
    const unsigned long n = std::min(frames - done, kMaxFramesPerCoreCall);
    const float* in[] = {inputs_[0] + done, inputs_[1] + done};
    float* out[] = {outputs_[0] + done, outputs_[1] + done};
    processStereo(state_, c, in, out, static_cast<std::int32_t>(n), vectorPath_);
    done += n;
  }
}

}  // namespace ostrel::ladspa
