// Rendering as a host does it: every channel count, in place and not, with each kernel's output
// checked sample for sample; the lifecycle points that make new kernels or clear them; bypass;
// silence; repeated sample times; and render calls the unit must refuse.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <unordered_map>
#include <vector>

#include "core/parameters.h"
#include "core/stereo_processor.h"
#include "core/tail_length.h"
#include "tests/au/kernel_reference.h"
#include "tests/au/ostrel_host.h"
#include "tests/au/x87_control.h"

namespace ostrel_au_test {
namespace {

using Channels = std::vector<std::vector<float>>;

constexpr UInt32 kDefaultMaxFramesPerSlice = 1156;  // what the SDK allows until told otherwise
const ostrel::ParameterValues kBusy{0.3f, 0.4f, 0.7f, 0.5f};  // every stage acts

// The unit's in-place property, and whether the host hands it one buffer list for input and
// output or two.
struct Layout {
  bool unitInPlace;
  bool hostInPlace;
};

class Rendering : public OstrelUnit {
 protected:
  void configure(UInt32 channels, Float64 rate, Layout layout) {
    layout_ = layout;
    ASSERT_EQ(host.setFormat(rate, channels), noErr);
    ASSERT_EQ(host.setProperty(kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global, 0,
                               UInt32{layout.unitInPlace}),
              noErr);
  }

  void setParameters(const ostrel::ParameterValues& p) {
    ASSERT_EQ(host.setParameter(ostrel::kParamA, p.downRez), noErr);
    ASSERT_EQ(host.setParameter(ostrel::kParamB, p.bright), noErr);
    ASSERT_EQ(host.setParameter(ostrel::kParamC, p.bassis), noErr);
    ASSERT_EQ(host.setParameter(ostrel::kParamD, p.output), noErr);
  }

  // Renders the channels in one call; the input arrays are left as they came unless the host
  // renders in place.
  Channels render(const Channels& in, AudioUnitRenderActionFlags* flags = nullptr,
                  bool inputSilent = false) {
    const auto channels = UInt32(in.size());
    const auto frames = UInt32(channels ? in[0].size() : 0);
    Channels source = in;
    Channels out(channels, std::vector<float>(frames, kUnwritten));
    std::vector<float*> sourcePointers, destPointers;
    for (auto& s : source) sourcePointers.push_back(s.data());
    for (auto& d : out) destPointers.push_back(d.data());
    au_host::BufferList inList(sourcePointers.data(), channels, frames);
    au_host::BufferList outList(destPointers.data(), channels, frames);
    status = host.render(inList.list(), layout_.hostInPlace ? inList.list() : outList.list(),
                         frames, flags, inputSilent);
    if (layout_.hostInPlace) return source;
    EXPECT_EQ(source, in) << "input changed";
    return out;
  }

  static Channels signals(std::size_t channels, std::size_t frames, unsigned seed) {
    Channels in;
    for (std::size_t c = 0; c < channels; ++c) in.push_back(testSignal(frames, seed + unsigned(c)));
    return in;
  }

  static Channels slice(const Channels& in, std::size_t from, std::size_t count) {
    Channels s;
    for (const auto& ch : in) s.emplace_back(ch.begin() + long(from), ch.begin() + long(from + count));
    return s;
  }

