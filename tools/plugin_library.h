#pragma once
// A plug-in library opened with dlopen, as a host opens it, and closed when this goes away.

#include <filesystem>
#include <string_view>

namespace ostrel::tool {

class PluginLibrary {
 public:
  // `label` names the kind of plug-in in error messages ("VST 2 plug-in").
  PluginLibrary(const std::filesystem::path& path, std::string_view label);
  ~PluginLibrary();

  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // The address of an exported symbol; throws a ToolError if the library does not export it.
  void* symbol(const char* name) const;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::string_view label_;
  void* handle_;
};

}  // namespace ostrel::tool
