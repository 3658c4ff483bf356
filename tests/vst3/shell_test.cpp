// The VST 3 plug-in's answers through our own host: the factory's class, the parameters and
// their texts, the arrangements and sample sizes it takes and refuses, the tail and latency,
// and its state: round trips that bring back the values and the sound, and states that are not
// ours refused without a change.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/parameter_text.h"
#include "common/plugin_state.h"
#include "core/parameters.h"
#include "core/tail_length.h"
#include "platform/vst3/utf16_text.h"
#include "test_signal.h"
#include "vst3_fixture.h"

namespace vst3test {
namespace {

using vst3host::ParameterPoint;
using namespace vst3;

// Texts are compared as ASCII. One that cannot be converted becomes "?", so the comparison fails
// with a readable message instead of the test reading an empty optional. Callers pass 128, the
// full capacity of a String128.
std::string text(const char16* s, std::size_t n) { return asciiFromUtf16(s, n).value_or("?"); }

TEST(Factory, DescribesOneAudioEffectClass) {
  ASSERT_NE(module().factory(), nullptr) << module().error();
  IPluginFactory* factory = module().factory();
  PFactoryInfo info{};
  ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "tidewright");
  ASSERT_EQ(factory->countClasses(), 1);
  void* found = nullptr;
  ASSERT_EQ(factory->queryInterface(IPluginFactory2::iid.data(), &found), kResultOk);
  auto* factory2 = static_cast<IPluginFactory2*>(found);
  PClassInfo2 cls{};
  ASSERT_EQ(factory2->getClassInfo2(0, &cls), kResultOk);
  EXPECT_STREQ(cls.category, "Audio Module Class");
  EXPECT_STREQ(cls.subCategories, "Fx|Distortion");
  EXPECT_STREQ(cls.name, "Ostrel");
  EXPECT_STREQ(cls.vendor, "tidewright");
  EXPECT_STREQ(cls.version, "1.0.0");
  // The class id, fixed for good: projects saved by hosts name it.
  EXPECT_EQ(std::memcmp(cls.cid, makeUid(0xBB717C37, 0x122BAD9D, 0xE87D0352, 0x6F5A60EC).data(), 16), 0);
  // The class count is 1, so index 1 is the first one out of range.
  EXPECT_NE(factory2->getClassInfo2(1, &cls), kResultOk);
  void* none = nullptr;
  // An unknown class id must be refused and must leave the out pointer null, so a host never picks
  // up a stale object.
  EXPECT_EQ(factory->createInstance(makeUid(1, 2, 3, 4).data(), IComponent::iid.data(), &none),
            kNoInterface);
  EXPECT_EQ(none, nullptr);
}

TEST(Parameters, FollowTheTableAndShowTheVst2Texts) {
  const auto instance = startedInstance(44100.0, 512, kSample32);
  IEditController* controller = instance->controller();
  ASSERT_NE(controller, nullptr);
  // Ids 0 to 3 are the sound parameters from the core's table, and id 4 is the bypass switch,
  // checked on its own after the loop.
  ASSERT_EQ(controller->getParameterCount(), 5);
  for (int32 i = 0; i < 4; ++i) {
    ParameterInfo info{};
    ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
    const auto& spec = ostrel::kParameters[static_cast<std::size_t>(i)];
    EXPECT_EQ(info.id, static_cast<ParamID>(i));
    EXPECT_EQ(text(info.title, 128), spec.name);
    // In VST 3 a step count of 0 means a continuous parameter and 1 means an on/off switch, which
    // is what the bypass reports below.
    EXPECT_EQ(info.stepCount, 0);
    // Widening a float to double is exact, so the defaults can be compared for equality without a
    // tolerance.
    EXPECT_EQ(info.defaultNormalizedValue, static_cast<double>(spec.defaultValue()));
    EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate);
    EXPECT_EQ(controller->getParamNormalized(info.id), static_cast<double>(spec.defaultValue()));
    String128 shown{};
    ASSERT_EQ(controller->getParamStringByValue(info.id, spec.defaultValue(), shown), kResultOk);
    EXPECT_EQ(text(shown, 128), ostrel::parameterDisplayText(spec.defaultValue()).view());
    // Starts outside 0..1, so a call that reports success without writing a value still fails the
    // check below.
    ParamValue back = -1;
    ASSERT_EQ(controller->getParamValueByString(info.id, shown, back), kResultOk);
    // The value has been through decimal text, so it need not return to the same bits: 0.618f
    // widens to about 0.61800003, while parsing "0.618" gives the double nearest 0.618.
    EXPECT_NEAR(back, spec.defaultValue(), 1e-6);
  }
  ParameterInfo bypass{};
  ASSERT_EQ(controller->getParameterInfo(4, bypass), kResultOk);
  EXPECT_EQ(text(bypass.title, 128), "Bypass");
  EXPECT_EQ(bypass.stepCount, 1);
  EXPECT_EQ(bypass.flags, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass);
  ParameterInfo none{};
  EXPECT_NE(controller->getParameterInfo(5, none), kResultOk);
  EXPECT_NE(controller->getParameterInfo(-1, none), kResultOk);
  // Hostile values: outside 0..1 held at the ends, NaN and unknown ids refused.
  EXPECT_EQ(controller->setParamNormalized(0, 7.0), kResultOk);
  EXPECT_EQ(controller->getParamNormalized(0), 1.0);
  EXPECT_NE(controller->setParamNormalized(0, std::nan("")), kResultOk);
  // The earlier 7.0 was held at 1.0, and reading 1.0 again shows that the refused NaN did not
  // replace the stored value.
  EXPECT_EQ(controller->getParamNormalized(0), 1.0);
  EXPECT_NE(controller->setParamNormalized(99, 0.5), kResultOk);
  String128 shown{};
  EXPECT_NE(controller->getParamStringByValue(99, 0.5, shown), kResultOk);
}

