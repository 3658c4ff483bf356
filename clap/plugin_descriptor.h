#pragma once
// Who the plug-in is to a CLAP host: the one descriptor of the factory.

#include <clap/plugin.h>

namespace ostrel::clap {

inline constexpr char kPluginId[] = "tidewright.ostrel";

extern const clap_plugin_descriptor kDescriptor;

}  // namespace ostrel::clap
