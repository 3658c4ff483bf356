#pragma once
// The smallest VST 2 host the probes need: it loads the built plug-in, makes instances through
// VSTPluginMain and calls them through the effect record only, from any thread the probe likes.
// Unlike the host of tests/vst, which reads the record by its published offsets and logs every
// host call, this one takes the record's type from platform/vst2 and answers the plug-in's calls
// without allocating or locking, as the probes of real-time safety and concurrency need.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/loader/plugin_library.h"
#include "platform/vst2/aeffect.h"
#include "platform/vst2/opcodes.h"

namespace probe {

// The host side of the callback: version 2400, the rate and block size it last set, 0 else.
std::intptr_t hostCallback(vst2::AEffect* effect, std::int32_t opcode, std::int32_t index,
                           std::intptr_t value, void* ptr, float opt);

using PluginEntry = vst2::AEffect* (*)(vst2::audioMasterCallback);

class Vst2Library {
 public:
  explicit Vst2Library(const std::string& path);
  // Instances made in this program by `entry` (see baseline_shell.h), not by a loaded library.
  explicit Vst2Library(PluginEntry entry) : entry_(entry) {}
  Vst2Library(const Vst2Library&) = delete;
  Vst2Library& operator=(const Vst2Library&) = delete;

  bool loaded() const { return entry_ != nullptr; }
  const std::string& error() const { return error_; }
  vst2::AEffect* create() const;  // null when the entry refuses

 private:
  std::optional<loader::PluginLibrary> library_;  // none for instances made in this program
  PluginEntry entry_ = nullptr;
  std::string error_;
};

// The plug-in this program was built with.
const std::string& builtVst2Path();

// One instance, opened, closed through effClose when it goes.
class Vst2Instance {
 public:
  explicit Vst2Instance(const Vst2Library& library);
  ~Vst2Instance();
  Vst2Instance(const Vst2Instance&) = delete;
  Vst2Instance& operator=(const Vst2Instance&) = delete;

  vst2::AEffect* record() const { return effect_; }
  std::intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                         void* ptr = nullptr, float opt = 0.0f) const {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
  }
  void setParameter(std::int32_t index, float value) const {
    effect_->setParameter(effect_, index, value);
  }
  float getParameter(std::int32_t index) const { return effect_->getParameter(effect_, index); }
  void process(float** in, float** out, std::int32_t frames) const {
    effect_->processReplacing(effect_, in, out, frames);
  }
  void process(double** in, double** out, std::int32_t frames) const {
    effect_->processDoubleReplacing(effect_, in, out, frames);
  }
  // The usual start: rate, block size, resume.
  void start(float sampleRate, std::int32_t blockSize) const;

 private:
  vst2::AEffect* effect_ = nullptr;
};

}  // namespace probe
