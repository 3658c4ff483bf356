#pragma once
// Loads the built plug-in the way a host does (dlopen, or LoadLibrary on Windows) and finds
// its entry points by name. Knows nothing of our own VST 2 headers.

#include <string>

namespace vsthost {

class PluginLibrary {
 public:
  explicit PluginLibrary(const std::string& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  // The exported symbol's address, or null.
  void* symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// The plug-in this test program was built with.
const std::string& builtPluginPath();

}  // namespace vsthost