  static constexpr float kUnwritten = 12345.0f;
  Layout layout_{true, false};
  OSStatus status = noErr;
};

struct RenderCase {
  UInt32 channels;
  Float64 rate;
  Layout layout;
};

void PrintTo(const RenderCase& c, std::ostream* os) {
  *os << c.channels << " channels, " << c.rate << " Hz, unit "
      << (c.layout.unitInPlace ? "in place" : "apart") << ", host "
      << (c.layout.hostInPlace ? "in place" : "apart");
}

class EveryLayout : public Rendering, public ::testing::WithParamInterface<RenderCase> {};

// One kernel per channel, reset and seeded in channel order at initialisation, each reading
// and writing its own channel, over several calls of uneven size. The unit runs kernels two at
// a time (an odd channel alone): what each writes is still what it would write on its own.
TEST_P(EveryLayout, EachChannelIsItsOwnKernel) {
  const RenderCase& rc = GetParam();
  configure(rc.channels, rc.rate, rc.layout);
  setParameters(kBusy);
  const std::vector<std::uint32_t> seeds = seedsAfter(1234u + rc.channels, rc.channels);
  ASSERT_EQ(host.initialize(), noErr);

  const Channels in = signals(rc.channels, 1000, 7);
  std::vector<KernelReference> reference;
  for (std::uint32_t s : seeds) reference.emplace_back(s);
  std::size_t at = 0;
  for (std::size_t block : {256u, 1u, 600u, 143u}) {
    const Channels out = render(slice(in, at, block));
    ASSERT_EQ(status, noErr);
    for (UInt32 c = 0; c < rc.channels; ++c) {
      const std::vector<float> expected =
          reference[c].process(slice(in, at, block)[c], rc.rate, kBusy);
      ASSERT_EQ(out[c], expected) << "channel " << c << " at frame " << at;
    }
    at += block;
  }
}

INSTANTIATE_TEST_SUITE_P(
    ChannelsRatesAndBuffers, EveryLayout,
    ::testing::Values(RenderCase{2, 44100, {true, false}}, RenderCase{2, 44100, {true, true}},
                      RenderCase{2, 96000, {false, false}}, RenderCase{2, 48000, {false, true}},
                      RenderCase{1, 44100, {true, true}}, RenderCase{1, 22050, {false, false}},
                      RenderCase{3, 48000, {false, true}}, RenderCase{3, 44100, {true, false}},
                      RenderCase{6, 48000, {false, false}}, RenderCase{6, 44100, {true, true}}));

// The kernel's output is the stereo processor's left channel for the same word, except where
// the extended-precision dither decides a rounding: rare, and then one float apart.
TEST_F(Rendering, MatchesTheStereoPathExceptAtRareRoundingSamples) {
  configure(1, 44100, {true, false});
  setParameters(kBusy);
  const std::uint32_t seed = seedsAfter(99, 1)[0];
  ASSERT_EQ(host.initialize(), noErr);

  ostrel::StereoState stereo = ostrel::makeStereoState(seed, 0x12345678u);
  const ostrel::BlockCoefficients c = ostrel::computeBlockCoefficients(44100.0, kBusy);
  int differing = 0, frames = 0;
  for (int block = 0; block < 40; ++block) {
    const Channels in = signals(1, 1024, 100 + unsigned(block));
    const Channels out = render(in);
    ASSERT_EQ(status, noErr);
    std::vector<float> left(in[0].size()), right(in[0].size());
    const float* inputs[2] = {in[0].data(), in[0].data()};
    float* outputs[2] = {left.data(), right.data()};
    ostrel::processStereo(stereo, c, inputs, outputs, std::int32_t(left.size()));
    for (std::size_t k = 0; k < left.size(); ++k, ++frames) {
      if (out[0][k] == left[k]) continue;
      ++differing;
      EXPECT_TRUE(out[0][k] == std::nextafter(left[k], 2.0f) ||
                  out[0][k] == std::nextafter(left[k], -2.0f))
          << out[0][k] << " vs " << left[k];
    }
  }
  EXPECT_LT(differing, frames / 1000);
}

// The xorshift step undone: the word whose advance gives w.
std::uint32_t retreatNoise(std::uint32_t w) {
  w ^= (w << 5) ^ (w << 10) ^ (w << 15) ^ (w << 20) ^ (w << 25) ^ (w << 30);
  w ^= w >> 17;
  w ^= (w << 13) ^ (w << 26);
  return w;
}

// A frame where the extended-precision dither decides the rounding, brought about through the
// component: with Bright and Bassis off and DownRez 1, a constant input x comes out as
// (x / downRezNorm) × Output, here 0x1.a13b86ffffffep-1, two doubles below a midpoint between
// floats. With the advanced word 3163677884 the kernel's extended sum crosses the midpoint and
// the stereo path's double sum does not. The rand seed is searched for so that the kernel's
// word reaches that value at some frame k.
class RoundingFrame : public Rendering {
 protected:
  static constexpr float kInput = 0x1.40c15ep-1f;
  static constexpr float kOutputLevel = 0x1.4dp-1f;
  static constexpr std::uint32_t kDecidingWord = 3163677884u;
  static constexpr float kKernelWrites = 0x1.a13b88p-1f;
  static constexpr float kStereoWrites = 0x1.a13b86p-1f;
  static constexpr std::size_t kFrames = 65536;
  const ostrel::ParameterValues kSettings{1.0f, 1.0f, 0.0f, kOutputLevel};

  void SetUp() override {
    Rendering::SetUp();
    // seed -> frame at which its advanced word is the deciding word
    std::unordered_map<std::uint32_t, std::size_t> frameOf;
    std::uint32_t w = kDecidingWord;
    for (std::size_t k = 0; k < kFrames; ++k) {
      w = retreatNoise(w);
      if (k >= 2) frameOf.emplace(w, k);
    }
    for (unsigned candidate = 1; candidate < (1u << 22) && !found; ++candidate) {
      std::srand(candidate);
      const auto it = frameOf.find(0u - static_cast<std::uint32_t>(std::rand()));
      if (it == frameOf.end()) continue;
      found = true;
      randSeed = candidate;
      seed = it->first;
      frame = it->second;
    }
    ASSERT_TRUE(found);
    ASSERT_EQ(host.setMaximumFramesPerSlice(kFrames), noErr);
    configure(1, 44100, {true, false});
    setParameters(kSettings);
  }

  std::vector<float> renderFromFreshSeed() {
    std::srand(randSeed);
    EXPECT_EQ(host.initialize(), noErr);
    std::vector<float> out = render({std::vector<float>(frame + 1, kInput)})[0];
    EXPECT_EQ(status, noErr);
    EXPECT_EQ(host.uninitialize(), noErr);
    return out;
  }

