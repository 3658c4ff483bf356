#include "lv2/plugin_instance.h"

#include <algorithm>

#include "core/sse_environment.h"

namespace ostrel::lv2 {
namespace {

// Frames of the effect's signal kept aside while the bypass ramp runs: 2 KiB on the stack.
constexpr std::uint32_t kFadeChunkFrames = 256;
// The core counts frames in 32-bit signed integers; LV2 in unsigned ones.
constexpr std::uint32_t kMaxFramesPerCoreCall = 1u << 30;

}  // namespace

PluginInstance::PluginInstance(double sampleRate, VectorPath vectorPath)
    : sampleRate_(sampleRate),
      fadeStep_(BypassFade::stepFor(sampleRate)),
      vectorPath_(vectorPath),
      initialState_(makeStereoState()),  // zeroed, noise words drawn from rand: left, then right
      state_(initialState_) {}

void PluginInstance::connectPort(std::uint32_t port, void* location) {
  switch (port) {
    case kInLeft:
    case kInRight:
      inputs_[port - kInLeft] = static_cast<const float*>(location);
      return;
    case kOutLeft:
    case kOutRight:
      outputs_[port - kOutLeft] = static_cast<float*>(location);
      return;
    case kEnabled:
      enabled_ = static_cast<const float*>(location);
      return;
    default:
      if (port >= kFirstParameterPort && port < kEnabled)
        parameters_[port - kFirstParameterPort] = static_cast<const float*>(location);
  }
}

void PluginInstance::activate() {
  state_ = initialState_;
  fadeSettled_ = false;
}

// A control port the host has not connected reads as its default.
ParameterValues PluginInstance::readParameters() const {
  const auto read = [this](ParameterIndex index) {
    const float* port = parameters_[index];
    return port != nullptr ? *port : kParameters[index].defaultValue();
  };
  return {read(kParamA), read(kParamB), read(kParamC), read(kParamD)};
}

// Above 0 processes; 0, less (reserved by LV2, read as bypass) and NaN bypass.
bool PluginInstance::readEnabled() const { return enabled_ == nullptr || *enabled_ > 0.0f; }

// Audio ports the host has not connected mean the call cannot be served: it is skipped
// without touching the state.
void PluginInstance::run(std::uint32_t frames) {
  if (frames == 0 || inputs_[0] == nullptr || inputs_[1] == nullptr || outputs_[0] == nullptr ||
      outputs_[1] == nullptr)
    return;
  const DefaultSseEnvironment environment;
  const BlockCoefficients& c = coefficients_.get(sampleRate_, readParameters());
  const bool enabled = readEnabled();
  if (!fadeSettled_) {
    fade_.settle(enabled);
    fadeSettled_ = true;
  }
  if (!enabled || !fade_.settledAt(true)) {
    runFading(c, enabled, frames);
    return;
  }
  for (std::uint32_t done = 0; done < frames;) {
    const std::uint32_t n = std::min(frames - done, kMaxFramesPerCoreCall);
    const float* in[] = {inputs_[0] + done, inputs_[1] + done};
    float* out[] = {outputs_[0] + done, outputs_[1] + done};
    processStereo(state_, c, in, out, static_cast<std::int32_t>(n), vectorPath_);
    done += n;
  }
}

// The effect keeps running while bypassed, so its histories follow the input and the ramp
// back finds them current rather than holding what played before the bypass.
void PluginInstance::runFading(const BlockCoefficients& c, bool enabled, std::uint32_t frames) {
  float effectLeft[kFadeChunkFrames];
  float effectRight[kFadeChunkFrames];
  for (std::uint32_t done = 0; done < frames;) {
    const std::uint32_t n = std::min(frames - done, kFadeChunkFrames);
    const float* inLeft = inputs_[0] + done;
    const float* inRight = inputs_[1] + done;
    float* outLeft = outputs_[0] + done;
    float* outRight = outputs_[1] + done;
    const float* in[] = {inLeft, inRight};
    float* effect[] = {effectLeft, effectRight};
    processStereo(state_, c, in, effect, static_cast<std::int32_t>(n), vectorPath_);
    for (std::uint32_t i = 0; i < n; ++i) {
      const float dryLeft = BypassFade::usableInput(inLeft[i]);
      const float dryRight = BypassFade::usableInput(inRight[i]);
      const double mix = fade_.advance(enabled, fadeStep_);
      outLeft[i] = BypassFade::blend(effectLeft[i], dryLeft, mix);
      outRight[i] = BypassFade::blend(effectRight[i], dryRight, mix);
    }
    done += n;
  }
}

}  // namespace ostrel::lv2
