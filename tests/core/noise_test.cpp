#include "core/noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

#include "core/chunk_words.h"
#include "core/pair_noise.h"
#include "core/plain_chain.h"
#include "tests/core/near_float_midpoints.h"

namespace ostrel {
namespace {

TEST(NoiseWord, SeedingSkipsADrawOfZero) {
  std::vector<int> draws{0, 41};
  std::size_t next = 0;
  EXPECT_EQ(4294967255u, seedNoiseWord([&] { return draws[next++]; }));
  EXPECT_EQ(2u, next);
  EXPECT_EQ(4294967255u, seedNoiseWord([] { return 41; }));
}

TEST(NoiseWord, XorshiftSequence) {
  struct Step {
    std::uint32_t from, to;
  } steps[] = {{1u, 270369u}, {270369u, 67634689u}, {4294967255u, 10937717u},
               {10937717u, 1561150801u}, {1561150801u, 1095036866u}};
  for (const Step& s : steps) EXPECT_EQ(s.to, advanceNoise(s.from)) << s.from;
}

TEST(NoiseWord, ClosenessAroundTheCircle) {
  struct Pair {
    std::uint32_t left, right;
    bool close;
  } pairs[] = {
      {0x10000000u, 0x20000000u, true},  {0xF0000000u, 0x10000000u, true},
      {0x00000000u, 0x40000000u, false}, {0x80000000u, 0x00000000u, false},
      {0x12345678u, 0x12345678u, true},  {0x00000000u, 0x3FFFFFFFu, true},
  };
  for (const Pair& p : pairs) {
    EXPECT_EQ(p.close, noiseWordsClose(p.left, p.right)) << std::hex << p.left << " " << p.right;
    // The right word is advanced a second time exactly when it lands close.
    const std::uint32_t once = advanceNoise(p.right);
    const std::uint32_t expected = noiseWordsClose(p.left, once) ? advanceNoise(once) : once;
    EXPECT_EQ(expected, advanceRightNoise(p.right, p.left));
  }
}

// A block's words computed a chunk ahead hold, slot by slot, the words one frame at a time
// gives: for either rule, whatever share of the next chunk's advances the stage loops made
// (none where no stage acts, all 64 where all four act) and whatever the next chunk's length.
TEST(NoiseWord, ChunkWordsHoldEachFramesWords) {
  constexpr std::size_t kChunk = 64;
  const auto expectRule = [&](auto ruleConstant) {
    constexpr WordRule rule = decltype(ruleConstant)::value;
    const auto step = [](std::uint32_t& first, std::uint32_t& second) {
      first = advanceNoise(first);
      second = rule == WordRule::kStereo ? advanceRightNoise(second, first) : advanceNoise(second);
    };
    for (std::size_t following : {0u, 1u, 17u, 63u, 64u})
      for (std::size_t ticks : {0u, 5u, 16u, 40u, 64u}) {
        SCOPED_TRACE(testing::Message() << "rule " << int(rule) << ", following " << following
                                        << ", ticks " << ticks);
        // Other words in every case, so that no slot can hold a right word left by the last.
        std::uint32_t first = 0x9E3779B9u + static_cast<std::uint32_t>(97 * following + ticks);
        std::uint32_t second = first + 0x30000000u;
        ChunkWords<kChunk, rule> words(first, second, kChunk);
        for (std::size_t k = 0; k <= kChunk; ++k) {
          ASSERT_EQ(words.current()[2 * k], first) << k;
          ASSERT_EQ(words.current()[2 * k + 1], second) << k;
          if (k < kChunk) step(first, second);
        }
        auto ahead = words.aheadOf(kChunk);
        for (std::size_t t = 0; t < ticks; ++t) ahead.tick(4 * t);
        words.advance(ahead, following);
        for (std::size_t k = 0; k <= following; ++k) {
          ASSERT_EQ(words.current()[2 * k], first) << k;
          ASSERT_EQ(words.current()[2 * k + 1], second) << k;
          if (k < following) step(first, second);
        }
      }
  };
  expectRule(std::integral_constant<WordRule, WordRule::kStereo>{});
  expectRule(std::integral_constant<WordRule, WordRule::kApart>{});
}

TEST(NearZeroGuard, ReplacesOnlyNearZeroAndNonFinite) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double in;
    std::uint32_t word;
    double out;
  } cases[] = {
      {0.0, 100000000u, 100000000.0 * 1.18e-17},
      {-1e-30, 7u, 7.0 * 1.18e-17},
      {1.18e-23, 7u, 1.18e-23},  // not below the threshold: kept
      {-1.18e-23, 7u, -1.18e-23},
      {std::numeric_limits<double>::denorm_min(), 9u, 9.0 * 1.18e-17},
      {0.5, 9u, 0.5},
      {std::nan(""), 9u, 9.0 * 1.18e-17},
      {inf, 9u, 9.0 * 1.18e-17},
      {-inf, 9u, 9.0 * 1.18e-17},
      {std::numeric_limits<double>::max(), 9u, std::numeric_limits<double>::max()},
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, replaceNearZero(c.in, c.word)) << c.in;
  EXPECT_EQ(1.18e-09, replaceNearZero(0.0, 100000000u));
  EXPECT_EQ(5.0680614081e-08, replaceNearZero(0.0, 4294967295u));
}