  bool found = false;
  unsigned randSeed = 0;
  std::uint32_t seed = 0;
  std::size_t frame = 0;
};

TEST_F(RoundingFrame, KernelPartsFromTheStereoPathWhereTheDitherDecides) {
  const std::vector<float> in(frame + 1, kInput);
  const std::vector<float> out = renderFromFreshSeed();
  EXPECT_EQ(out, KernelReference(seed).process(in, 44100, kSettings));
  EXPECT_EQ(out[frame], kKernelWrites);

  ostrel::StereoState stereo = ostrel::makeStereoState(seed, 1u);
  std::vector<float> left(in.size()), right(in.size());
  const float* inputs[2] = {in.data(), in.data()};
  float* outputs[2] = {left.data(), right.data()};
  ostrel::processStereo(stereo, ostrel::computeBlockCoefficients(44100.0, kSettings), inputs,
                        outputs, std::int32_t(in.size()));
  EXPECT_EQ(left[frame], kStereoWrites);
  // Every frame carries this same value near a boundary, so a few other words decide too.
  std::size_t differing = 0;
  for (std::size_t k = 0; k < in.size(); ++k) differing += out[k] != left[k];
  EXPECT_LT(differing, in.size() / 1000);
}

// The same frame in a stereo stream, on channel 0, where its kernel runs in one pass with
// channel 1's.
TEST_F(RoundingFrame, TheDecidingFrameIsTheSameInAChannelPair) {
  configure(2, 44100, {true, false});
  const std::vector<std::uint32_t> seeds = seedsAfter(randSeed, 2);
  ASSERT_EQ(seeds[0], seed);
  ASSERT_EQ(host.initialize(), noErr);
  const Channels in(2, std::vector<float>(frame + 1, kInput));
  const Channels out = render(in);
  ASSERT_EQ(status, noErr);
  EXPECT_EQ(out[0][frame], kKernelWrites);
  for (std::size_t c = 0; c < 2; ++c)
    EXPECT_EQ(out[c], KernelReference(seeds[c]).process(in[c], 44100, kSettings)) << c;
}

// A host that leaves the x87 control word at 53 bits, or rounding upwards, gets the same
// output, and its own control word back.
TEST_F(RoundingFrame, OutputDoesNotDependOnTheHostsX87ControlWord) {
  const std::vector<float> expected = KernelReference(seed).process(
      std::vector<float>(frame + 1, kInput), 44100, kSettings);
  for (std::uint16_t word : {kDoublePrecisionControlWord, kRoundUpControlWord}) {
    SCOPED_TRACE(word);
    const HostControlWord host(word);
    EXPECT_EQ(renderFromFreshSeed(), expected);
    EXPECT_EQ(x87ControlWord(), kHasX87 ? word : 0);
  }
}

// Buffers shared across channels give what kernel by kernel gives: here channel 0's output
// buffer is channel 1's input, so channel 1's kernel reads channel 0's output; and a host that
// hands both channels one output buffer gets the last channel's output. Either way both
// kernels' state has moved on.
TEST_F(Rendering, ChannelsSharingBuffersRenderKernelByKernel) {
  configure(2, 44100, {false, false});
  // The kernels read and write the host's buffers, not copies in the unit's own.
  for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output})
    ASSERT_EQ(host.setProperty(kAudioUnitProperty_ShouldAllocateBuffer, scope, 0, UInt32{0}), noErr);
  setParameters(kBusy);
  const std::vector<std::uint32_t> seeds = seedsAfter(61, 2);
  ASSERT_EQ(host.initialize(), noErr);
  std::vector<KernelReference> reference{KernelReference(seeds[0]), KernelReference(seeds[1])};
  const Channels in = signals(2, 300, 23);
  for (bool sharedOutput : {false, true}) {
    SCOPED_TRACE(sharedOutput);
    Channels source = in;
    std::vector<float> second(300, kUnwritten);
    float* sourcePointers[2] = {source[0].data(), source[1].data()};
    float* destPointers[2] = {sharedOutput ? second.data() : source[1].data(), second.data()};
    au_host::BufferList inList(sourcePointers, 2, 300);
    au_host::BufferList outList(destPointers, 2, 300);
    ASSERT_EQ(host.render(inList.list(), outList.list(), 300), noErr);
    const std::vector<float> first = reference[0].process(in[0], 44100, kBusy);
    if (sharedOutput) {
      EXPECT_EQ(second, reference[1].process(in[1], 44100, kBusy));
    } else {
      EXPECT_EQ(source[1], first);
      EXPECT_EQ(second, reference[1].process(first, 44100, kBusy));
    }
  }
  const Channels next = render(in);
  for (int c = 0; c < 2; ++c) EXPECT_EQ(next[c], reference[c].process(in[c], 44100, kBusy)) << c;
}

TEST_F(Rendering, ParameterChangesCountFromTheNextCall) {
  configure(2, 44100, {true, false});
  const std::vector<std::uint32_t> seeds = seedsAfter(5, 2);
  ASSERT_EQ(host.initialize(), noErr);
  KernelReference ref0(seeds[0]), ref1(seeds[1]);
  const Channels in = signals(2, 500, 3);
  const ostrel::ParameterValues defaults{};
  EXPECT_EQ(render(slice(in, 0, 250))[1], ref1.process(slice(in, 0, 250)[1], 44100, defaults));
  setParameters(kBusy);
  EXPECT_EQ(render(slice(in, 250, 250))[1], ref1.process(slice(in, 250, 250)[1], 44100, kBusy));
}

// A parameter change the host schedules for a frame inside the next render: the SDK sets an
// immediate event's value at once, so it holds for the whole render, and still renders the call
// in two slices cut at that frame, each kernel processing each slice as a call of its own.
TEST_F(Rendering, ScheduledParameterChangesSplitTheRender) {
  configure(2, 44100, {true, false});
  setParameters(kBusy);
  const std::vector<std::uint32_t> seeds = seedsAfter(41, 2);
  ASSERT_EQ(host.initialize(), noErr);
  AudioUnitParameterEvent event{};
  event.scope = kAudioUnitScope_Global;
  event.parameter = ostrel::kParamD;
  event.eventType = kParameterEvent_Immediate;
  event.eventValues.immediate.bufferOffset = 100;
  event.eventValues.immediate.value = 0.25f;
  ASSERT_EQ(AudioUnitScheduleParameters(unit, &event, 1), noErr);
  const Channels in = signals(2, 256, 9);
  const Channels out = render(in);
  ASSERT_EQ(status, noErr);
  ostrel::ParameterValues after = kBusy;
  after.output = 0.25f;
  for (int c = 0; c < 2; ++c) {
    KernelReference reference(seeds[c]);
    std::vector<float> expected = reference.process(slice(in, 0, 100)[c], 44100, after);
    const std::vector<float> rest = reference.process(slice(in, 100, 156)[c], 44100, after);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(out[c], expected) << c;
  }
  AudioUnitParameterValue v = 0;
  ASSERT_EQ(host.getParameter(ostrel::kParamD, v), noErr);
  EXPECT_EQ(v, 0.25f);
}

