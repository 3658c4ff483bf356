// The sweep of sweep_test.cpp through the Audio Unit: the module loaded as a host loads it, two
// channels (two kernels), the same rates, block sizes and parameter changes every 32 frames. Every
// sample finite and not subnormal unless the level put it there, and a run in render calls of B
// frames gives the bits of the same run frame by frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "au/OstrelRegistration.h"
#include "audio_unit_host.h"
#include "sweep_checks.h"
#include "sweep_plan.h"

namespace probe {
namespace {

using namespace sweep;

AudioComponent component() {
  static const AudioComponent c = [] {
    std::string error;
    const AudioComponentDescription description{kOstrelComponentType, kOstrelComponentSubType,
                                                kOstrelComponentManufacturer, 0, 0};
    const AudioComponent loaded = au_host::loadComponent(
        OSTREL_AU_MODULE, {description, kOstrelComponentName, kOstrelVersion, kOstrelEntryName},
        error);
    if (loaded == nullptr) ADD_FAILURE() << error;
    return loaded;
  }();
  return c;
}

struct Rendered {
  Stereo<float> out;
  std::vector<std::int32_t> changes;
  OSStatus status = noErr;
};

// A fresh instance (its kernels seeded from the same rand draws every time) through the whole
// input in render calls of at most `block` frames, walked as sweep_plan.h says.
Rendered render(float rate, std::int32_t block, const Stereo<float>& in,
                const std::vector<ParameterSet>& sets, const std::vector<std::int32_t>* changesAt) {
  Rendered run;
  au_host::HostedUnit host;
  if ((run.status = host.open(component())) != noErr ||
      (run.status = host.setFormat(rate, 2)) != noErr ||
      (run.status = host.setMaximumFramesPerSlice(4096)) != noErr)
    return run;
  std::srand(1);
  if ((run.status = host.initialize()) != noErr) return run;
  Stereo<float> source = in;
  run.out = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
  walk(
      block, sets, changesAt, run.changes,
      [&](const ParameterSet& p) {
        for (UInt32 k = 0; k < 4; ++k)
          if ((run.status = host.setParameter(k, p[k])) != noErr) return false;
        return true;
      },
      [&](std::int32_t start, std::int32_t n) {
        float* inputs[2] = {source[0].data() + start, source[1].data() + start};
        float* outputs[2] = {run.out[0].data() + start, run.out[1].data() + start};
        au_host::BufferList inList(inputs, 2, static_cast<UInt32>(n));
        au_host::BufferList outList(outputs, 2, static_cast<UInt32>(n));
        run.status = host.render(inList.list(), outList.list(), static_cast<UInt32>(n));
        return run.status == noErr;
      });
  return run;
}

class AudioUnitSweep : public testing::TestWithParam<float> {};

TEST_P(AudioUnitSweep, CleanOutputWhateverTheBlockSize) {
  ASSERT_NE(component(), nullptr);
  const float rate = GetParam();
  const auto in = input<float>(static_cast<std::uint32_t>(rate));
  const auto sets = schedule(static_cast<std::uint32_t>(rate) + 1);
  for (std::int32_t block : kBlockSizes) {
    SCOPED_TRACE(testing::Message() << rate << " Hz, render calls of " << block << " frames");
    const Rendered run = render(rate, block, in, sets, nullptr);
    ASSERT_EQ(noErr, run.status);
    ASSERT_NO_FATAL_FAILURE(expectClean(run.out, run.changes, sets));
    const Rendered reference = render(rate, block == 1 ? 4096 : 1, in, sets, &run.changes);
    ASSERT_EQ(noErr, reference.status);
    ASSERT_NO_FATAL_FAILURE(expectSameBits(reference.out, run.out));
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, AudioUnitSweep, testing::ValuesIn(kRates),
                         [](const testing::TestParamInfo<float>& info) {
                           return std::to_string(static_cast<int>(info.param)) + "Hz";
                         });

}  // namespace
}  // namespace probe
