#pragma once
// A VST 2 plug-in driven as a host drives it: created through VSTPluginMain of the built
// library (loaded with dlopen), or made in this process from the shell with a vector path named
// (the library always takes the fastest), then set up through its dispatcher and processed
// through the record's pointers.

#include <cstdint>
#include <optional>
#include <string>

#include "core/vector_path.h"
#include "platform/loader/plugin_library.h"
#include "platform/vst2/aeffect.h"

namespace ostrel::bench {

class Vst2Plugin {
 public:
  // Loads nothing and reports !loaded() if the library or its entry point is missing.
  Vst2Plugin(const std::string& path, double sampleRate, std::int32_t maxBlockSize);
  // The shell linked into this program, on the given path.
  Vst2Plugin(VectorPath path, double sampleRate, std::int32_t maxBlockSize);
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
  void setUp(vst2::AEffect* effect, double sampleRate, std::int32_t maxBlockSize);

  std::optional<loader::PluginLibrary> library_;  // none for an instance made in process
  vst2::AEffect* effect_ = nullptr;
};

}  // namespace ostrel::bench
