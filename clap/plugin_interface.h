#pragma once
// The C face of a plug-in instance: the clap_plugin record and its extensions' tables, each
// entry forwarding to a PluginInstance.

#include <clap/host.h>
#include <clap/plugin.h>

namespace ostrel::clap {

// A new instance for `host`, or null if it cannot be made. The host destroys it through the
// record's destroy.
const clap_plugin* createPlugin(const clap_host* host) noexcept;

}  // namespace ostrel::clap
