#pragma once
// A VST 3 bundle opened as a host opens it: the module for this system's architecture found in
// the bundle, its load call made, its factory asked for; the unload call made and the library
// closed when this goes away. Knows nothing of any particular plug-in.

#include <memory>
#include <string>

#include "platform/loader/plugin_library.h"
#include "platform/vst3/plugin_factory.h"

namespace vst3host {

class Vst3Module {
 public:
  // `bundle` is the .vst3 folder. If anything fails, factory() is null and error() says why.
  explicit Vst3Module(const std::string& bundle);
  ~Vst3Module();
  Vst3Module(const Vst3Module&) = delete;
  Vst3Module& operator=(const Vst3Module&) = delete;

  vst3::IPluginFactory* factory() const { return factory_; }
  const std::string& error() const { return error_; }
  const std::string& modulePath() const { return modulePath_; }

  // Where in a bundle this system's hosts look for the module.
  static std::string modulePathIn(const std::string& bundle);

 private:
  std::string modulePath_;
  std::unique_ptr<loader::PluginLibrary> library_;
  vst3::IPluginFactory* factory_ = nullptr;
  bool entered_ = false;
  std::string error_;
};

}  // namespace vst3host
