#pragma once
// The module's factory: one class, the effect. A single object for the module's whole life.

#include "platform/vst3/plugin_factory.h"

namespace ostrel {

vst3::IPluginFactory3* pluginFactory();

}  // namespace ostrel