// A render at the sample time just rendered is the same render asked again, as from a second
// output: the SDK skips it, so neither the input is pulled nor a kernel run, and the host's
// output buffer is left as it was.
TEST_F(Rendering, ARepeatedSampleTimeRendersNothing) {
  configure(2, 44100, {true, false});
  setParameters(kBusy);
  const std::vector<std::uint32_t> seeds = seedsAfter(21, 2);
  ASSERT_EQ(host.initialize(), noErr);
  std::vector<KernelReference> reference{KernelReference(seeds[0]), KernelReference(seeds[1])};
  const Channels in = signals(2, 600, 5);
  const Channels first = render(slice(in, 0, 300));
  ASSERT_EQ(status, noErr);
  host.setSampleTime(0);
  const Channels again = render(slice(in, 300, 300));
  ASSERT_EQ(status, noErr);
  for (const auto& ch : again)
    for (float s : ch) ASSERT_EQ(s, kUnwritten);
  host.setSampleTime(300);
  const Channels next = render(slice(in, 300, 300));
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(first[c], reference[c].process(slice(in, 0, 300)[c], 44100, kBusy)) << c;
    EXPECT_EQ(next[c], reference[c].process(slice(in, 300, 300)[c], 44100, kBusy)) << c;
  }
}

// A host reset clears every kernel and draws new seeds in channel order, exactly as after
// initialisation.
TEST_F(Rendering, ResetStartsEveryKernelAfresh) {
  configure(2, 48000, {true, true});
  setParameters(kBusy);
  ASSERT_EQ(host.initialize(), noErr);
  const Channels in = signals(2, 700, 11);
  render(in);
  for (auto [scope, element] : {std::pair{kAudioUnitScope_Global, 0u}, std::pair{kAudioUnitScope_Input, 3u}}) {
    const std::vector<std::uint32_t> seeds = seedsAfter(77 + scope, 2);
    ASSERT_EQ(AudioUnitReset(unit, scope, element), noErr);
    const Channels out = render(in);
    for (int c = 0; c < 2; ++c)
      EXPECT_EQ(out[c], KernelReference(seeds[c]).process(in[c], 48000, kBusy)) << c;
  }
}

TEST_F(Rendering, UninitialiseAndInitialiseMakeNewKernelsAndKeepTheParameters) {
  configure(2, 44100, {false, false});
  setParameters(kBusy);
  ASSERT_EQ(host.initialize(), noErr);
  const Channels in = signals(2, 400, 13);
  render(in);
  ASSERT_EQ(host.uninitialize(), noErr);
  render(in);
  EXPECT_EQ(status, kAudioUnitErr_Uninitialized);

  const std::vector<std::uint32_t> seeds = seedsAfter(4242, 2);
  ASSERT_EQ(host.initialize(), noErr);
  const Channels out = render(in);
  for (int c = 0; c < 2; ++c)
    EXPECT_EQ(out[c], KernelReference(seeds[c]).process(in[c], 44100, kBusy)) << c;
  AudioUnitParameterValue v = 0;
  ASSERT_EQ(host.getParameter(ostrel::kParamC, v), noErr);
  EXPECT_EQ(v, kBusy.bassis);
}

// Bypassed, the input passes untouched, also into the host's own output buffers when the
// output allocates none; switched back on while initialised, every kernel is reset. Switching
// it while uninitialised resets nothing (no seed is drawn).
TEST_F(Rendering, BypassPassesTheInputAndClearsTheKernelsOnReturn) {
  struct Case {
    bool unitInPlace;
    UInt32 outputAllocates;
  };
  for (const auto [unitInPlace, outputAllocates] :
       {Case{true, 1}, Case{false, 1}, Case{true, 0}, Case{false, 0}}) {
    SCOPED_TRACE(testing::Message() << "unit in place " << unitInPlace << ", output allocates "
                                    << outputAllocates);
    configure(2, 44100, {unitInPlace, false});
    ASSERT_EQ(host.setProperty(kAudioUnitProperty_ShouldAllocateBuffer, kAudioUnitScope_Output, 0,
                               outputAllocates),
              noErr);
    ASSERT_EQ(host.initialize(), noErr);
    const Channels in = signals(2, 300, 17);
    render(in);
    ASSERT_EQ(host.setProperty(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, UInt32{1}), noErr);
    EXPECT_EQ(render(in), in);
    const std::vector<std::uint32_t> seeds = seedsAfter(31, 2);
    ASSERT_EQ(host.setProperty(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, UInt32{0}), noErr);
    const Channels out = render(in);
    for (int c = 0; c < 2; ++c)
      EXPECT_EQ(out[c], KernelReference(seeds[c]).process(in[c], 44100, {})) << c;
    ASSERT_EQ(host.uninitialize(), noErr);
  }
  std::srand(8);
  const int expected = std::rand();
  std::srand(8);
  ASSERT_EQ(host.setProperty(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, UInt32{1}), noErr);
  ASSERT_EQ(host.setProperty(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, UInt32{0}), noErr);
  EXPECT_EQ(std::rand(), expected);
}

