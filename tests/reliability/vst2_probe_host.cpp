#include "vst2_probe_host.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace probe {

std::intptr_t hostCallback(vst2::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t,
                           void*, float) {
  switch (opcode) {
    case vst2::audioMasterVersion:
      return 2400;
    case vst2::audioMasterGetSampleRate:
      return 44100;
    case vst2::audioMasterGetBlockSize:
      return 512;
    default:
      return 0;
  }
}

#ifdef _WIN32

Vst2Library::Vst2Library(const std::string& path) {
  handle_ = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
  if (handle_ == nullptr) {
    error_ = "LoadLibrary failed with error " + std::to_string(GetLastError());
    return;
  }
  entry_ = reinterpret_cast<decltype(entry_)>(
      GetProcAddress(static_cast<HMODULE>(handle_), "VSTPluginMain"));
  if (entry_ == nullptr) error_ = "no VSTPluginMain";
}

Vst2Library::~Vst2Library() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

// The build tree's path is a Unix one; wine shows the Unix root as drive Z:.
const std::string& builtVst2Path() {
  static const std::string path = [] {
    std::string p = OSTREL_PLUGIN_PATH;
    if (!p.empty() && p.front() == '/') p = "Z:" + p;
    for (char& c : p)
      if (c == '/') c = '\\';
    return p;
  }();
  return path;
}

#else

Vst2Library::Vst2Library(const std::string& path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    error_ = dlerror();
    return;
  }
  entry_ = reinterpret_cast<decltype(entry_)>(dlsym(handle_, "VSTPluginMain"));
  if (entry_ == nullptr) error_ = "no VSTPluginMain";
}

Vst2Library::~Vst2Library() {
  if (handle_ != nullptr) dlclose(handle_);
}

const std::string& builtVst2Path() {
  static const std::string path = OSTREL_PLUGIN_PATH;
  return path;
}

#endif

vst2::AEffect* Vst2Library::create() const {
  return entry_ != nullptr ? entry_(hostCallback) : nullptr;
}

Vst2Instance::Vst2Instance(const Vst2Library& library) : effect_(library.create()) {
  if (effect_ == nullptr) throw std::runtime_error("the plug-in made no instance");
  dispatch(vst2::effOpen);
}

Vst2Instance::~Vst2Instance() { dispatch(vst2::effClose); }

void Vst2Instance::start(float sampleRate, std::int32_t blockSize) const {
  dispatch(vst2::effSetSampleRate, 0, 0, nullptr, sampleRate);
  dispatch(vst2::effSetBlockSize, 0, blockSize);
  dispatch(vst2::effMainsChanged, 0, 1);
}

}  // namespace probe
