/*
 * Checks the byte layout of the saved state and what its decoders accept. Version 1 holds a tag, a
 * version number and the parameter values; version 2 adds a bypass switch behind them. Encoded
 * states are decoded again and compared by bits, then damaged one field or one length at a time to
 * see them refused.
 */
#include "common/plugin_state.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace ostrel {
namespace {

constexpr std::array<float, kNumParameters> kValues{0.3f, 0.45f, 0.7f, 0.8f};

std::uint32_t bitsOf(float v) { return std::bit_cast<std::uint32_t>(v); }

TEST(PluginState, WritesTheTagTheVersionAndTheValuesLittleEndian) {
  const PluginState state = encodePluginState(kValues);
  EXPECT_EQ(state[0], std::byte{'O'});
  EXPECT_EQ(state[3], std::byte{'L'});
  EXPECT_EQ(state[4], std::byte{1});
  EXPECT_EQ(state[7], std::byte{0});
  const std::uint32_t firstBits = bitsOf(kValues[0]);
  // 0.3f has the bits 0x3E99999A, so byte 8 holds 0x9A and byte 11 holds 0x3E.
  EXPECT_EQ(state[8], static_cast<std::byte>(firstBits & 0xFFu));
  EXPECT_EQ(state[11], static_cast<std::byte>(firstBits >> 24));
}

TEST(PluginState, RoundTripsBitForBit) {
  const auto back = decodePluginState(encodePluginState(kValues));
  ASSERT_TRUE(back.has_value());
  for (std::size_t i = 0; i < kValues.size(); ++i) EXPECT_EQ(bitsOf((*back)[i]), bitsOf(kValues[i]));
}

TEST(PluginState, ClampsValuesOutsideTheRange) {
  // A finite value outside 0..1 does not spoil the state: 7 comes back as 1 and -0.5 as 0. Only a
  // NaN, which has no nearest limit, makes the whole state refused, as the next test shows.
  const auto back = decodePluginState(encodePluginState({-0.5f, 7.0f, 0.25f, 1e30f}));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, (std::array<float, kNumParameters>{0.0f, 1.0f, 0.25f, 1.0f}));
}

TEST(PluginState, RefusesForeignShortLongAndPoisonedStates) {
  const PluginState good = encodePluginState(kValues);
  std::vector<std::vector<std::byte>> refused;
  refused.emplace_back();                                           // empty
  refused.emplace_back(good.begin(), good.end() - 1);               // one byte short
  // emplace_back returns the new element, so the extra byte goes onto the copy just added.
  refused.emplace_back(good.begin(), good.end()).push_back(std::byte{0});  // one byte long
  refused.emplace_back(good.begin() + 8, good.end());               // a bare VST 2 chunk
  auto retag = std::vector<std::byte>(good.begin(), good.end());
  retag[0] = std::byte{'X'};
  refused.push_back(retag);
  auto later = std::vector<std::byte>(good.begin(), good.end());
  later[4] = std::byte{2};
  refused.push_back(later);
  auto nan = std::vector<std::byte>(good.begin(), good.end());
  // Bytes 8 to 11 become 00 00 C0 7F, which read little-endian is 0x7FC00000, a quiet NaN in the
  // first value.
  nan[8] = nan[9] = std::byte{0};
  nan[10] = std::byte{0xC0};
  nan[11] = std::byte{0x7F};
  refused.push_back(nan);
  for (std::size_t i = 0; i < refused.size(); ++i)
    EXPECT_FALSE(decodePluginState(refused[i]).has_value()) << "case " << i;
}

TEST(PluginStateWithBypass, RoundTripsTheValuesAndTheSwitch) {
  for (const bool bypassed : {false, true}) {
    const PluginStateWithBypass state = encodePluginSettings(PluginSettings{kValues, bypassed});
    EXPECT_EQ(state[4], std::byte{2});
    // The switch sits at byte 24, right after the 8 bytes of header and four values of 4 bytes.
    EXPECT_EQ(state[24], static_cast<std::byte>(bypassed ? 1 : 0));
    const auto back = decodePluginSettings(state);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->bypassed, bypassed);
    for (std::size_t i = 0; i < kValues.size(); ++i)
      EXPECT_EQ(bitsOf(back->values[i]), bitsOf(kValues[i]));
  }
}

TEST(PluginStateWithBypass, ReadsTheFirstVersionAsNotBypassed) {
  // A version 1 state has no switch to read, so the settings decoder has to supply false and still
  // keep the values.
  const auto back = decodePluginSettings(encodePluginState(kValues));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, (PluginSettings{kValues, false}));
}

TEST(PluginStateWithBypass, RefusesWhatNeitherVersionWrote) {
  const PluginStateWithBypass good = encodePluginSettings(PluginSettings{kValues, true});
  std::vector<std::vector<std::byte>> refused;
  refused.emplace_back(good.begin(), good.end() - 1);               // one byte short
  refused.emplace_back(good.begin(), good.end()).push_back(std::byte{0});  // one byte long
  // The length now fits version 1 but byte 4 still says 2. Version and length must agree, so
  // neither decoder may go by the size alone.
  refused.emplace_back(good.begin(), good.begin() + kPluginStateSize);     // cut to version 1's size
  auto odd = std::vector<std::byte>(good.begin(), good.end());
  odd[24] = std::byte{2};  // neither on nor off
  refused.push_back(odd);
  auto first = std::vector<std::byte>(good.begin(), good.end());
  first[4] = std::byte{1};  // version 1 with version 2's length
  refused.push_back(first);
  for (std::size_t i = 0; i < refused.size(); ++i) {
    EXPECT_FALSE(decodePluginSettings(refused[i]).has_value()) << "case " << i;
    // The version 1 decoder must refuse these too: the first four still carry version 2, and the
    // last claims version 1 but is too long for it.
    EXPECT_FALSE(decodePluginState(refused[i]).has_value()) << "case " << i;
  }
}

}  // namespace
}  // namespace ostrel
