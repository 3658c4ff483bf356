#pragma once
// The built module as a host sees it: loaded with dlopen, reached through OstrelEntry alone,
// opened with the component's registered description.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "AudioUnitProperties.h"
#include "au/OstrelRegistration.h"
#include "au_host.h"

namespace ostrel_au_test {

// Loaded once for the whole test program and never unloaded.
inline ComponentRoutine ostrelEntry() {
  static const ComponentRoutine entry = [] {
    void* module = dlopen(OSTREL_AU_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return ComponentRoutine{nullptr};
    return reinterpret_cast<ComponentRoutine>(dlsym(module, std::string(kOstrelEntryName).c_str()));
  }();
  return entry;
}

inline AudioComponentDescription ostrelDescription() {
  return {kOstrelComponentType, kOstrelComponentSubType, kOstrelComponentManufacturer, 0, 0};
}

inline std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// A freshly opened instance per test.
class OstrelUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ostrelEntry(), nullptr) << dlerror();
    ASSERT_EQ(unit.open(ostrelEntry(), ostrelDescription()), noErr);
  }

  au_host::HostedUnit unit;
};

}  // namespace ostrel_au_test
