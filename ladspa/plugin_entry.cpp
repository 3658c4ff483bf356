// The library's one export: the host asks for descriptors by index until it gets null.

#include <ladspa.h>

#include <array>
#include <new>

#include "core/parameters.h"
#include "ladspa/plugin_identity.h"
#include "ladspa/plugin_instance.h"

namespace ostrel::ladspa {
namespace {

PluginInstance* instanceOf(LADSPA_Handle handle) { return static_cast<PluginInstance*>(handle); }

constexpr std::array<LADSPA_PortDescriptor, kNumPorts> kPortDescriptors = [] {
  std::array<LADSPA_PortDescriptor, kNumPorts> d{};
  d[kInLeft] = d[kInRight] = LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO;
  d[kOutLeft] = d[kOutRight] = LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO;
  for (const ParameterSpec& p : kParameters)
    d[parameterPort(p.index)] = LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL;
  return d;
}();

// The descriptor wants C strings; the names are literals, so each view ends in a NUL.
constexpr bool endsInNul(std::string_view name) { return name.data()[name.size()] == '\0'; }
static_assert([] {
  for (const ParameterSpec& p : kParameters)
    if (!endsInNul(p.name)) return false;
  for (std::string_view name : kAudioPortNames)
    if (!endsInNul(name)) return false;
  return true;
}());

constexpr std::array<const char*, kNumPorts> kPortNames = [] {
  std::array<const char*, kNumPorts> names{};
  for (std::uint32_t i = 0; i < kFirstParameterPort; ++i) names[i] = kAudioPortNames[i].data();
  for (const ParameterSpec& p : kParameters) names[parameterPort(p.index)] = p.name.data();
  return names;
}();

// LADSPA can state a default only as one of a few points of the range. A default that is none
// of them (0.618 is not) goes unstated, and a host then asks for the value or takes one of its
// own; the plug-in itself never sees a missing value (every port must be connected).
constexpr LADSPA_PortRangeHintDescriptor defaultHintFor(float value) {
  if (value == 0.0f) return LADSPA_HINT_DEFAULT_0;
  if (value == 1.0f) return LADSPA_HINT_DEFAULT_1;
  if (value == 0.25f) return LADSPA_HINT_DEFAULT_LOW;
  if (value == 0.5f) return LADSPA_HINT_DEFAULT_MIDDLE;
  if (value == 0.75f) return LADSPA_HINT_DEFAULT_HIGH;
  return LADSPA_HINT_DEFAULT_NONE;
}

constexpr std::array<LADSPA_PortRangeHint, kNumPorts> kPortRangeHints = [] {
  std::array<LADSPA_PortRangeHint, kNumPorts> hints{};  // audio ports: no hint
  for (const ParameterSpec& p : kParameters)
    hints[parameterPort(p.index)] = {
        LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE | defaultHintFor(p.defaultValue()),
        0.0f, 1.0f};
  return hints;
}();

LADSPA_Handle instantiate(const LADSPA_Descriptor* /*descriptor*/, unsigned long sampleRate) {
  try {
    return new PluginInstance(static_cast<double>(sampleRate));
  } catch (...) {
    return nullptr;  // out of memory: the host gets no instance, and no exception
  }
}

void connectPort(LADSPA_Handle handle, unsigned long port, LADSPA_Data* location) {
  instanceOf(handle)->connectPort(port, location);
}

void activate(LADSPA_Handle handle) { instanceOf(handle)->activate(); }

void run(LADSPA_Handle handle, unsigned long frames) { instanceOf(handle)->run(frames); }

void cleanup(LADSPA_Handle handle) { delete instanceOf(handle); }

// Neither run_adding nor deactivate: the plug-in replaces its output, and an instance holds
// nothing that activate does not set anew.
const LADSPA_Descriptor kDescriptor{
    kUniqueId,
    kLabel,
    LADSPA_PROPERTY_HARD_RT_CAPABLE,
    kName,
    kMaker,
    kCopyright,
    kNumPorts,
    kPortDescriptors.data(),
    kPortNames.data(),
    kPortRangeHints.data(),
    nullptr,
    instantiate,
    connectPort,
    activate,
    run,
    nullptr,
    nullptr,
    nullptr,
    cleanup,
};

}  // namespace
}  // namespace ostrel::ladspa

extern "C" [[gnu::visibility("default")]] const LADSPA_Descriptor* ladspa_descriptor(
    unsigned long index) {
  return index == 0 ? &ostrel::ladspa::kDescriptor : nullptr;
}