// A silent input with no live input before it leaves the output flagged silent, and the kernels
// still run on it (their state moves on); a unit processing in place hands out what they wrote,
// one processing apart zeroes its output. A live input clears the flag.
TEST_F(Rendering, SilentInputIsFlaggedSilentAndStillProcessed) {
  for (bool unitInPlace : {true, false}) {
    SCOPED_TRACE(unitInPlace);
    // A fresh instance: the live input an earlier one met would still be within its tail.
    ASSERT_EQ(host.close(), noErr);
    ASSERT_EQ(host.open(ostrelComponent()), noErr);
    configure(2, 44100, {unitInPlace, false});
    const std::vector<std::uint32_t> seeds = seedsAfter(3, 2);
    ASSERT_EQ(host.initialize(), noErr);
    std::vector<KernelReference> reference{KernelReference(seeds[0]), KernelReference(seeds[1])};
    const Channels silence(2, std::vector<float>(256, 0.0f));
    AudioUnitRenderActionFlags flags = 0;
    const Channels out = render(silence, &flags, true);
    ASSERT_EQ(status, noErr);
    EXPECT_NE(flags & kAudioUnitRenderAction_OutputIsSilence, 0u);
    for (int c = 0; c < 2; ++c) {
      const std::vector<float> processed = reference[c].process(silence[c], 44100, {});
      EXPECT_EQ(out[c], unitInPlace ? processed : silence[c]) << c;
    }

    flags = kAudioUnitRenderAction_OutputIsSilence;
    const Channels live = signals(2, 256, 1);
    const Channels next = render(live, &flags, false);
    EXPECT_EQ(flags & kAudioUnitRenderAction_OutputIsSilence, 0u);
    for (int c = 0; c < 2; ++c) EXPECT_EQ(next[c], reference[c].process(live[c], 44100, {})) << c;
    ASSERT_EQ(host.uninitialize(), noErr);
  }
}

// Once the input falls silent the output still counts as live for the declared tail: a unit
// processing apart hands out the decay its kernels wrote, which a tail of 0 had zeroed, and only
// after the tail does the output read silent again.
TEST_F(Rendering, TheDecayOutlastsASilentInputForTheTail) {
  for (double rate : {44100.0, 96000.0}) {
    SCOPED_TRACE(rate);
    configure(2, rate, {false, false});
    const std::vector<std::uint32_t> seeds = seedsAfter(11, 2);
    ASSERT_EQ(host.initialize(), noErr);
    std::vector<KernelReference> reference{KernelReference(seeds[0]), KernelReference(seeds[1])};
    AudioUnitRenderActionFlags flags = 0;
    const Channels live = signals(2, 512, 3);
    render(live, &flags, false);
    for (int c = 0; c < 2; ++c) reference[c].process(live[c], rate, {});

    // The base counts the tail down in whole frames of the stream's rate.
    const auto timeout = static_cast<UInt32>(rate * ostrel::tailSeconds({}, rate));
    ASSERT_GT(timeout, 0u);
    constexpr UInt32 kBlock = 512;
    const Channels silence(2, std::vector<float>(kBlock, 0.0f));
    for (UInt32 at = 0; at < timeout + 2 * kBlock; at += kBlock) {
      SCOPED_TRACE(at);
      flags = kAudioUnitRenderAction_OutputIsSilence;
      const Channels out = render(silence, &flags, true);
      ASSERT_EQ(status, noErr);
      const bool withinTail = at < timeout;
      EXPECT_EQ((flags & kAudioUnitRenderAction_OutputIsSilence) == 0, withinTail);
      for (int c = 0; c < 2; ++c) {
        const std::vector<float> processed = reference[c].process(silence[c], rate, {});
        EXPECT_EQ(out[c], withinTail ? processed : silence[c]) << c;
        if (at == 0) {
          EXPECT_GT(std::fabs(out[c][0]), 1e-3f) << "no decay to keep";
        }
      }
    }
    ASSERT_EQ(host.uninitialize(), noErr);
  }
}

TEST_F(Rendering, InitialisationNeedsEqualChannelCounts) {
  for (auto [in, out] : {std::pair{1u, 2u}, std::pair{2u, 1u}}) {
    SCOPED_TRACE(testing::Message() << in << "->" << out);
    ASSERT_EQ(host.setProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, au_host::floatFormat(44100, in)), noErr);
    ASSERT_EQ(host.setProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, au_host::floatFormat(44100, out)), noErr);
    std::srand(3);
    const int nextDraw = std::rand();
    std::srand(3);
    EXPECT_EQ(host.initialize(), kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(std::rand(), nextDraw);  // no kernel was made, so none was reset
    render(signals(2, 16, 1));
    EXPECT_EQ(status, kAudioUnitErr_Uninitialized);
  }
  // Once the formats match, the same instance initialises.
  configure(2, 44100, {true, false});
  EXPECT_EQ(host.initialize(), noErr);
  render(signals(2, 16, 1));
  EXPECT_EQ(status, noErr);
}

