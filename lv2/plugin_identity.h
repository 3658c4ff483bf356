#pragma once
// What a host learns of the LV2 plug-in before it loads the library: its URI, its ports and
// the bundle's file names. The shell and the Turtle generator both read these, so an index or
// a symbol is written once.

#include <array>
#include <cstdint>
#include <string_view>

#include "core/parameters.h"

namespace ostrel::lv2 {

inline constexpr char kPluginUri[] = "urn:tidewright:ostrel";  // the descriptor needs a C string
// Not the VST 2 plug-in's "Ostrel": a host that lists both formats under their names (Audacity,
// which also makes each name its macro command) tells the two apart only by the name.
inline constexpr std::string_view kPluginName = "Ostrel LV2";
inline constexpr std::string_view kMakerName = "tidewright";
// The project's licence, MIT (LICENSE), by the URI LV2 plug-ins commonly give for it.
inline constexpr std::string_view kLicenseUri = "http://opensource.org/licenses/mit";
inline constexpr std::string_view kBinaryName = "ostrel.so";
inline constexpr std::string_view kPluginTurtleName = "ostrel.ttl";

// Audio first, then the four parameters in table order, then the host's bypass switch.
enum PortIndex : std::uint32_t {
  kInLeft = 0,
  kInRight = 1,
  kOutLeft = 2,
  kOutRight = 3,
  kFirstParameterPort = 4,  // parameter i is port 4 + i
  kEnabled = kFirstParameterPort + kNumParameters,
  kNumPorts
};

constexpr std::uint32_t parameterPort(ParameterIndex index) {
  return kFirstParameterPort + static_cast<std::uint32_t>(index);
}

struct AudioPortSpec {
  PortIndex index;
  bool input;
  bool left;
  std::string_view symbol;
  std::string_view name;
};

inline constexpr std::array<AudioPortSpec, 4> kAudioPorts{{
    {kInLeft, true, true, "in_left", "Left in"},
    {kInRight, true, false, "in_right", "Right in"},
    {kOutLeft, false, true, "out_left", "Left out"},
    {kOutRight, false, false, "out_right", "Right out"},
}};

inline constexpr std::string_view kEnabledSymbol = "enabled";
inline constexpr std::string_view kEnabledName = "Enabled";
// Hosts that set controls by position and ignore defaults leave it at 0 unless told.
inline constexpr std::string_view kEnabledComment =
    "Bypass switch: 1 runs the effect, 0 passes the input through. A host that sets "
    "controls by position must give 1 here, as a fifth value after the four controls.";

}  // namespace ostrel::lv2
