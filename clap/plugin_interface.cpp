/*
 * Builds the table of function pointers a host calls and routes the calls that need an instance to
 * the C++ object behind it. createPlugin copies kRecord into a new Plugin and points plugin_data
 * back at that Plugin; later calls recover the object through instanceOf and run the matching
 * method. The extension tables are constants shared by all instances and handed out by id. Queries
 * with a fixed answer, such as the port layout, latency and render mode, are answered here after a
 * main-thread check.
 */
#include "clap/plugin_interface.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/render.h>
#include <clap/ext/state.h>
#include <clap/ext/tail.h>

#include <cstring>
#include <new>

#include "clap/plugin_descriptor.h"
#include "clap/plugin_instance.h"

namespace ostrel::clap {
namespace {

// The record the host holds and the instance behind it, in one allocation.
struct Plugin {
  // The host gets the address of this member, while plugin_data holds the address of the whole
  // Plugin. Destroy deletes through plugin_data, so the record dies together with the instance.
  clap_plugin record;
  PluginInstance instance;
};

PluginInstance& instanceOf(const clap_plugin* plugin) {
  // plugin_data is a void pointer, so the cast must name exactly the type createPlugin stored
  // there. The record must come from createPlugin and not yet be destroyed.
  return static_cast<Plugin*>(plugin->plugin_data)->instance;
}

// audio-ports: one stereo port each way, 64-bit where the host likes, processed in place when
// the host passes the same buffers. Both ports have id 0, each the other's in-place pair.
std::uint32_t audioPortCount(const clap_plugin* plugin, bool /*isInput*/) {
  instanceOf(plugin).threads().expectMain(
      "Ostrel: clap_plugin_audio_ports.count called off the main thread");
  return 1;
}

bool audioPortInfo(const clap_plugin* plugin, std::uint32_t index, bool isInput,
                   clap_audio_port_info* info) {
  instanceOf(plugin).threads().expectMain(
      "Ostrel: clap_plugin_audio_ports.get called off the main thread");
  // Index 0 is the one port in either direction, matching the count of 1; on a refusal info stays
  // as the host left it.
  if (index != 0 || info == nullptr) return false;
  *info = clap_audio_port_info{};
  info->id = 0;
  std::strcpy(info->name, isInput ? "Input" : "Output");
  // The common sample size flag holds input and output to one width, matching render, whose single
  // Sample type covers both buffers.
  info->flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS |
                CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE;
  info->channel_count = 2;
  info->port_type = CLAP_PORT_STEREO;
  info->in_place_pair = 0;
  return true;
}

constexpr clap_plugin_audio_ports kAudioPorts{audioPortCount, audioPortInfo};

std::uint32_t parameterCount(const clap_plugin* plugin) {
  instanceOf(plugin).threads().expectMain(
      "Ostrel: clap_plugin_params.count called off the main thread");
  return kNumParameters;
}

constexpr clap_plugin_params kParams{
    parameterCount,
    [](const clap_plugin* p, std::uint32_t index, clap_param_info* info) {
      return instanceOf(p).parameterInfo(index, info);
    },
    [](const clap_plugin* p, clap_id id, double* value) {
      return instanceOf(p).parameterValue(id, value);
    },
    [](const clap_plugin* p, clap_id id, double value, char* text, std::uint32_t capacity) {
      return instanceOf(p).valueToText(id, value, text, capacity);
    },
    [](const clap_plugin* p, clap_id id, const char* text, double* value) {
      return instanceOf(p).textToValue(id, text, value);
    },
    // Nothing goes back to the host: the plug-in never changes a value of its own accord.
    [](const clap_plugin* p, const clap_input_events* in, const clap_output_events*) {
      instanceOf(p).flush(in);
    },
};

constexpr clap_plugin_state kState{
    [](const clap_plugin* p, const clap_ostream* stream) {
      return instanceOf(p).saveState(stream);
    },
    [](const clap_plugin* p, const clap_istream* stream) {
      return instanceOf(p).loadState(stream);
    },
};

constexpr clap_plugin_latency kLatency{[](const clap_plugin* p) -> std::uint32_t {
  instanceOf(p).threads().expectMain("Ostrel: clap_plugin_latency.get called off the main thread");
  // Zero frames: the host has no delay to compensate.
  return 0;
}};

// No main-thread check here, unlike latency: the audio thread may ask for the tail too.
constexpr clap_plugin_tail kTail{
    [](const clap_plugin* p) { return instanceOf(p).tailFrames(); }};

// Realtime and offline rendering are the same computation: nothing to switch.
constexpr clap_plugin_render kRender{
    [](const clap_plugin* p) {
      instanceOf(p).threads().expectMain(
          "Ostrel: clap_plugin_render.has_hard_realtime_requirement called off the main thread");
      return false;
    },
    [](const clap_plugin* p, clap_plugin_render_mode) {
      instanceOf(p).threads().expectMain("Ostrel: clap_plugin_render.set called off the main thread");
      // Either mode is accepted and nothing is stored.
      return true;
    },
};

// The tables have static storage, so a returned pointer stays valid whichever instance was asked.
// Null tells the host that the extension is not supported.
const void* extension(const clap_plugin* /*plugin*/, const char* id) {
  if (id == nullptr) return nullptr;
  // Compares the characters, since the host's id may be its own copy of the string at another
  // address.
  const auto is = [id](const char* name) { return std::strcmp(id, name) == 0; };
  if (is(CLAP_EXT_AUDIO_PORTS)) return &kAudioPorts;
  if (is(CLAP_EXT_PARAMS)) return &kParams;
  if (is(CLAP_EXT_STATE)) return &kState;
  if (is(CLAP_EXT_LATENCY)) return &kLatency;
  if (is(CLAP_EXT_TAIL)) return &kTail;
  if (is(CLAP_EXT_RENDER)) return &kRender;
  return nullptr;
}

// The entries are positional and must follow the field order of clap_plugin. Deactivate,
// stop_processing and reset share one signature, so swapping them would still compile.
constexpr clap_plugin kRecord{
    &kDescriptor,
    nullptr,  // plugin_data, set per instance
    [](const clap_plugin* p) {
      instanceOf(p).init();
      return true;
    },
    [](const clap_plugin* p) { delete static_cast<Plugin*>(p->plugin_data); },
    [](const clap_plugin* p, double rate, std::uint32_t minFrames, std::uint32_t maxFrames) {
      return instanceOf(p).activate(rate, minFrames, maxFrames);
    },
    [](const clap_plugin* p) { instanceOf(p).deactivate(); },
    [](const clap_plugin* p) { return instanceOf(p).startProcessing(); },
    [](const clap_plugin* p) { instanceOf(p).stopProcessing(); },
    [](const clap_plugin* p) { instanceOf(p).reset(); },
    [](const clap_plugin* p, const clap_process* process) {
      return instanceOf(p).process(process);
    },
    extension,
    [](const clap_plugin*) {},  // on_main_thread: the plug-in never asks for a callback
};

}  // namespace

const clap_plugin* createPlugin(const clap_host* host) noexcept {
  if (host == nullptr || host->get_extension == nullptr) return nullptr;
  try {
    // The instance is constructed directly in its member: its atomics make it neither copyable nor
    // movable.
    auto* plugin = new Plugin{kRecord, PluginInstance(host)};
    // Must happen before the record is handed out, because the copy of kRecord carries null here
    // and instanceOf would dereference it.
    plugin->record.plugin_data = plugin;
    return &plugin->record;
  } catch (...) {
    return nullptr;  // out of memory: the host gets no instance, and no exception
  }
}

}  // namespace ostrel::clap