// The SDK takes 32-bit native float, one buffer per channel (or one mono buffer); the effect
// adds a sample rate that is finite and above 0, for the stream format and the sample-rate
// property alike.
TEST_F(Rendering, RefusesFormatsItCannotProcess) {
  auto base = [] { return au_host::floatFormat(44100, 2); };
  std::vector<AudioStreamBasicDescription> refused(10, base());
  refused[0].mFormatID = 0x696D6134;  // not linear PCM
  refused[1].mFormatFlags &= ~kAudioFormatFlagIsFloat;
  refused[2].mBitsPerChannel = 64;
  refused[3].mFormatFlags |= kAudioFormatFlagIsBigEndian;
  refused[4].mSampleRate = 0.0;
  refused[5].mSampleRate = std::nan("");
  refused[6].mBytesPerFrame = 8;  // inconsistent with one buffer per channel
  refused[7].mChannelsPerFrame = 100000;
  refused[8].mChannelsPerFrame = 0;
  refused[9].mFormatFlags &= ~kAudioFormatFlagIsNonInterleaved;  // interleaved stereo
  refused[9].mBytesPerFrame = refused[9].mBytesPerPacket = 8;
  for (std::size_t i = 0; i < refused.size(); ++i)
    EXPECT_EQ(host.setProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, refused[i]),
              kAudioUnitErr_FormatNotSupported) << i;
  // Rates no host can mean, the subnormal ones among them: at those, 1 / rate overflows.
  for (Float64 rate : {0.0, -44100.0, std::numeric_limits<Float64>::infinity(), std::nan(""),
                       1e-310, std::numeric_limits<Float64>::denorm_min(), 0.5,
                       std::nextafter(1.0, 0.0)}) {
    EXPECT_EQ(host.setProperty(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, rate),
              kAudioUnitErr_FormatNotSupported) << rate;
    EXPECT_EQ(host.setProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0,
                               au_host::floatFormat(rate, 2)),
              kAudioUnitErr_FormatNotSupported) << rate;
  }
  AudioStreamBasicDescription got{};
  ASSERT_EQ(host.getProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, got), noErr);
  EXPECT_EQ(std::memcmp(&got, &refused[9], sizeof got) == 0, false);
  EXPECT_EQ(got.mChannelsPerFrame, 2u);
  EXPECT_EQ(got.mSampleRate, 44100.0);
  Float64 rate = 0;
  ASSERT_EQ(host.getProperty(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, rate), noErr);
  EXPECT_EQ(rate, 44100.0);

  // A mono stream may say interleaved: it is the same layout.
  AudioStreamBasicDescription mono = au_host::floatFormat(44100, 1);
  mono.mFormatFlags &= ~kAudioFormatFlagIsNonInterleaved;
  EXPECT_EQ(host.setProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, mono), noErr);
}

// At every rate the unit takes, from 1 Hz to the SDK's bound just below 3 MHz, latency and tail
// are finite and a render of silent input (where the SDK turns rate × (latency + tail) into
// frames) goes ahead.
TEST_F(Rendering, LatencyAndTailAreFiniteAtEveryAcceptedRate) {
  for (Float64 rate : {1.0, 1.5, 44100.0, std::nextafter(3e6, 0.0)}) {
    SCOPED_TRACE(rate);
    ASSERT_EQ(host.uninitialize(), noErr);
    configure(2, rate, {true, false});
    ASSERT_EQ(host.initialize(), noErr);
    for (AudioUnitPropertyID id : {kAudioUnitProperty_Latency, kAudioUnitProperty_TailTime}) {
      Float64 seconds = std::nan("");
      ASSERT_EQ(host.getProperty(id, kAudioUnitScope_Global, 0, seconds), noErr);
      EXPECT_TRUE(std::isfinite(seconds) && seconds >= 0.0) << id << ": " << seconds;
    }
    AudioUnitRenderActionFlags flags = 0;
    render(Channels(2, std::vector<float>(64, 0.0f)), &flags, true);
    EXPECT_EQ(status, noErr);
  }
}

// The global scope's format is output 0's; while initialised a format can be set only to what
// it already is.
TEST_F(Rendering, FormatsAreFixedWhileInitialised) {
  AudioStreamBasicDescription f = au_host::floatFormat(96000, 2);
  ASSERT_EQ(host.setProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Global, 0, f), noErr);
  Float64 rate = 0;
  ASSERT_EQ(host.getProperty(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, rate), noErr);
  EXPECT_EQ(rate, 96000.0);
  EXPECT_EQ(host.setProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 1, f),
            kAudioUnitErr_InvalidElement);

  ASSERT_EQ(host.setFormat(96000, 2), noErr);
  ASSERT_EQ(host.initialize(), noErr);
  EXPECT_EQ(host.setProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, f), noErr);
  EXPECT_EQ(host.setProperty(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, Float64{96000}), noErr);
  EXPECT_EQ(host.setProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, au_host::floatFormat(44100, 2)),
            kAudioUnitErr_PropertyNotWritable);
  EXPECT_EQ(host.setProperty(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, Float64{44100}),
            kAudioUnitErr_PropertyNotWritable);
  Boolean writable = true;
  ASSERT_EQ(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, nullptr, &writable), noErr);
  EXPECT_FALSE(writable);
}

