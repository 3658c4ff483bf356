/*
 * Finds the plug-in once per process through a shared lilv world and wraps each instance of it so
 * that activation and deactivation stay paired. The world owns the plug-in description that
 * instances are made from, so it has to outlive them.
 */
#include "lv2_host.h"

#include <cstdlib>

namespace lv2host {

World::World() {
  // The build's plug-ins before the system's LV2 schemas; a bundle installed for the user
  // or the system is never seen.
  setenv("LV2_PATH", OSTREL_LV2_SEARCH_PATH, 1);
  world_ = lilv_world_new();
  // This call reads LV2_PATH, so the variable must be set by now.
  lilv_world_load_all(world_);
  LilvNode* id = uri(kOstrelUri);
  ostrel_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), id);
  lilv_node_free(id);
}

World::~World() { lilv_world_free(world_); }

World& world() {
  static World shared;
  return shared;
}

// Without the plug-in, or if it refuses the rate, the instance stays null; callers must check
// valid() before any other method.
Instance::Instance(double sampleRate)
    : instance_(world().ostrel() != nullptr
                    ? lilv_plugin_instantiate(world().ostrel(), sampleRate, nullptr)
                    : nullptr) {
  if (instance_ != nullptr) lilv_instance_activate(instance_);
}

Instance::~Instance() {
  if (instance_ == nullptr) return;
  lilv_instance_deactivate(instance_);
  lilv_instance_free(instance_);
}

void Instance::connect(std::uint32_t port, void* location) const {
  lilv_instance_connect_port(instance_, port, location);
}

void Instance::run(std::uint32_t frames) const { lilv_instance_run(instance_, frames); }

void Instance::reactivate() const {
  lilv_instance_deactivate(instance_);
  lilv_instance_activate(instance_);
}

const void* Instance::extensionData(const char* uri) const {
  return lilv_instance_get_extension_data(instance_, uri);
}

}  // namespace lv2host

