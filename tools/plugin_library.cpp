/*
 * Opens a library through the platform loader and turns its failures into ToolErrors, so a
 * constructed object holds a loaded library.
 */
#include "tools/plugin_library.h"

#include <string>

#include "tools/tool_error.h"

namespace ostrel::tool {

// label_ stays a view, so the label's text must outlive this object.
PluginLibrary::PluginLibrary(const std::filesystem::path& path, std::string_view label)
    : path_(path), label_(label), library_(path.string()) {
  if (!library_.loaded())
    throw ToolError("cannot load the " + std::string(label) + " '" + path.string() +
                    "': " + library_.error());
}

void* PluginLibrary::symbol(const char* name) const {
  void* address = library_.symbol(name);
  if (address == nullptr)
    throw ToolError("cannot load the " + std::string(label_) + " '" + path_.string() +
                    "': it exports no " + name);
  return address;
}

}  // namespace ostrel::tool
