#pragma once
// The built VST 2 plug-in driven as a host drives it: loaded with dlopen, created through
// VSTPluginMain, set up through its dispatcher and processed through the record's pointers.

#include <cstdint>
#include <string>

#include "platform/vst2/aeffect.h"

namespace ostrel::bench {

class Vst2Plugin {
 public:
  // Loads nothing and reports !loaded() if the library or its entry point is missing.
  Vst2Plugin(const std::string& path, double sampleRate, std::int32_t maxBlockSize);
  ~Vst2Plugin();
  Vst2Plugin(const Vst2Plugin&) = delete;
  Vst2Plugin& operator=(const Vst2Plugin&) = delete;

  bool loaded() const { return effect_ != nullptr; }
  void setParameter(std::int32_t index, float value) {
    effect_->setParameter(effect_, index, value);
  }

  void processReplacing(float** inputs, float** outputs, std::int32_t frames) {
    effect_->processReplacing(effect_, inputs, outputs, frames);
  }
  void processDoubleReplacing(double** inputs, double** outputs, std::int32_t frames) {
    effect_->processDoubleReplacing(effect_, inputs, outputs, frames);
  }

 private:
  void* library_ = nullptr;
  vst2::AEffect* effect_ = nullptr;
};

}  // namespace ostrel::bench