TEST(NearZeroGuard, EverySubnormalFloatIsReplaced) {
  for (float f : {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min() / 2,
                  -std::numeric_limits<float>::denorm_min(), 0.0f, -0.0f})
    EXPECT_EQ(3.0 * 1.18e-17, replaceNearZero(static_cast<double>(f), 3u)) << f;
}

// The dither term's word is the advanced one: pick the word before advancing so that the
// advanced word is the one the case names.
TEST(OutputDither, TermFollowsTheExponent) {
  struct Case {
    double sample;
    std::uint32_t word;
    double added;
  } cases[] = {
      {0.5, 2147483647u, 0.0},
      {0.5, 4294967295u, 3.518720767664765e-16},
      {0.5, 1u, -3.518720764387701e-16},
      {1.0, 4294967295u, 7.03744153532953e-16},
      {0.0, 4294967295u, 3.518720767664765e-16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    EXPECT_EQ(c.added, ditherTerm(ditherExponent(c.sample), c.word));  // as the kernel forms it
    EXPECT_EQ(c.added, plain::ditherTerm(plain::ditherExponent(c.sample), c.word));
    // The stereo path's pair, each lane with its own word.
    const SamplePair y = addOutputDither(SamplePair{c.sample, -c.sample}, c.word, 2147483647u);
    EXPECT_EQ(c.sample + c.added, y.left());
    EXPECT_EQ(-c.sample, y.right());
  }
}

TEST(OutputDither, ExponentIsTakenFromTheRoundedFloat) {
  EXPECT_EQ(0, ditherExponent(0.0));
  EXPECT_EQ(0, ditherExponent(0.75));
  EXPECT_EQ(1, ditherExponent(1.0));
  EXPECT_EQ(1, ditherExponent(0.99999999999));  // rounds to 1.0f
  EXPECT_EQ(-148, ditherExponent(1.5e-45));
}

// The plain form, which the shipped dither is proven against (core_equivalence_tests).
TEST(OutputDither, PlainFormAdvancesTheWordBeforeFormingTheTerm) {
  std::uint32_t word = 4294967255u;
  const double out = plain::addOutputDither(0.5, word);
  EXPECT_EQ(10937717u, word);
  EXPECT_EQ(0.5 + ditherTerm(0, 10937717u), out);

  std::uint32_t right = 0x10000000u;
  const std::uint32_t left = advanceNoise(right);  // lands close to the right word's advance
  const double r = plain::addOutputDither(0.25, right, left);
  EXPECT_EQ(advanceNoise(advanceNoise(0x10000000u)), right);
  EXPECT_EQ(0.25 + ditherTerm(-1, right), r);
}

// Samples at every distance up to twice the margin from a midpoint between two floats, paired
// with ordinary samples on the other lane: the stereo path's shortcut stores exactly what the
// full sums give. The dither does move floats near the midpoints, never as far out as the margin.
TEST(OutputDither, ShortcutStoresWhatTheFullSumGives) {
  std::mt19937_64 rng(0x5EED3);
  std::int64_t moved = 0, farthestMoved = 0;
  test::forEachSampleNearAFloatMidpoint(rng, [&](double near, std::int64_t distance) {
    if (testing::Test::HasFatalFailure()) return;  // one report is enough
    const double other = std::ldexp(static_cast<double>(rng() >> 11), -53);
    const auto wordL = static_cast<std::uint32_t>(rng());
    const auto wordR = static_cast<std::uint32_t>(rng());
    for (const SamplePair y : {SamplePair{near, other}, SamplePair{other, near}}) {
      float left = 0, right = 0, fullLeft = 0, fullRight = 0;
      storeDithered(y, wordL, wordR, left, right);
      storeRounded(addOutputDither(y, wordL, wordR), fullLeft, fullRight);
      ASSERT_EQ(std::bit_cast<std::uint32_t>(left), std::bit_cast<std::uint32_t>(fullLeft))
          << std::hexfloat << y.left();
      ASSERT_EQ(std::bit_cast<std::uint32_t>(right), std::bit_cast<std::uint32_t>(fullRight))
          << std::hexfloat << y.right();
    }
    float full = 0, unused = 0;
    storeRounded(addOutputDither(SamplePair{near, other}, wordL, wordR), full, unused);
    if (full != static_cast<float>(near)) {
      ++moved;
      farthestMoved = std::max(farthestMoved, distance);
    }
  });
  EXPECT_GT(moved, 1000);
  EXPECT_LT(farthestMoved, 16) << farthestMoved;
  EXPECT_GE(farthestMoved, 2);  // so a margin of 1 would fail above
}

}  // namespace
}  // namespace ostrel
