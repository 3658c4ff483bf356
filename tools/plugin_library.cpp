#include "tools/plugin_library.h"

#include <dlfcn.h>

#include <string>

#include "tools/tool_error.h"

namespace ostrel::tool {

PluginLibrary::PluginLibrary(const std::filesystem::path& path, std::string_view label)
    : path_(path), label_(label), handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) {
    const char* why = ::dlerror();
    throw ToolError("cannot load the " + std::string(label) + " '" + path.string() +
                    "': " + (why != nullptr ? why : "unknown reason"));
  }
}

PluginLibrary::~PluginLibrary() { ::dlclose(handle_); }

void* PluginLibrary::symbol(const char* name) const {
  ::dlerror();
  void* address = ::dlsym(handle_, name);
  if (address == nullptr)
    throw ToolError("cannot load the " + std::string(label_) + " '" + path_.string() +
                    "': it exports no " + name);
  return address;
}

}  // namespace ostrel::tool
