#pragma once
// The VST 2 plug-in hosted as a DAW hosts it: VSTPluginMain, then open, sample rate, block
// size, processing precision, resume, processing calls, suspend and close.

#include <memory>
#include <ostream>

#include "tools/effect_host.h"
#include "tools/plugin_library.h"

namespace ostrel::tool {

// Creates one instance through the library's entry point and makes it ready to process.
// Throws a ToolError if the entry point refuses or the instance cannot do what is asked.
std::unique_ptr<EffectHost> openVst2Instance(const PluginLibrary& library, const HostSettings& settings);

// Identity, channels, flags and every parameter's name, default, display text and label.
void describeVst2Plugin(const PluginLibrary& library, std::ostream& out);

}  // namespace ostrel::tool
