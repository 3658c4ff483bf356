#pragma once
// A plug-in library opened as a host opens it (platform/loader), for the renderer: a library
// that cannot be opened, or lacks an export, is a ToolError naming the file and the reason.

#include <filesystem>
#include <string_view>

#include "platform/loader/plugin_library.h"

namespace ostrel::tool {

class PluginLibrary {
 public:
  // `label` names the kind of plug-in in error messages ("VST 2 plug-in").
  PluginLibrary(const std::filesystem::path& path, std::string_view label);

  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // The address of an exported symbol; throws a ToolError if the library does not export it.
  void* symbol(const char* name) const;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::string_view label_;
  loader::PluginLibrary library_;
};

}  // namespace ostrel::tool
