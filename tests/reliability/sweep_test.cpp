// A validator-style sweep of the VST 2 plug-in through its entry point: every common sample rate
// and some odd ones, block sizes from 1 to 4096 (those around the plug-in's own chunk sizes
// especially), parameter changes every 32 frames, both precisions. Every output sample must be
// finite and, unless the level alone scaled it there, not subnormal; and the output must not
// depend on the block size: a run in blocks of B frames gives the bits of the same run frame by
// frame, the parameters changed at the same frames.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "baseline_shell.h"
#include "sweep_checks.h"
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

template <class Sample>
struct Run {
  Stereo<Sample> out;
  std::vector<std::int32_t> changes;  // the frames before which the parameters were set
};

// One fresh instance (its noise words from the same rand draws every time) through the whole
// input, walked as sweep_plan.h says.
template <class Sample>
Run<Sample> process(const Vst2Library& plugin, float rate, std::int32_t block,
                    const Stereo<Sample>& in, const std::vector<ParameterSet>& sets,
                    const std::vector<std::int32_t>* changesAt) {
  std::srand(1);
  const Vst2Instance effect(plugin);
  effect.start(rate, block);
  Run<Sample> run;
  run.out = {std::vector<Sample>(kFrames), std::vector<Sample>(kFrames)};
  walk(
      block, sets, changesAt, run.changes,
      [&](const ParameterSet& p) {
        for (std::int32_t k = 0; k < 4; ++k) effect.setParameter(k, p[static_cast<std::size_t>(k)]);
        return true;
      },
      [&](std::int32_t start, std::int32_t n) {
        Sample* inputs[2] = {const_cast<Sample*>(in[0].data()) + start,
                             const_cast<Sample*>(in[1].data()) + start};
        Sample* outputs[2] = {run.out[0].data() + start, run.out[1].data() + start};
        effect.process(inputs, outputs, n);
        return true;
      });
  return run;
}

class Sweep : public testing::TestWithParam<float> {};

template <class Sample>
void sweepAt(const Vst2Library& plugin, float rate) {
  const auto in = input<Sample>(static_cast<std::uint32_t>(rate));
  const auto sets = schedule(static_cast<std::uint32_t>(rate) + 1);
  for (std::int32_t block : kBlockSizes) {
    SCOPED_TRACE(testing::Message() << rate << " Hz, blocks of " << block << ", "
                                    << (sizeof(Sample) == 4 ? "single" : "double") << " precision");
    const Run<Sample> run = process(plugin, rate, block, in, sets, nullptr);
    ASSERT_NO_FATAL_FAILURE(expectClean(run.out, run.changes, sets));
    // The same parameter changes, frame by frame (blocks of 1 against one of 4096).
    const Run<Sample> reference =
        process(plugin, rate, block == 1 ? 4096 : 1, in, sets, &run.changes);
    ASSERT_NO_FATAL_FAILURE(expectSameBits(reference.out, run.out));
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
