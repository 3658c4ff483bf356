// The sweep of sweep_test.cpp through the VST 3 plug-in, loaded from its bundle by our host:
// every common sample rate and some odd ones, block sizes from 1 to 4096, new values for all four
// parameters every 32 frames, both precisions. Here the changes arrive as the host's parameter
// points inside the blocks, at their offsets, so the plug-in splits the blocks itself: a run in
// blocks of B must give the bits of the same run frame by frame, and every sample must be
// finite and, unless the level alone put it there, not subnormal.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sweep_checks.h"
#include "sweep_plan.h"
#include "vst3/vst3_fixture.h"

namespace probe {
namespace {

using namespace sweep;
using vst3host::ParameterPoint;

template <class Sample>
struct Run {
  Stereo<Sample> out;
  std::vector<std::int32_t> changes;  // the frames at which a new set took effect
};

// One fresh instance through the whole input in blocks of `block`, a set of values at every
// multiple of kChangeEvery put as points into the block that holds it.
template <class Sample>
Run<Sample> process(float rate, std::int32_t block, const Stereo<Sample>& in,
                    const std::vector<ParameterSet>& sets) {
  const auto instance = vst3test::startedInstance(
      rate, block, sizeof(Sample) == sizeof(double) ? vst3::kSample64 : vst3::kSample32);
  Run<Sample> run;
  run.out = {std::vector<Sample>(kFrames), std::vector<Sample>(kFrames)};
  for (std::int32_t start = 0; start < kFrames; start += block) {
    const std::int32_t n = std::min(block, kFrames - start);
    std::vector<ParameterPoint> points;
    for (std::int32_t at = (start + kChangeEvery - 1) / kChangeEvery * kChangeEvery;
         at < start + n; at += kChangeEvery) {
      const ParameterSet& set = sets[static_cast<std::size_t>(at / kChangeEvery)];
      for (vst3::ParamID id = 0; id < 4; ++id) points.push_back({id, at - start, set[id]});
      run.changes.push_back(at);
    }
    const Sample* inputs[] = {in[0].data() + start, in[1].data() + start};
    Sample* outputs[] = {run.out[0].data() + start, run.out[1].data() + start};
    EXPECT_EQ(instance->process(inputs, outputs, 2, n, points), vst3::kResultOk);
  }
  return run;
}

template <class Sample>
void sweepAt(float rate) {
  const auto in = input<Sample>(static_cast<std::uint32_t>(rate));
  const auto sets = schedule(static_cast<std::uint32_t>(rate) + 1);
  const Run<Sample> frameByFrame = process(rate, 1, in, sets);
  ASSERT_NO_FATAL_FAILURE(expectClean(frameByFrame.out, frameByFrame.changes, sets));
  for (std::int32_t block : kBlockSizes) {
    if (block == 1) continue;
    SCOPED_TRACE(testing::Message() << rate << " Hz, blocks of " << block << ", "
                                    << (sizeof(Sample) == 4 ? "single" : "double") << " precision");
    const Run<Sample> run = process(rate, block, in, sets);
    ASSERT_NO_FATAL_FAILURE(expectSameBits(frameByFrame.out, run.out));
  }
}

class Vst3Sweep : public testing::TestWithParam<float> {};

TEST_P(Vst3Sweep, CleanOutputWhateverTheBlockSizeAndWhereverTheChangesFall) {
  ASSERT_NE(vst3test::module().factory(), nullptr) << vst3test::module().error();
  sweepAt<float>(GetParam());
  sweepAt<double>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rates, Vst3Sweep, testing::ValuesIn(kRates),
                         [](const testing::TestParamInfo<float>& info) {
                           return std::to_string(static_cast<int>(info.param)) + "Hz";
                         });

}  // namespace
}  // namespace probe
