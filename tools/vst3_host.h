#pragma once
// The VST 3 plug-in hosted through our VST 3 host side (platform/vst3/host): the bundle's module,
// one instance set up, activated and fed blocks whose parameter changes sit at offset 0. Two
// channels run through one stereo instance; any other count through one instance per channel on
// its mono bus, which runs single precision only.

#include <filesystem>
#include <memory>
#include <ostream>

#include "tools/effect_host.h"

namespace ostrel::tool {

// The bundle that holds a module found at `module`: three folders up.
std::filesystem::path vst3BundleOf(const std::filesystem::path& module);

// Throws a ToolError if the bundle cannot be opened or an instance refuses a call.
std::unique_ptr<EffectHost> openVst3Instance(const std::filesystem::path& bundle,
                                             const HostSettings& settings);

// The class, the buses, latency and tail, and every parameter's information.
void describeVst3Plugin(const std::filesystem::path& bundle, std::ostream& out);

}  // namespace ostrel::tool
