// Renders through the CLAP plug-in against the VST 2 plug-in's, both made from the same rand
// draws and so with the same noise words: the same bits, in both precisions, at every rate and
// block size here, separate buffers or in place. Parameter events land on their own frames: a
// block with events inside gives the bits of the VST 2 plug-in called in pieces split there.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "host_fixture.h"
#include "tests/test_signal.h"
#include "vst2_probe_host.h"

namespace claphost {
namespace {

template <class Sample>
using Stereo = std::array<std::vector<Sample>, 2>;
using Values = std::array<float, 4>;

constexpr unsigned kSeed = 4242u;
constexpr std::array<Values, 4> kSets{{{0.618f, 0.618f, 0.382f, 1.0f},
                                       {0.35f, 0.2f, 0.7f, 0.5f},
                                       {1.0f, 1.0f, 0.0f, 1.0f},
                                       {0.05f, 0.9f, 0.1f, 0.8f}}};

// Samples compared and samples that differed, over the whole program, for the summary.
std::uint64_t comparedSamples = 0;
std::uint64_t differingSamples = 0;

class Summary : public testing::Environment {
 public:
  void TearDown() override {
    std::printf("CLAP against VST 2: %llu samples compared bit for bit, %llu differ\n",
                static_cast<unsigned long long>(comparedSamples),
                static_cast<unsigned long long>(differingSamples));
  }
};
const auto* const kSummary = testing::AddGlobalTestEnvironment(new Summary);

const probe::Vst2Library& vst2() {
  static const probe::Vst2Library lib(probe::builtVst2Path());
  return lib;
}

template <class Sample>
Stereo<Sample> signal(std::size_t frames) {
  Stereo<Sample> s{std::vector<Sample>(frames), std::vector<Sample>(frames)};
  testsignal::fill(s, 17u, 300);
  return s;
}

template <class Sample>
std::uint64_t countMismatches(const Stereo<Sample>& expected, const Stereo<Sample>& actual) {
  using Bits = std::conditional_t<sizeof(Sample) == 8, std::uint64_t, std::uint32_t>;
  std::uint64_t mismatches = 0;
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t i = 0; i < expected[c].size(); ++i) {
      ++comparedSamples;
      if (std::bit_cast<Bits>(expected[c][i]) != std::bit_cast<Bits>(actual[c][i])) {
        ++differingSamples;
        if (++mismatches <= 3)
          ADD_FAILURE() << "channel " << c << " frame " << i << ": VST 2 " << expected[c][i]
                        << ", CLAP " << actual[c][i];
      }
    }
  return mismatches;
}

// A change of values before frame `at` of the whole render.
struct Change {
  std::size_t at;
  Values values;
};

// The VST 2 plug-in through the whole input in calls of at most `block` frames, split at the
// changes as well, each change set before the call that starts at it.
template <class Sample>
Stereo<Sample> renderVst2(float rate, std::uint32_t block, const Stereo<Sample>& in,
                          const std::vector<Change>& changes) {
  std::srand(kSeed);
  const probe::Vst2Instance effect(vst2());
  effect.start(rate, static_cast<std::int32_t>(block));
  const std::size_t frames = in[0].size();
  Stereo<Sample> out{std::vector<Sample>(frames), std::vector<Sample>(frames)};
  std::size_t next = 0;
  for (std::size_t at = 0; at < frames;) {
    for (; next < changes.size() && changes[next].at <= at; ++next)
      for (std::int32_t k = 0; k < 4; ++k) effect.setParameter(k, changes[next].values[k]);
    const std::size_t blockEnd = (at / block + 1) * block;
    std::size_t end = std::min(frames, blockEnd);
    if (next < changes.size()) end = std::min(end, changes[next].at);
    Sample* inputs[] = {const_cast<Sample*>(in[0].data()) + at, const_cast<Sample*>(in[1].data()) + at};
    Sample* outputs[] = {out[0].data() + at, out[1].data() + at};
    effect.process(inputs, outputs, static_cast<std::int32_t>(end - at));
    at = end;
  }
  return out;
}

// The CLAP plug-in through the same input in calls of `block` frames; each change is an event
// of the call it falls in, at its offset there. In place: the host's buffers hold the input
// and get the output.
template <class Sample>
Stereo<Sample> renderClap(TestHost& host, double rate, std::uint32_t block, bool inPlace,
                          const Stereo<Sample>& in, const std::vector<Change>& changes) {
  std::srand(kSeed);
  PluginHandle plugin(host);
  EXPECT_TRUE(plugin.valid());
  if (!plugin.valid() || !plugin.start(rate, 1, block)) return {};
  const std::size_t frames = in[0].size();
  Stereo<Sample> out{std::vector<Sample>(frames), std::vector<Sample>(frames)};
  Stereo<Sample> work = in;
  host.onAudioThread([&] {
    ParameterEvents events;
    std::size_t next = 0;
    for (std::size_t at = 0; at < frames; at += block) {
      const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(block, frames - at));
      events.clear();
      for (; next < changes.size() && changes[next].at < at + n; ++next)
        for (clap_id k = 0; k < 4; ++k)
          events.add(static_cast<std::uint32_t>(changes[next].at - at), k, changes[next].values[k]);
      Sample* inputs[] = {work[0].data() + at, work[1].data() + at};
      Sample* outputs[] = {out[0].data() + at, out[1].data() + at};
      ASSERT_EQ(CLAP_PROCESS_CONTINUE,
                plugin.process<Sample>(inputs, inPlace ? inputs : outputs, n, &events));
    }
  });
  return inPlace ? work : out;
}