// Calls that do not fit the unit's formats or limits are refused, and the output is untouched.
TEST_F(Rendering, RefusesRenderCallsThatDoNotFit) {
  configure(2, 44100, {false, false});
  ASSERT_EQ(host.initialize(), noErr);
  std::vector<float> a(2000, 0.5f), b(2000, 0.5f), outA(2000, kUnwritten), outB(2000, kUnwritten);
  float* in[2] = {a.data(), b.data()};
  float* out[2] = {outA.data(), outB.data()};
  au_host::BufferList inList(in, 2, 2000);

  auto expectRefused = [&](UInt32 frames, au_host::BufferList& output, OSStatus expected) {
    EXPECT_EQ(host.render(inList.list(), output.list(), frames), expected);
    for (float s : outA) ASSERT_EQ(s, kUnwritten);
    for (float s : outB) ASSERT_EQ(s, kUnwritten);
  };
  au_host::BufferList good(out, 2, 2000);
  expectRefused(kDefaultMaxFramesPerSlice + 1, good, kAudioUnitErr_TooManyFramesToProcess);
  au_host::BufferList oneBuffer(out, 1, 512);
  expectRefused(512, oneBuffer, kAudio_ParamError);
  au_host::BufferList shortList(out, 2, 100);
  expectRefused(101, shortList, kAudio_ParamError);
  au_host::BufferList nullData(out, 2, 512);
  nullData.list().mBuffers[1].mData = nullptr;
  expectRefused(512, nullData, kAudio_ParamError);
  // That one was refused after the SDK had taken its sample time as rendered; a repeat of it
  // would be skipped, so the host moves on.
  host.setSampleTime(host.sampleTime() + 512);

  AudioTimeStamp time{};
  time.mFlags = kAudioTimeStampSampleTimeValid;
  EXPECT_EQ(AudioUnitRender(unit, nullptr, nullptr, 0, 16, &good.list()), kAudio_ParamError);
  EXPECT_EQ(AudioUnitRender(unit, nullptr, &time, 0, 16, nullptr), kAudio_ParamError);
  EXPECT_EQ(AudioUnitRender(unit, nullptr, &time, 1, 16, &good.list()), kAudioUnitErr_InvalidElement);

  // An input shorter than the frames asked for: the host's callback fails, the unit passes
  // its status on.
  au_host::BufferList shortInput(in, 2, 10);
  EXPECT_EQ(host.render(shortInput.list(), good.list(), 11), kAudio_ParamError);
  // No input connection at all. The SDK set the byte sizes of the host's list to the frames of
  // the last render, so the list is pointed afresh; and it took that failed render's sample
  // time as rendered, so this one asks for a later one.
  good.point(out, 2000);
  host.setSampleTime(host.sampleTime() + 11);
  ASSERT_EQ(host.setProperty(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                             AURenderCallbackStruct{nullptr, nullptr}),
            noErr);
  expectRefused(16, good, kAudioUnitErr_NoConnection);
}

// A host's input callback that breaks its contract: it lends buffers of its own, reported as
// the case says, each as long as it says (in whole samples, at least one), so that a read or a
// write past one is an error the sanitizer build reports.
struct BrokenInput {
  const char* what;
  UInt32 bytesShort;      // taken off each buffer's byte size
  UInt32 channels;        // each buffer's channel count
  UInt32 buffersMissing;  // taken off the buffer count
  bool scheduled;         // a parameter change scheduled inside the render
  bool bypassed;
};

struct BrokenSupply {
  const BrokenInput* broken;
  std::vector<std::vector<float>>* lent;
};

OSStatus supplyBroken(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32,
                      UInt32 frames, AudioBufferList* ioData) {
  const auto& s = *static_cast<const BrokenSupply*>(refCon);
  for (UInt32 i = 0; i < ioData->mNumberBuffers; ++i) {
    const UInt32 bytes = UInt32(frames * sizeof(float)) - s.broken->bytesShort;
    std::vector<float>& lent = (*s.lent)[i];
    lent.assign(std::max<std::size_t>(1, (bytes + sizeof(float) - 1) / sizeof(float)), 0.5f);
    ioData->mBuffers[i] = {s.broken->channels, bytes, lent.data()};
  }
  ioData->mNumberBuffers -= s.broken->buffersMissing;
  return noErr;
}

// An input that holds less than the frames asked for, or other than one channel a buffer, is
// refused before any kernel reads it or writes through it: neither the host's output nor the
// buffers it lent are touched. Processing in place, the kernels would write into those.
TEST_F(Rendering, RefusesAnInputThatDoesNotHoldTheFrames) {
  const std::vector<BrokenInput> cases{
      {"one byte short", 1, 1, 0, false, false},
      {"one frame short", sizeof(float), 1, 0, false, false},
      {"empty", 64 * sizeof(float), 1, 0, false, false},
      {"one frame short, a change scheduled", sizeof(float), 1, 0, true, false},
      {"two channels a buffer", 0, 2, 0, false, false},
      {"one buffer missing", 0, 1, 1, false, false},
      {"one frame short, bypassed", sizeof(float), 1, 0, false, true},
  };
  constexpr UInt32 kFrames = 64;
  for (const BrokenInput& broken : cases) {
    for (const bool inPlace : {false, true}) {
      SCOPED_TRACE(testing::Message() << broken.what << (inPlace ? ", in place" : ", apart"));
      host.close();
      ASSERT_EQ(host.open(ostrelComponent()), noErr);
      unit = host.unit();
      configure(2, 44100, {inPlace, false});
      ASSERT_EQ(host.setProperty(kAudioUnitProperty_ShouldAllocateBuffer, kAudioUnitScope_Output,
                                 0, UInt32{0}),
                noErr);
      ASSERT_EQ(host.initialize(), noErr);
      std::vector<std::vector<float>> lent(2);
      BrokenSupply supply{&broken, &lent};
      ASSERT_EQ(host.setProperty(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                                 AURenderCallbackStruct{supplyBroken, &supply}),
                noErr);
      if (broken.bypassed) {
        ASSERT_EQ(host.setProperty(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0,
                                   UInt32{1}),
                  noErr);
      }
      if (broken.scheduled) {
        AudioUnitParameterEvent event{};
        event.scope = kAudioUnitScope_Global;
        event.parameter = ostrel::kParamD;
        event.eventType = kParameterEvent_Immediate;
        event.eventValues.immediate.bufferOffset = 10;
        event.eventValues.immediate.value = 0.25f;
        ASSERT_EQ(AudioUnitScheduleParameters(unit, &event, 1), noErr);
      }
      std::vector<float> outA(kFrames, kUnwritten), outB(kFrames, kUnwritten);
      float* out[2] = {outA.data(), outB.data()};
      au_host::BufferList outList(out, 2, kFrames);
      AudioTimeStamp time{};
      time.mFlags = kAudioTimeStampSampleTimeValid;
      AudioUnitRenderActionFlags flags = 0;
      EXPECT_EQ(AudioUnitRender(unit, &flags, &time, 0, kFrames, &outList.list()), kAudio_ParamError);
      EXPECT_EQ(std::count(outA.begin(), outA.end(), kUnwritten), kFrames) << "output written";
      EXPECT_EQ(std::count(outB.begin(), outB.end(), kUnwritten), kFrames) << "output written";
      for (const std::vector<float>& l : lent)
        EXPECT_EQ(std::size_t(std::count(l.begin(), l.end(), 0.5f)), l.size()) << "input written";
    }
  }
}

