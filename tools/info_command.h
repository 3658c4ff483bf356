#pragma once
// `ostrel info`: what a host sees of a plug-in, printed as text.

#include <filesystem>
#include <optional>
#include <ostream>

#include "tools/plugin_location.h"

namespace ostrel::tool {

// Throws a ToolError if the plug-in cannot be found or loaded.
void printPluginInfo(PluginFormat format, const std::optional<std::filesystem::path>& plugin,
                     std::ostream& out);

}  // namespace ostrel::tool
