#pragma once
// What the CLAP host tests share: a host per test that fails the test on any misbehaviour it
// recorded, and the parameter table as a host should find it.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>

#include "clap_test_host.h"

namespace claphost {

inline constexpr std::array<const char*, 4> kNames{"DownRez", "Bright", "Bassis", "Output"};
inline constexpr std::array<std::uint32_t, 4> kDefaultBits{0x3F1E353Fu, 0x3F1E353Fu, 0x3EC39581u,
                                                           0x3F800000u};

inline double defaultOf(std::size_t index) {
  return static_cast<double>(std::bit_cast<float>(kDefaultBits[index]));
}

class ClapHostTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(builtLibrary().loaded()) << builtLibrary().error(); }
  // The plug-in reported nothing (a report the helpers make ends the program before this).
  void TearDown() override {
    for (const LogEntry& entry : host_.log())
      if (entry.severity == CLAP_LOG_HOST_MISBEHAVING || entry.severity == CLAP_LOG_PLUGIN_MISBEHAVING)
        ADD_FAILURE() << "misbehaviour reported: " << entry.message;
  }

  TestHost host_;
};

}  // namespace claphost