// Null action flags are the SDK's to replace: the render goes ahead.
OSStatus supplyFrom(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32,
                    UInt32 frames, AudioBufferList* ioData) {
  const auto* samples = static_cast<const std::vector<float>*>(refCon);
  if (ioData->mNumberBuffers != 1 || frames > samples->size()) return kAudio_ParamError;
  if (ioData->mBuffers[0].mData == nullptr)
    ioData->mBuffers[0].mData = const_cast<float*>(samples->data());
  else
    std::memcpy(ioData->mBuffers[0].mData, samples->data(), frames * sizeof(float));
  return noErr;
}

TEST_F(Rendering, RendersWithoutActionFlags) {
  configure(1, 44100, {true, false});
  const std::uint32_t seed = seedsAfter(12, 1)[0];
  ASSERT_EQ(host.initialize(), noErr);
  const std::vector<float> samples = testSignal(64, 4);
  std::vector<float> output(64, kUnwritten);
  ASSERT_EQ(host.setProperty(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                             AURenderCallbackStruct{supplyFrom, const_cast<std::vector<float>*>(&samples)}),
            noErr);
  float* out[1] = {output.data()};
  au_host::BufferList outList(out, 1, 64);
  AudioTimeStamp time{};
  time.mFlags = kAudioTimeStampSampleTimeValid;
  EXPECT_EQ(AudioUnitRender(unit, nullptr, &time, 0, 64, &outList.list()), noErr);
  EXPECT_EQ(output, KernelReference(seed).process(samples, 44100, {}));
}

TEST_F(Rendering, SliceLimitIsTheHostsToSetBeforeInitialising) {
  for (UInt32 frames : {0u, 1000000u}) {
    EXPECT_EQ(host.setMaximumFramesPerSlice(frames), noErr);
    UInt32 got = 1;
    ASSERT_EQ(host.getProperty(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, got), noErr);
    EXPECT_EQ(got, frames);
  }
  ASSERT_EQ(host.setMaximumFramesPerSlice(4096), noErr);
  configure(2, 44100, {false, false});
  ASSERT_EQ(host.initialize(), noErr);
  render(signals(2, 4096, 2));
  EXPECT_EQ(status, noErr);
  // The render buffers are sized by it, so it is fixed while initialised.
  EXPECT_EQ(host.setMaximumFramesPerSlice(8192), kAudioUnitErr_Initialized);
}

// A callback that lends buffers longer than the frames asked for, and says so: twice the
// frames, the first half the input.
struct LongSupply {
  const Channels* input;
  std::vector<std::vector<float>>* lent;
};

OSStatus supplyLong(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32,
                    UInt32 frames, AudioBufferList* ioData) {
  const auto& s = *static_cast<const LongSupply*>(refCon);
  for (UInt32 i = 0; i < ioData->mNumberBuffers; ++i) {
    std::vector<float>& lent = (*s.lent)[i];
    lent.assign(2 * std::size_t{frames}, 0.5f);
    std::copy_n((*s.input)[i].begin(), frames, lent.begin());
    ioData->mBuffers[i] = {1, UInt32(lent.size() * sizeof(float)), lent.data()};
  }
  return noErr;
}

// Such an input is taken as holding the frames: it renders as any other, and nothing is
// copied past the host's output, which is as long as the frames (processing in place, the
// unit hands back the input's buffers, and the SDK copies them out by their byte size).
TEST_F(Rendering, AnInputLongerThanTheFramesRendersTheFrames) {
  constexpr UInt32 kFrames = 64;
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "apart");
    host.close();
    ASSERT_EQ(host.open(ostrelComponent()), noErr);
    unit = host.unit();
    configure(2, 44100, {inPlace, false});
    setParameters(kBusy);
    const std::vector<std::uint32_t> seeds = seedsAfter(61, 2);
    ASSERT_EQ(host.initialize(), noErr);
    const Channels in = signals(2, kFrames, 3);
    std::vector<std::vector<float>> lent(2);
    LongSupply supply{&in, &lent};
    ASSERT_EQ(host.setProperty(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                               AURenderCallbackStruct{supplyLong, &supply}),
              noErr);
    Channels out(2, std::vector<float>(kFrames, kUnwritten));
    float* outputs[2] = {out[0].data(), out[1].data()};
    au_host::BufferList outList(outputs, 2, kFrames);
    AudioTimeStamp time{};
    time.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags flags = 0;
    ASSERT_EQ(AudioUnitRender(unit, &flags, &time, 0, kFrames, &outList.list()), noErr);
    for (std::size_t c = 0; c < 2; ++c) {
      EXPECT_EQ(out[c], KernelReference(seeds[c]).process(in[c], 44100, kBusy)) << c;
      EXPECT_EQ(outList.list().mBuffers[c].mDataByteSize, kFrames * sizeof(float)) << c;
    }
  }
}

}  // namespace
}  // namespace ostrel_au_test