using RenderCase = std::tuple<double, std::uint32_t, bool>;

class BitIdentity : public ClapHostTest, public testing::WithParamInterface<RenderCase> {
 protected:
  template <class Sample>
  void compare() {
    const auto [rate, block, inPlace] = GetParam();
    constexpr std::size_t kFrames = 12288;
    const Stereo<Sample> input = signal<Sample>(kFrames);
    // The four sets in turn, each at the first call that starts past its quarter.
    std::vector<Change> changes;
    for (std::size_t q = 0; q < 4; ++q)
      changes.push_back({(q * kFrames / 4 + block - 1) / block * block, kSets[q]});
    const Stereo<Sample> expected =
        renderVst2<Sample>(static_cast<float>(rate), block, input, changes);
    const Stereo<Sample> actual = renderClap<Sample>(host_, rate, block, inPlace, input, changes);
    ASSERT_EQ(kFrames, actual[0].size());
    EXPECT_EQ(0u, countMismatches(expected, actual));
  }
};

TEST_P(BitIdentity, SinglePrecisionEqualsTheVst2Plugin) { compare<float>(); }
TEST_P(BitIdentity, DoublePrecisionEqualsTheVst2Plugin) { compare<double>(); }

std::string caseName(const testing::TestParamInfo<RenderCase>& info) {
  const auto [rate, block, inPlace] = info.param;
  return std::to_string(static_cast<int>(rate)) + "Hz_Block" + std::to_string(block) +
         (inPlace ? "_InPlace" : "_Separate");
}

INSTANTIATE_TEST_SUITE_P(Renders, BitIdentity,
                         testing::Combine(testing::Values(44100.0, 48000.0, 96000.0),
                                          testing::Values(1u, 37u, 512u, 4096u),
                                          testing::Bool()),
                         caseName);

// Events inside blocks, at the first and last frames, several in one block, several at one
// frame (the last wins), and past a block's end (from the next call on).
class SampleAccurateEvents : public ClapHostTest {
 protected:
  template <class Sample>
  void compare() {
    constexpr std::size_t kFrames = 3 * 4096;
    const Stereo<Sample> input = signal<Sample>(kFrames);
    const std::vector<Change> changes{
        {0, kSets[1]},    {1, kSets[2]},     {2, kSets[3]},     {100, kSets[1]},
        {511, kSets[0]},  {512, kSets[3]},   {4095, kSets[2]},  {4096, kSets[1]},
        {4097, kSets[0]}, {6000, kSets[3]},  {8191, kSets[1]},  {8192 + 77, kSets[2]}};
    const Stereo<Sample> expected = renderVst2<Sample>(48000.0f, 4096, input, changes);
    const Stereo<Sample> actual = renderClap<Sample>(host_, 48000.0, 4096, false, input, changes);
    ASSERT_EQ(kFrames, actual[0].size());
    EXPECT_EQ(0u, countMismatches(expected, actual));
  }
};

TEST_F(SampleAccurateEvents, SinglePrecision) { compare<float>(); }
TEST_F(SampleAccurateEvents, DoublePrecision) { compare<double>(); }

