/*
 * Wraps the system's loader, with one implementation for Windows and one for dlopen systems. The
 * constructor does not throw on failure: it leaves the handle null and keeps the loader's message,
 * after which symbol() answers null and the destructor does nothing.
 */
#include "plugin_library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vsthost {

#ifdef _WIN32

PluginLibrary::PluginLibrary(const std::string& path) {
  // The error code must be read at once, before another system call can replace it.
  handle_ = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
  if (handle_ == nullptr)
    error_ = "LoadLibrary failed with error " + std::to_string(GetLastError());
}

PluginLibrary::~PluginLibrary() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* PluginLibrary::symbol(const char* name) const {
  return handle_ != nullptr
             ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name))
             : nullptr;
}

// The path is the build tree's, a Unix path when the tests run under wine, which shows the
// Unix root as drive Z:.
const std::string& builtPluginPath() {
  static const std::string path = [] {
    std::string p = OSTREL_PLUGIN_PATH;
    // For example, /build/x.dll becomes Z:\build\x.dll.
    if (!p.empty() && p.front() == '/') p = "Z:" + p;
    for (char& c : p)
      if (c == '/') c = '\\';
    return p;
  }();
  return path;
}

#else

PluginLibrary::PluginLibrary(const std::string& path) {
  // RTLD_NOW makes unresolved symbols fail here and not at a later call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) error_ = dlerror();
}

PluginLibrary::~PluginLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* PluginLibrary::symbol(const char* name) const {
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

const std::string& builtPluginPath() {
  static const std::string path = OSTREL_PLUGIN_PATH;
  return path;
}

#endif

}  // namespace vsthost
