// A validator-style sweep of the VST 2 plug-in through its entry point: every common sample rate
// and some odd ones, block sizes from 1 to 4096 (those around the plug-in's own chunk sizes
// especially), parameter changes every 32 frames, both precisions. Every output sample must be
// finite and, unless the level alone scaled it there, not subnormal; and the output must not
// depend on the block size: a run in blocks of B frames gives the bits of the same run frame by
// frame, the parameters changed at the same frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "baseline_shell.h"
#include "vst2_probe_host.h"

namespace probe {
namespace {

constexpr std::int32_t kFrames = 16384;
constexpr std::int32_t kChangeEvery = 32;
constexpr std::int32_t kBlockSizes[] = {1,   2,   3,   4,   5,   7,   8,   31,   32,   33,
                                        63,  64,  65,  127, 128, 129, 255,  256,  480,  511,
                                        512, 513, 1000, 1024, 2047, 2048, 4095, 4096};

const Vst2Library& library() {
  static const Vst2Library lib(builtVst2Path());
  return lib;
}

// The built plug-in takes the fastest vector path this machine runs; the shell made here runs
// the baseline's.
const Vst2Library& baselineShell() {
  static const Vst2Library lib(makeBaselineShell);
  return lib;
}

using ParameterSet = std::array<float, 4>;

// A new set for every 32 frames: values across 0..1, Output from 1e-30 up.
std::vector<ParameterSet> schedule(std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<ParameterSet> sets(kFrames / kChangeEvery + 1);
  for (ParameterSet& p : sets) {
    p = {unit(random), unit(random), unit(random), unit(random)};
    switch (random() % 8) {  // the ends of the ranges, which switch stages on and off
      case 0:
        p[random() % 3] = static_cast<float>(random() % 2);
        break;
      case 1:
        p[3] = std::pow(10.0f, -30.0f * unit(random));
        break;
      case 2:
        p[3] = 1e-30f;
        break;
      default:
        break;
    }
  }
  return sets;
}

// Noise at several levels with stretches of digital silence, so that the near-zero guard works.
template <class Sample>
std::array<std::vector<Sample>, 2> input(std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::array<std::vector<Sample>, 2> in{std::vector<Sample>(kFrames), std::vector<Sample>(kFrames)};
  for (std::int32_t i = 0; i < kFrames; ++i) {
    const std::int32_t section = i / 2048;
    const double level = section % 4 == 3 ? 0.0 : std::pow(10.0, -3.0 * (section % 4));
    for (auto& channel : in) channel[static_cast<std::size_t>(i)] = static_cast<Sample>(level * unit(random));
  }
  return in;
}

double levelGain(float output) {
  if (std::isnan(output) || output == -std::numeric_limits<float>::infinity()) return 0.0;
  const double v = std::fabs(static_cast<double>(output));
  return v < 1.0 ? v : 1.0;
}

struct Run {
  std::array<std::vector<double>, 2> out;  // widened: floats widen exactly
  std::vector<std::int32_t> changes;       // the frames before which the parameters were set
};

// One fresh instance (its noise words from the same rand draws every time) through the whole
// input, in calls of at most `block` frames that never cross a change; the parameters are set
// before a call whenever 32 frames have passed since they were last set, or at the frames given.
template <class Sample>
Run process(const Vst2Library& plugin, float rate, std::int32_t block,
            const std::array<std::vector<Sample>, 2>& in, const std::vector<ParameterSet>& sets,
            const std::vector<std::int32_t>* changesAt) {
  std::srand(1);
  const Vst2Instance effect(plugin);
  effect.start(rate, block);
  Run run;
  std::array<std::vector<Sample>, 2> out{std::vector<Sample>(kFrames), std::vector<Sample>(kFrames)};
  std::int32_t lastChange = -kChangeEvery;
  std::size_t nextGiven = 0;
  for (std::int32_t start = 0; start < kFrames;) {
    bool change = false;
    if (changesAt == nullptr) {
      change = start - lastChange >= kChangeEvery;
    } else if (nextGiven < changesAt->size() && (*changesAt)[nextGiven] == start) {
      change = true;
      ++nextGiven;
    }
    if (change) {
      const ParameterSet& p = sets[static_cast<std::size_t>(start / kChangeEvery)];
      for (std::int32_t k = 0; k < 4; ++k) effect.setParameter(k, p[static_cast<std::size_t>(k)]);
      run.changes.push_back(start);
      lastChange = start;
    }
    std::int32_t n = std::min(block, kFrames - start);
    if (changesAt != nullptr && nextGiven < changesAt->size())
      n = std::min(n, (*changesAt)[nextGiven] - start);
    Sample* inputs[2] = {const_cast<Sample*>(in[0].data()) + start,
                         const_cast<Sample*>(in[1].data()) + start};
    Sample* outputs[2] = {out[0].data() + start, out[1].data() + start};
    effect.process(inputs, outputs, n);
    start += n;
  }
  for (std::size_t c = 0; c < 2; ++c) run.out[c].assign(out[c].begin(), out[c].end());
  return run;
}

std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }

class Sweep : public testing::TestWithParam<float> {};

template <class Sample>
void sweepAt(const Vst2Library& plugin, float rate) {
  const auto in = input<Sample>(static_cast<std::uint32_t>(rate));
  const auto sets = schedule(static_cast<std::uint32_t>(rate) + 1);
  for (std::int32_t block : kBlockSizes) {
    SCOPED_TRACE(testing::Message() << rate << " Hz, blocks of " << block << ", "
                                    << (sizeof(Sample) == 4 ? "single" : "double") << " precision");
    const Run run = process(plugin, rate, block, in, sets, nullptr);
    for (std::size_t c = 0; c < 2; ++c)
      for (std::int32_t i = 0; i < kFrames; ++i) {
        const double y = run.out[c][static_cast<std::size_t>(i)];
        ASSERT_TRUE(std::isfinite(y)) << "frame " << i << ": " << y;
        const bool subnormal = std::fabs(static_cast<Sample>(y)) < std::numeric_limits<Sample>::min() && y != 0.0;
        if (subnormal) {
          // Allowed only where the level scaled a normal value into the subnormal range.
          const std::size_t set = static_cast<std::size_t>(
              *(std::upper_bound(run.changes.begin(), run.changes.end(), i) - 1) / kChangeEvery);
          const double gain = levelGain(sets[set][3]);
          ASSERT_TRUE(gain > 0.0 && std::fabs(y) / gain >= std::numeric_limits<Sample>::min())
              << "subnormal at frame " << i << ": " << y << ", Output " << sets[set][3];
        }
      }
    // The same parameter changes, frame by frame (blocks of 1 against one of 4096).
    const Run reference = process(plugin, rate, block == 1 ? 4096 : 1, in, sets, &run.changes);
    for (std::size_t c = 0; c < 2; ++c)
      for (std::int32_t i = 0; i < kFrames; ++i)
        ASSERT_EQ(bitsOf(reference.out[c][static_cast<std::size_t>(i)]),
                  bitsOf(run.out[c][static_cast<std::size_t>(i)]))
            << "channel " << c << ", frame " << i;
  }
}

TEST_P(Sweep, CleanOutputWhateverTheBlockSize) {
  ASSERT_TRUE(library().loaded()) << library().error();
  sweepAt<float>(library(), GetParam());
  sweepAt<double>(library(), GetParam());
}

TEST_P(Sweep, CleanOutputWhateverTheBlockSizeOnTheBaselinePath) {
  sweepAt<float>(baselineShell(), GetParam());
  sweepAt<double>(baselineShell(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rates, Sweep,
                         testing::Values(11025.0f, 11026.0f, 12000.0f, 16000.0f, 22050.0f,
                                         24000.0f, 29400.0f, 32000.0f, 37800.0f, 44056.0f,
                                         44100.0f, 47999.0f, 48000.0f, 50000.0f, 64000.0f,
                                         76800.0f, 88200.0f, 96000.0f, 100000.0f, 110250.0f,
                                         144000.0f, 176400.0f, 191999.0f, 192000.0f),
                         [](const testing::TestParamInfo<float>& info) {
                           return std::to_string(static_cast<int>(info.param)) + "Hz";
                         });

}  // namespace
}  // namespace probe
