#pragma once
// A plug-in's shared library opened as a host opens it (dlopen with RTLD_NOW | RTLD_LOCAL, or
// LoadLibrary on Windows) and closed when this goes away, with its exports found by name. The
// tests, the benchmarks and the renderer load the built plug-ins through it.

#include <string>

namespace loader {

class PluginLibrary {
 public:
  // Opens the library; if it cannot, loaded() is false and error() says why.
  explicit PluginLibrary(const std::string& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }

  // The system's handle of the library, or null: for formats whose entry asks for it.
  void* nativeHandle() const { return handle_; }

  // The exported symbol's address, or null (also when nothing is loaded).
  void* symbol(const char* name) const;

  // The same as a pointer to a function of type F.
  template <class F>
  F function(const char* name) const {
    return reinterpret_cast<F>(symbol(name));
  }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace loader