// An event past the end of its call takes effect at the next call; one out of order, where the
// rendering stands. Against the VST 2 plug-in with the values set at those frames.
TEST_F(SampleAccurateEvents, EventsPastTheBlockOrOutOfOrder) {
  constexpr std::uint32_t kBlock = 256;
  const Stereo<float> input = signal<float>(3 * kBlock);
  const std::vector<Change> expectedChanges{{100, kSets[3]}, {kBlock, kSets[1]}, {2 * kBlock + 50, kSets[2]}};
  const Stereo<float> expected = renderVst2<float>(44100.0f, kBlock, input, expectedChanges);

  std::srand(kSeed);
  PluginHandle plugin(host_);
  ASSERT_TRUE(plugin.valid());
  ASSERT_TRUE(plugin.start(44100.0, 1, kBlock));
  Stereo<float> out{std::vector<float>(3 * kBlock), std::vector<float>(3 * kBlock)};
  host_.onAudioThread([&] {
    ParameterEvents events;
    const auto call = [&](std::size_t at) {
      float* in[] = {const_cast<float*>(input[0].data()) + at, const_cast<float*>(input[1].data()) + at};
      float* o[] = {out[0].data() + at, out[1].data() + at};
      ASSERT_EQ(CLAP_PROCESS_CONTINUE, plugin.process<float>(in, o, kBlock, &events));
    };
    for (clap_id k = 0; k < 4; ++k) events.add(100, k, kSets[3][k]);
    for (clap_id k = 0; k < 4; ++k) events.add(kBlock + 900, k, kSets[1][k]);  // past the end
    call(0);
    events.clear();
    call(kBlock);
    events.clear();
    for (clap_id k = 0; k < 4; ++k) events.add(50, k, kSets[2][k]);
    events.add(10, 0, kSets[2][0]);  // out of order: applied at 50, where the rendering stands
    call(2 * kBlock);
  });
  EXPECT_EQ(0u, countMismatches(expected, out));
}

// Buffers the plug-in cannot serve are an error, with the events still applied and the signal
// state untouched: the next proper call continues as if the broken one had not come.
TEST_F(SampleAccurateEvents, UnservableBuffersAreAnErrorAndChangeNoState) {
  constexpr std::uint32_t kBlock = 128;
  const Stereo<float> input = signal<float>(2 * kBlock);
  const Stereo<float> expected =
      renderVst2<float>(44100.0f, kBlock, input, {{kBlock, kSets[1]}});
  std::srand(kSeed);
  PluginHandle plugin(host_);
  ASSERT_TRUE(plugin.valid());
  ASSERT_TRUE(plugin.start(44100.0, 1, kBlock));
  Stereo<float> out{std::vector<float>(2 * kBlock), std::vector<float>(2 * kBlock)};
  host_.onAudioThread([&] {
    float* in0[] = {const_cast<float*>(input[0].data()), const_cast<float*>(input[1].data())};
    float* out0[] = {out[0].data(), out[1].data()};
    ASSERT_EQ(CLAP_PROCESS_CONTINUE, plugin.process<float>(in0, out0, kBlock));
    ParameterEvents events;
    for (clap_id k = 0; k < 4; ++k) events.add(0, k, kSets[1][k]);
    std::vector<float> scratch(kBlock, 3.0f);
    float* missing[] = {scratch.data(), nullptr};
    EXPECT_EQ(CLAP_PROCESS_ERROR, plugin.process<float>(in0, missing, kBlock, &events));
    EXPECT_EQ(CLAP_PROCESS_ERROR, plugin.process<float>(missing, out0, kBlock));
    float* in1[] = {const_cast<float*>(input[0].data()) + kBlock,
                    const_cast<float*>(input[1].data()) + kBlock};
    float* out1[] = {out[0].data() + kBlock, out[1].data() + kBlock};
    ASSERT_EQ(CLAP_PROCESS_CONTINUE, plugin.process<float>(in1, out1, kBlock));
  });
  EXPECT_EQ(0u, countMismatches(expected, out));
}

// reset and a new activation start again from the instance's first state: the bits of a fresh
// VST 2 instance made from the same draws.
TEST_F(SampleAccurateEvents, ResetAndReactivationStartAfresh) {
  constexpr std::uint32_t kBlock = 512;
  const Stereo<double> input = signal<double>(kBlock);
  const Stereo<double> expected = renderVst2<double>(96000.0f, kBlock, input, {});
  std::srand(kSeed);
  PluginHandle plugin(host_);
  ASSERT_TRUE(plugin.valid());
  Stereo<double> out{std::vector<double>(kBlock), std::vector<double>(kBlock)};
  const auto render = [&] {
    double* in[] = {const_cast<double*>(input[0].data()), const_cast<double*>(input[1].data())};
    double* o[] = {out[0].data(), out[1].data()};
    ASSERT_EQ(CLAP_PROCESS_CONTINUE, plugin.process<double>(in, o, kBlock));
  };
  ASSERT_TRUE(plugin.start(96000.0, 1, kBlock));
  host_.onAudioThread([&] {
    render();
    render();
    plugin.proxy().reset();
    render();
  });
  EXPECT_EQ(0u, countMismatches(expected, out));
  plugin.stop();
  ASSERT_TRUE(plugin.start(96000.0, 1, kBlock));
  host_.onAudioThread(render);
  EXPECT_EQ(0u, countMismatches(expected, out));
}

}  // namespace
}  // namespace claphost
