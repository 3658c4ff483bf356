// The 16-byte state chunk: what getChunk hands out and what setChunk restores, including
// the damaged and hostile blocks a project file can hold.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "test_host.h"

namespace vsthost {
namespace {

using Bytes = std::vector<unsigned char>;

// Four floats as little-endian bytes, written out by hand so that the test does not share the
// plug-in's encoder.
Bytes chunkOf(std::array<float, 4> values) {
  Bytes bytes;
  for (float v : values) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(bits >> (8 * b)));
  }
  return bytes;
}

std::array<std::uint32_t, 4> parameterBits(const Instance& fx) {
  std::array<std::uint32_t, 4> bits{};
  for (std::int32_t i = 0; i < 4; ++i) bits[i] = std::bit_cast<std::uint32_t>(fx.getParameter(i));
  return bits;
}

std::intptr_t restore(const Instance& fx, Bytes bytes, std::intptr_t size, std::int32_t index = 0) {
  return fx.dispatch(op::kSetChunk, index, size, bytes.data());
}

TEST(StateChunk, FreshInstanceSavesTheDefaultsForBankAndProgram) {
  Instance fx;
  const Bytes expected{0x3F, 0x35, 0x1E, 0x3F, 0x3F, 0x35, 0x1E, 0x3F,
                       0x81, 0x95, 0xC3, 0x3E, 0x00, 0x00, 0x80, 0x3F};
  // Every call, bank or program, the same contents while nothing changes.
  for (std::int32_t call = 0; call < 4; ++call) EXPECT_EQ(expected, fx.chunk(call % 2)) << call;
}

TEST(StateChunk, SavesValuesAsStoredAndClampsThemOnRestore) {
  Instance fx;
  fx.setParameter(1, 1.5f);
  EXPECT_EQ(chunkOf({0.618f, 1.5f, 0.382f, 1.0f}), fx.chunk());

  EXPECT_EQ(0, restore(fx, chunkOf({-0.5f, 2.0f, 0.25f, 1.0f}), 16));
  EXPECT_EQ(0.0f, fx.getParameter(0));
  EXPECT_EQ(1.0f, fx.getParameter(1));
  EXPECT_EQ(0.25f, fx.getParameter(2));
  EXPECT_EQ(1.0f, fx.getParameter(3));

  const float inf = std::numeric_limits<float>::infinity();
  restore(fx, chunkOf({-inf, inf, std::numeric_limits<float>::max(), -1e-30f}), 16, 1);
  EXPECT_EQ((std::array<std::uint32_t, 4>{0, 0x3F800000u, 0x3F800000u, 0}), parameterBits(fx));
}

// -0 and NaN compare neither below 0 nor above 1, so they come through bit for bit.
TEST(StateChunk, ValuesThatCompareNeitherWayPassBitForBit) {
  Instance fx;
  const float nan = std::bit_cast<float>(0x7FC01234u);
  const Bytes saved = chunkOf({-0.0f, nan, 0.0f, 1.0f});
  restore(fx, saved, 16);
  EXPECT_EQ((std::array<std::uint32_t, 4>{0x80000000u, 0x7FC01234u, 0, 0x3F800000u}),
            parameterBits(fx));
  EXPECT_EQ(saved, fx.chunk());
}

TEST(StateChunk, RoundTripOfInRangeValuesGivesTheSameBytes) {
  Instance fx;
  for (const auto& values : {std::array<float, 4>{0.0f, 1.0f, 0.5f, 0.125f},
                             std::array<float, 4>{0.1f, 0.9f, 0.333f, 1e-40f}}) {
    const Bytes saved = chunkOf(values);
    restore(fx, saved, 16);
    EXPECT_EQ(saved, fx.chunk());
  }
}

TEST(StateChunk, ARestoreChangesOnlyTheParameters) {
  Instance fx;
  std::string name = "Kept";
  fx.dispatch(op::kSetProgramName, 0, 0, name.data());
  restore(fx, chunkOf({0.1f, 0.2f, 0.3f, 0.4f}), 16);
  EXPECT_EQ("Kept", std::string(fx.textQuery(op::kGetProgramName).data()));
}

TEST(StateChunk, DamagedOrHostileBlocksRestoreNothingOrOnlyTheirFirst16Bytes) {
  Instance fx;
  const auto defaults = parameterBits(fx);
  const Bytes valid = chunkOf({0.1f, 0.2f, 0.3f, 0.4f});
  for (std::intptr_t size : {std::intptr_t{0}, std::intptr_t{1}, std::intptr_t{15},
                             std::intptr_t{-16}, std::numeric_limits<std::intptr_t>::min()}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(0, restore(fx, valid, size));
    EXPECT_EQ(defaults, parameterBits(fx));
  }
  EXPECT_EQ(0, fx.dispatch(op::kSetChunk, 0, 16, nullptr));
  EXPECT_EQ(defaults, parameterBits(fx));

  // Longer blocks, and sizes beyond 32 bits: the first 16 bytes count, the rest is ignored.
  Bytes longer = valid;
  longer.resize(64, 0xFF);
  EXPECT_EQ(0, restore(fx, longer, 64));
  EXPECT_EQ(valid, fx.chunk());
  restore(fx, chunkOf({0.0f, 0.0f, 0.0f, 0.0f}), 16);
  EXPECT_EQ(0, restore(fx, longer, std::numeric_limits<std::intptr_t>::max()));
  EXPECT_EQ(valid, fx.chunk());
}

}  // namespace
}  // namespace vsthost
