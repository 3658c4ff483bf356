#pragma once
// The built module as a host meets it: loaded, its factory registered under the component's
// registration, a fresh instance opened per test.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "au/OstrelRegistration.h"
#include "audio_unit_host.h"

namespace ostrel_au_test {

inline AudioComponentDescription ostrelDescription() {
  return {kOstrelComponentType, kOstrelComponentSubType, kOstrelComponentManufacturer, 0, 0};
}

// Loaded and registered once for the whole test program.
inline AudioComponent ostrelComponent() {
  static const AudioComponent component = [] {
    std::string error;
    const AudioComponent c = au_host::loadComponent(
        OSTREL_AU_MODULE, {ostrelDescription(), kOstrelComponentName, kOstrelVersion, kOstrelEntryName}, error);
    if (c == nullptr) ADD_FAILURE() << error;
    return c;
  }();
  return component;
}

inline std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// A freshly opened instance per test.
class OstrelUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ostrelComponent(), nullptr);
    ASSERT_EQ(host.open(ostrelComponent()), noErr);
    unit = host.unit();
  }

  au_host::HostedUnit host;
  AudioUnit unit = nullptr;
};

}  // namespace ostrel_au_test
