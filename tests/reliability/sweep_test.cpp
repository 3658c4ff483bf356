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
#include "sweep_plan.h"
#include "vst2_probe_host.h"

namespace probe {
namespace {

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

using namespace sweep;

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
        const std::size_t set = static_cast<std::size_t>(
            *(std::upper_bound(run.changes.begin(), run.changes.end(), i) - 1) / kChangeEvery);
        ASSERT_TRUE(subnormalOnlyFromTheLevel(static_cast<Sample>(y), sets[set][3]))
            << "subnormal at frame " << i << ": " << y << ", Output " << sets[set][3];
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

INSTANTIATE_TEST_SUITE_P(Rates, Sweep, testing::ValuesIn(kRates),
                         [](const testing::TestParamInfo<float>& info) {
                           return std::to_string(static_cast<int>(info.param)) + "Hz";
                         });

}  // namespace
}  // namespace probe
