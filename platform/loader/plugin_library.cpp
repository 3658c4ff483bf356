/*
 * Wraps the system's dynamic loader in two builds of the same members, Win32 or dlfcn, chosen by
 * _WIN32. A failed open leaves the handle null, which the destructor and symbol() test before they
 * use it.
 */
#include "platform/loader/plugin_library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace loader {

#ifdef _WIN32

PluginLibrary::PluginLibrary(const std::string& path) {
  handle_ = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
  if (handle_ == nullptr)
    error_ = "LoadLibrary failed with error " + std::to_string(GetLastError());
}

PluginLibrary::~PluginLibrary() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* PluginLibrary::symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

#else

PluginLibrary::PluginLibrary(const std::string& path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    // dlerror clears its message once it has been read, so one call is kept for both the test and
    // the copy; std::string cannot take a null pointer.
    const char* why = dlerror();
    error_ = why != nullptr ? why : "unknown reason";
  }
}

PluginLibrary::~PluginLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* PluginLibrary::symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  dlerror();  // clears a message left by an earlier call
  return dlsym(handle_, name);
}

#endif

}  // namespace loader
