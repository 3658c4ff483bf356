#pragma once
// The Audio Unit hosted through its component entry point OstrelEntry: open, stream formats,
// maximum frames, initialise (one kernel per channel), render calls, uninitialise and close.

#include <memory>
#include <ostream>

#include "tools/effect_host.h"
#include "tools/plugin_library.h"

namespace ostrel::tool {

// Opens one instance for `settings.channels` channels in and out, single precision only.
// Throws a ToolError if the component refuses a call.
std::unique_ptr<EffectHost> openAudioUnitInstance(const PluginLibrary& library,
                                                  const HostSettings& settings);

// Version, latency, tail time and every parameter's information.
void describeAudioUnit(const PluginLibrary& library, std::ostream& out);

}  // namespace ostrel::tool