TEST(Buses, TakeStereoAndMonoAndRefuseTheRest) {
  std::srand(1);
  // Built directly rather than through startedInstance, because bus arrangements have to be
  // settled before processing starts.
  vst3host::Vst3Instance instance(module());
  IAudioProcessor* processor = instance.processor();
  SpeakerArrangement arrangement = 0;
  ASSERT_EQ(processor->getBusArrangement(kOutput, 0, arrangement), kResultOk);
  EXPECT_EQ(arrangement, kStereoArrangement);
  EXPECT_EQ(processor->canProcessSampleSize(kSample32), kResultTrue);
  EXPECT_EQ(processor->canProcessSampleSize(kSample64), kResultTrue);
  // 0x3F sets six speaker bits, the 5.1 layout, and stands for any arrangement wider than stereo.
  SpeakerArrangement mono = kMonoArrangement, stereo = kStereoArrangement, five = 0x3F;
  // Input and output must have the same arrangement, so mono into stereo is refused even though
  // each is accepted on its own.
  EXPECT_NE(processor->setBusArrangements(&mono, 1, &stereo, 1), kResultTrue);
  EXPECT_NE(processor->setBusArrangements(&five, 1, &five, 1), kResultTrue);
  // Two input buses are announced with a single arrangement behind the pointer, so the refusal has
  // to come from the count alone.
  EXPECT_NE(processor->setBusArrangements(&stereo, 2, &stereo, 1), kResultTrue);
  ASSERT_EQ(processor->setBusArrangements(&mono, 1, &mono, 1), kResultTrue);
  BusInfo bus{};
  ASSERT_EQ(instance.component()->getBusInfo(kAudio, kInput, 0, bus), kResultOk);
  EXPECT_EQ(bus.channelCount, 1);
  // The single-channel processor has one precision.
  EXPECT_NE(processor->canProcessSampleSize(kSample64), kResultTrue);
  EXPECT_FALSE(instance.start(44100.0, 64, kSample64));
  EXPECT_EQ(processor->getLatencySamples(), 0u);
}

// A block whose buffers do not match the arrangement, or are missing, is answered and leaves the
// output and the signal state alone.
TEST(Buses, BuffersThatDoNotFitAreLeftAlone) {
  const auto instance = startedInstance(44100.0, 64, kSample32);
  // The output is pre-filled with 7.0, far from the 0.25 input, so a single written sample shows
  // up in the final comparison.
  std::vector<float> in(64, 0.25f), out(64, 7.0f);
  const float* inputs[] = {in.data(), nullptr};
  float* outputs[] = {out.data(), out.data()};
  // Three misfits in turn: two channels with the second input missing, one channel on a stereo
  // instance, and no buffer arrays at all. The last call names float explicitly because nullptr
  // gives the template nothing to deduce from.
  EXPECT_EQ(instance->process(inputs, outputs, 2, 64), kResultOk);
  EXPECT_EQ(instance->process(inputs, outputs, 1, 64), kResultOk);
  EXPECT_EQ(instance->process<float>(nullptr, nullptr, 2, 64), kResultOk);
  EXPECT_EQ(out, std::vector<float>(64, 7.0f));
}

TEST(Tail, IsTheCoresBoundInFramesAndLatencyIsNone) {
  const auto instance = startedInstance(48000.0, 64, kSample32);
  const double seconds = ostrel::tailSeconds(ostrel::ParameterValues{}, 48000.0);
  // The bound is rounded up to whole frames so that the reported tail never ends early; 10.2
  // frames would be reported as 11. No parameter has been touched, so the instance's defaults must
  // agree with ParameterValues{}.
  EXPECT_EQ(instance->processor()->getTailSamples(),
            static_cast<uint32>(std::ceil(seconds * 48000.0)));
  EXPECT_EQ(instance->processor()->getLatencySamples(), 0u);
}

