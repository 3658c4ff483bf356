// The library's one export: the host asks for descriptors by index until it gets null.

#include <lv2/core/lv2.h>

#include <new>

#include "lv2/plugin_identity.h"
#include "lv2/plugin_instance.h"

namespace ostrel::lv2 {
namespace {

PluginInstance* instanceOf(LV2_Handle handle) { return static_cast<PluginInstance*>(handle); }

// The plug-in needs no host feature and reads no file of its bundle.
LV2_Handle instantiate(const LV2_Descriptor* /*descriptor*/, double sampleRate,
                       const char* /*bundlePath*/, const LV2_Feature* const* /*features*/) {
  try {
    return new PluginInstance(sampleRate);
  } catch (...) {
    return nullptr;  // out of memory: the host gets no instance, and no exception
  }
}

void connectPort(LV2_Handle handle, std::uint32_t port, void* location) {
  instanceOf(handle)->connectPort(port, location);
}

void activate(LV2_Handle handle) { instanceOf(handle)->activate(); }

void run(LV2_Handle handle, std::uint32_t frames) { instanceOf(handle)->run(frames); }

void cleanup(LV2_Handle handle) { delete instanceOf(handle); }

// No extension: LV2 hosts save and restore control port values themselves.
const void* extensionData(const char* /*uri*/) { return nullptr; }

const LV2_Descriptor kDescriptor{
    kPluginUri, instantiate, connectPort, activate, run, nullptr, cleanup, extensionData,
};

}  // namespace
}  // namespace ostrel::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index) {
  return index == 0 ? &ostrel::lv2::kDescriptor : nullptr;
}
