#pragma once
// The bundle's two Turtle files, written from the parameter table and the port list at build
// time, so a name, a range or a default is never typed twice.

#include <cstdint>
#include <string>

namespace ostrel::lv2 {

struct Lv2Version {
  std::uint32_t minor;
  std::uint32_t micro;
};

// LV2 hosts read an odd minor or micro version, and minor version 0, as a development build
// that they may hide, and keep the major version in the URI. The project's MAJOR.MINOR.PATCH
// therefore maps to minor 2 × (100 × MAJOR + MINOR) and micro 2 × PATCH: always even, never
// 0, and rising with every release (1.0.0 gives 200.0, 1.2.3 gives 204.6).
Lv2Version lv2VersionOf(std::uint32_t major, std::uint32_t minor, std::uint32_t patch);

// manifest.ttl: the plug-in, its binary and where the rest is described.
std::string manifestTurtle();
// ostrel.ttl: identity, features and ports.
std::string pluginTurtle(const Lv2Version& version);

}  // namespace ostrel::lv2