// All points sit at offset 0, and the last one switches the bypass on. Tests that want to hear the
// effect must flush id 4 back to 0.
std::vector<ParameterPoint> someValues() {
  return {{0, 0, 0.3}, {1, 0, 0.45}, {2, 0, 0.7}, {3, 0, 0.8}, {4, 0, 1.0}};
}

TEST(State, RoundTripsTheValuesTheSwitchAndTheSound) {
  const auto first = startedInstance(44100.0, 256, kSample32);
  ASSERT_EQ(first->flush(someValues()), kResultOk);
  ASSERT_EQ(first->flush({{4, 0, 0.0}}), kResultOk);  // bypass off again, saved as off
  const std::vector<std::byte> saved = first->componentState();
  const auto decoded = ostrel::decodePluginSettings(saved);
  ASSERT_TRUE(decoded.has_value());
  // The points are doubles but the state holds floats, so the expected values are the float
  // roundings, compared exactly.
  EXPECT_EQ(decoded->values, (std::array<float, 4>{0.3f, 0.45f, 0.7f, 0.8f}));
  EXPECT_FALSE(decoded->bypassed);

  // A fresh instance given the state sounds as the first does, and saves the same bytes.
  const auto second = startedInstance(44100.0, 256, kSample32);
  ASSERT_EQ(second->setComponentState(saved), kResultOk);
  EXPECT_EQ(second->componentState(), saved);
  // The restored value must reach the controller too, at float precision: 0.7f reads back as about
  // 0.69999999, not as the double 0.7.
  EXPECT_EQ(second->controller()->getParamNormalized(2), static_cast<double>(0.7f));
  Channels<float> in(2, std::vector<float>(4096));
  testsignal::fill(in, 7, 500);
  // The reference is a new instance given the same two flushes as the first, so both renders begin
  // with no audio behind them. For the samples to match, switching the bypass on and off before
  // any audio must leave no ramp.
  const auto fromFirst = [&] {
    const auto again = startedInstance(44100.0, 256, kSample32);
    again->flush(someValues());
    again->flush({{4, 0, 0.0}});
    return renderInBlocks(*again, in, 256);
  }();
  EXPECT_EQ(differingSamples(renderInBlocks(*second, in, 256), fromFirst), 0u);

  // The bypass comes back too.
  ASSERT_EQ(second->flush({{4, 0, 1.0}}), kResultOk);
  const auto bypassedState = second->componentState();
  const auto third = startedInstance(44100.0, 256, kSample32);
  ASSERT_EQ(third->setComponentState(bypassedState), kResultOk);
  EXPECT_EQ(third->controller()->getParamNormalized(4), 1.0);
  // Equality from the very first sample means that a restored bypass is in force at once, without
  // a fade from the effect.
  EXPECT_EQ(differingSamples(renderInBlocks(*third, in, 256), in), 0u);
}

TEST(State, RefusesStatesThatAreNotOursAndChangesNothing) {
  const auto instance = startedInstance(44100.0, 256, kSample32);
  // The values differ from the defaults and the bypass is on, so a refused state that reset the
  // instance would show in the comparison.
  ASSERT_EQ(instance->flush(someValues()), kResultOk);
  // The cases below rely on this layout: a tag at the front, the version at byte 4, four
  // little-endian floats in bytes 8 to 23 and the bypass switch at byte 24.
  const std::vector<std::byte> before = instance->componentState();
  std::vector<std::vector<std::byte>> refused;
  refused.emplace_back();                                          // empty
  refused.emplace_back(before.begin(), before.end() - 1);          // short
  // emplace_back returns a reference to the new copy, so this edit and the ones below damage that
  // copy and leave the good state intact.
  refused.emplace_back(before).push_back(std::byte{0});            // long
  refused.emplace_back(before.begin() + 8, before.begin() + 24);   // a bare VST 2 chunk
  refused.emplace_back(before)[1] = std::byte{'X'};                // foreign tag
  refused.emplace_back(before)[4] = std::byte{9};                  // unknown version
  refused.emplace_back(before)[24] = std::byte{5};                 // a switch neither on nor off
  auto nan = before;
  // Bytes 8 to 11 become 00 00 C0 7F, which is 0x7FC00000 in little-endian order, a quiet NaN as
  // the first parameter value.
  nan[8] = nan[9] = std::byte{0};
  nan[10] = std::byte{0xC0};
  nan[11] = std::byte{0x7F};
  refused.push_back(nan);
  refused.emplace_back(100000, std::byte{0x41});                   // long and foreign
  for (std::size_t i = 0; i < refused.size(); ++i) {
    EXPECT_NE(instance->setComponentState(refused[i]), kResultOk) << "case " << i;
    // One instance serves all cases, so its state is compared after each attempt, which ties a
    // partial restore to the case that caused it.
    EXPECT_EQ(instance->componentState(), before) << "case " << i;
  }
}

}  // namespace
}  // namespace vst3test
