// The sweep of sweep_test.cpp through the CLAP plug-in, loaded through clap_entry by the strict
// test host of tests/clap: the same rates, block sizes and parameter sets every 32 frames, both
// precisions. Every sample finite and not subnormal unless the level put it there; and a run in
// calls of B frames, each set sent as events at the start of the call it takes effect in, gives
// the bits of the same input in calls of 4096 frames with each set sent as events at its own
// frame inside them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "clap_test_host.h"
#include "sweep_checks.h"
#include "sweep_plan.h"

namespace probe {
namespace {

using namespace sweep;
using claphost::ParameterEvents;
using claphost::PluginHandle;

constexpr std::uint32_t kLongCall = 4096;

template <class Sample>
struct Run {
  Stereo<Sample> out;
  std::vector<std::int32_t> changes;
};

// A fresh instance (its noise words from the same rand draws every time) through the whole
// input, walked as sweep_plan.h says; a set goes to the plug-in as four events at the start of
// the next call.
template <class Sample>
Run<Sample> walkInCalls(claphost::TestHost& host, float rate, std::int32_t block,
                        const Stereo<Sample>& in, const std::vector<ParameterSet>& sets) {
  std::srand(1);
  PluginHandle plugin(host);
  Run<Sample> run;
  if (!plugin.valid() || !plugin.start(rate, 1, kLongCall)) return run;
  run.out = {std::vector<Sample>(kFrames), std::vector<Sample>(kFrames)};
  host.onAudioThread([&] {
    ParameterEvents events;
    walk(
        block, sets, nullptr, run.changes,
        [&](const ParameterSet& p) {
          for (clap_id k = 0; k < 4; ++k) events.add(0, k, p[k]);
          return true;
        },
        [&](std::int32_t start, std::int32_t n) {
          Sample* inputs[2] = {const_cast<Sample*>(in[0].data()) + start,
                               const_cast<Sample*>(in[1].data()) + start};
          Sample* outputs[2] = {run.out[0].data() + start, run.out[1].data() + start};
          const clap_process_status status =
              plugin.process<Sample>(inputs, outputs, static_cast<std::uint32_t>(n), &events);
          events.clear();
          return status == CLAP_PROCESS_CONTINUE;
        });
  });
  return run;
}

// The same changes as events inside calls of 4096 frames, each at its own frame.
template <class Sample>
Stereo<Sample> renderInLongCalls(claphost::TestHost& host, float rate, const Stereo<Sample>& in,
                                 const std::vector<ParameterSet>& sets,
                                 const std::vector<std::int32_t>& changes) {
  std::srand(1);
  PluginHandle plugin(host);
  if (!plugin.valid() || !plugin.start(rate, 1, kLongCall)) return {};
  Stereo<Sample> out{std::vector<Sample>(kFrames), std::vector<Sample>(kFrames)};
  host.onAudioThread([&] {
    ParameterEvents events;
    std::size_t next = 0;
    for (std::int32_t start = 0; start < kFrames; start += static_cast<std::int32_t>(kLongCall)) {
      const std::int32_t n = std::min<std::int32_t>(kLongCall, kFrames - start);
      events.clear();
      for (; next < changes.size() && changes[next] < start + n; ++next) {
        const ParameterSet& p = sets[static_cast<std::size_t>(changes[next] / kChangeEvery)];
        for (clap_id k = 0; k < 4; ++k)
          if (!events.add(static_cast<std::uint32_t>(changes[next] - start), k, p[k])) {
            ADD_FAILURE() << "more events than a call holds";
            return;
          }
      }
      Sample* inputs[2] = {const_cast<Sample*>(in[0].data()) + start,
                           const_cast<Sample*>(in[1].data()) + start};
      Sample* outputs[2] = {out[0].data() + start, out[1].data() + start};
      ASSERT_EQ(CLAP_PROCESS_CONTINUE,
                plugin.process<Sample>(inputs, outputs, static_cast<std::uint32_t>(n), &events));
    }
  });
  return out;
}

template <class Sample>
void sweepAt(claphost::TestHost& host, float rate) {
  const auto in = input<Sample>(static_cast<std::uint32_t>(rate));
  const auto sets = schedule(static_cast<std::uint32_t>(rate) + 1);
  for (std::int32_t block : kBlockSizes) {
    SCOPED_TRACE(testing::Message() << rate << " Hz, calls of " << block << ", "
                                    << (sizeof(Sample) == 4 ? "single" : "double") << " precision");
    const Run<Sample> run = walkInCalls(host, rate, block, in, sets);
    ASSERT_EQ(static_cast<std::size_t>(kFrames), run.out[0].size());
    ASSERT_NO_FATAL_FAILURE(expectClean(run.out, run.changes, sets));
    const Stereo<Sample> reference = renderInLongCalls(host, rate, in, sets, run.changes);
    ASSERT_EQ(static_cast<std::size_t>(kFrames), reference[0].size());
    ASSERT_NO_FATAL_FAILURE(expectSameBits(reference, run.out));
  }
}

class ClapSweep : public testing::TestWithParam<float> {};

TEST_P(ClapSweep, CleanOutputWhateverTheBlockSize) {
  ASSERT_TRUE(claphost::builtLibrary().loaded()) << claphost::builtLibrary().error();
  claphost::TestHost host;
  sweepAt<float>(host, GetParam());
  sweepAt<double>(host, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rates, ClapSweep, testing::ValuesIn(kRates),
                         [](const testing::TestParamInfo<float>& info) {
                           return std::to_string(static_cast<int>(info.param)) + "Hz";
                         });

}  // namespace
}  // namespace probe
