// The core's output for a fixed input and fixed noise words, as hashes taken from the Linux
// build: every target must give the same bits, so Ostrel32, Ostrel64 and the Linux plug-in
// (each checked against its own target's core by vst_host_tests) sound the same.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "tests/core/bit_hash.h"
#include "core/block_coefficients.h"
#include "core/parameters.h"
#include "core/stereo_processor.h"

namespace ostrel {
namespace {

struct GoldenCase {
  const char* name;
  double rate;
  ParameterValues values;
  std::uint64_t hash;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

// Loud, quiet, near-zero and silent stretches, and a DC step, from a fixed generator.
template <class T>
std::vector<T> goldenInput(std::size_t frames, std::uint32_t seed) {
  std::vector<T> s(frames);
  std::uint32_t x = seed;
  for (std::size_t i = 0; i < frames; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const double v = (static_cast<double>(x) / 4294967296.0) * 2.0 - 1.0;
    switch ((i / 300) % 5) {
      case 0:
        s[i] = static_cast<T>(v);
        break;
      case 1:
        s[i] = static_cast<T>(v * 1e-4);
        break;
      case 2:
        s[i] = static_cast<T>(v * 1e-25);
        break;
      case 3:
        s[i] = T(0);
        break;
      default:
        s[i] = T(0.75);
        break;
    }
  }
  return s;
}

// Blocks of both precisions in turn, on one state, as a host may call them.
std::uint64_t goldenHash(const GoldenCase& c) {
  constexpr std::size_t kFrames = 3000;
  StereoState state = makeStereoState(0x2545F491u, 0x9E3779B9u);
  const auto coefficients = computeBlockCoefficients(c.rate, c.values);
  test::BitHash hash;
  for (int block = 0; block < 4; ++block) {
    const auto seed = static_cast<std::uint32_t>(block + 1);
    if (block % 2 == 0) {
      auto left = goldenInput<float>(kFrames, seed);
      auto right = goldenInput<float>(kFrames, seed * 77u);
      const float* in[] = {left.data(), right.data()};
      std::vector<float> outL(kFrames), outR(kFrames);
      float* out[] = {outL.data(), outR.data()};
      processStereo(state, coefficients, in, out, static_cast<std::int32_t>(kFrames));
      for (std::size_t i = 0; i < kFrames; ++i) {
        hash.add(outL[i]);
        hash.add(outR[i]);
      }
    } else {
      auto left = goldenInput<double>(kFrames, seed);
      auto right = goldenInput<double>(kFrames, seed * 77u);
      const double* in[] = {left.data(), right.data()};
      std::vector<double> outL(kFrames), outR(kFrames);
      double* out[] = {outL.data(), outR.data()};
      processStereo(state, coefficients, in, out, static_cast<std::int32_t>(kFrames));
      for (std::size_t i = 0; i < kFrames; ++i) {
        hash.add(outL[i]);
        hash.add(outR[i]);
      }
    }
  }
  return hash.value();
}

class GoldenOutput : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenOutput, IsTheSameOnEveryTarget) {
  EXPECT_EQ(GetParam().hash, goldenHash(GetParam()))
      << std::hex << "hash 0x" << goldenHash(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, GoldenOutput,
    testing::Values(
        GoldenCase{"Defaults44100", 44100.0, {}, 0x7d78359ec0d88953u},
        GoldenCase{"Busy48000", 48000.0, {0.35f, 0.2f, 0.7f, 0.5f}, 0xc72fc8b16e1c229au},
        GoldenCase{"LongHold96000", 96000.0, {0.1f, 0.05f, 0.9f, 0.8f}, 0xe4586ceebf0fa7c8u},
        GoldenCase{"AllOff22050", 22050.0, {1.0f, 1.0f, 0.0f, 1.0f}, 0x51093954f1a245cdu},
        GoldenCase{"Hostile8000", 8000.0, {1.5f, -0.25f, 2.0f, -3.0f}, 0x69b10113038095ebu}),
    [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrel
