#pragma once
// What a LADSPA host learns of the plug-in from its descriptor: the id, the label by which sox
// and applyplugin name it, and the ports. The shell and its tests read these, so an index or a
// name is written once.

#include <array>
#include <cstdint>
#include <string_view>

#include "core/parameters.h"

namespace ostrel::ladspa {

// LADSPA ids are handed out by a registry that no longer answers, and hosts may assume ids
// below 2^24. This one is "ost" in ASCII (0x6F7374), far above the ranges the registry gave out;
// it is ours, and stays the plug-in's id for good: hosts save it in their projects.
inline constexpr unsigned long kUniqueId = 0x6F7374;
inline constexpr char kLabel[] = "ostrel";  // no white space, as LADSPA asks
inline constexpr char kName[] = "Ostrel LADSPA";
inline constexpr char kMaker[] = "tidewright";
inline constexpr char kCopyright[] = "MIT";  // the field names the licence

// Audio first, in LADSPA's habit of input before output, then the four parameters in table order.
enum PortIndex : std::uint32_t {
  kInLeft = 0,
  kInRight = 1,
  kOutLeft = 2,
  kOutRight = 3,
  kFirstParameterPort = 4,  // parameter i is port 4 + i
  kNumPorts = kFirstParameterPort + kNumParameters
};

constexpr std::uint32_t parameterPort(ParameterIndex index) {
  return kFirstParameterPort + static_cast<std::uint32_t>(index);
}

inline constexpr std::array<std::string_view, kFirstParameterPort> kAudioPortNames{
    "Left in", "Right in", "Left out", "Right out"};

}  // namespace ostrel::ladspa
