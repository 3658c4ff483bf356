// The library's one export, clap_entry, and its factory of one plug-in.

#include <clap/entry.h>
#include <clap/factory/plugin-factory.h>

#include <cstring>

#include "clap/plugin_descriptor.h"
#include "clap/plugin_interface.h"

namespace ostrel::clap {
namespace {

// Nothing to set up or tear down: a host may call init and deinit as often as it likes.
bool initEntry(const char* /*pluginPath*/) { return true; }
void deinitEntry() {}

constexpr clap_plugin_factory kFactory{
    [](const clap_plugin_factory*) -> std::uint32_t { return 1; },
    [](const clap_plugin_factory*, std::uint32_t index) {
      return index == 0 ? &kDescriptor : nullptr;
    },
    [](const clap_plugin_factory*, const clap_host* host, const char* pluginId) {
      return pluginId != nullptr && std::strcmp(pluginId, kPluginId) == 0 ? createPlugin(host)
                                                                          : nullptr;
    },
};

const void* factory(const char* id) {
  return id != nullptr && std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : nullptr;
}

}  // namespace
}  // namespace ostrel::clap

extern "C" CLAP_EXPORT const clap_plugin_entry clap_entry{
    CLAP_VERSION_INIT,
    ostrel::clap::initEntry,
    ostrel::clap::deinitEntry,
    ostrel::clap::factory,
};
