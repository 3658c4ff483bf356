#pragma once
// What the VST 3 tests share: the built bundle opened once through our host, fresh instances
// whose noise words come from the same rand draws as a fresh VST 2 instance's, and whole
// signals rendered in blocks.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "build_tree_path.h"
#include "platform/vst3/host/vst3_instance.h"
#include "platform/vst3/host/vst3_module.h"

namespace vst3test {

inline const vst3host::Vst3Module& module() {
  static const vst3host::Vst3Module opened(buildtree::systemPath(OSTREL_VST3_BUNDLE));
  return opened;
}

// Made after srand(1), as the VST 2 references are, and started.
inline std::unique_ptr<vst3host::Vst3Instance> startedInstance(
    double rate, std::int32_t block, vst3::int32 sampleSize,
    vst3::SpeakerArrangement arrangement = vst3::kStereoArrangement) {
  std::srand(1);
  auto instance = std::make_unique<vst3host::Vst3Instance>(module());
  EXPECT_TRUE(instance->ok()) << instance->error();
  if (arrangement != vst3::kStereoArrangement) {
    EXPECT_TRUE(instance->setArrangement(arrangement));
  }
  EXPECT_TRUE(instance->start(rate, block, sampleSize));
  return instance;
}

template <class Sample>
using Channels = std::vector<std::vector<Sample>>;

// The whole input through the instance in blocks of `block` frames; `pointsFor(start, n)` gives
// each block's parameter points.
template <class Sample, class Points>
Channels<Sample> renderInBlocks(vst3host::Vst3Instance& instance, const Channels<Sample>& in,
                                std::int32_t block, Points pointsFor) {
  const auto frames = static_cast<std::int32_t>(in[0].size());
  const auto count = static_cast<std::int32_t>(in.size());
  Channels<Sample> out(in.size(), std::vector<Sample>(in[0].size()));
  for (std::int32_t start = 0; start < frames; start += block) {
    const std::int32_t n = std::min(block, frames - start);
    std::vector<const Sample*> inputs;
    std::vector<Sample*> outputs;
    for (std::size_t ch = 0; ch < in.size(); ++ch) {
      inputs.push_back(in[ch].data() + start);
      outputs.push_back(out[ch].data() + start);
    }
    EXPECT_EQ(instance.process(inputs.data(), outputs.data(), count, n, pointsFor(start, n)),
              vst3::kResultOk);
  }
  return out;
}

template <class Sample>
Channels<Sample> renderInBlocks(vst3host::Vst3Instance& instance, const Channels<Sample>& in,
                                std::int32_t block) {
  return renderInBlocks(instance, in, block, [](std::int32_t, std::int32_t) {
    return std::vector<vst3host::ParameterPoint>{};
  });
}

// How many samples differ in their bits.
template <class Sample>
std::size_t differingSamples(const Channels<Sample>& a, const Channels<Sample>& b) {
  std::size_t differing = 0;
  for (std::size_t ch = 0; ch < a.size(); ++ch)
    for (std::size_t i = 0; i < a[ch].size(); ++i)
      if (std::memcmp(&a[ch][i], &b[ch][i], sizeof(Sample)) != 0) ++differing;
  return differing;
}

}  // namespace vst3test
