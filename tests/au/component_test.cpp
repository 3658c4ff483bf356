// The component as a host first meets it: open and close, its fixed answers, the parameter
// list and values, the properties it lacks, and calls that arrive malformed.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <thread>
#include <vector>

#include "core/parameters.h"
#include "tests/au/ostrel_host.h"

namespace ostrel_au_test {
namespace {

TEST(OstrelEntryPoint, OpensAndClosesManyInstancesConcurrently) {
  ASSERT_NE(ostrelEntry(), nullptr) << dlerror();
  std::vector<std::thread> hosts;
  std::array<int, 8> failures{};
  for (int t = 0; t < 8; ++t) {
    hosts.emplace_back([t, &failures] {
      for (int i = 0; i < 50; ++i) {
        au_host::HostedUnit u;
        if (u.open(ostrelEntry(), ostrelDescription()) != noErr || u.close() != noErr)
          ++failures[t];
      }
    });
  }
  for (auto& h : hosts) h.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

TEST(OstrelEntryPoint, MalformedCallsAreRefused) {
  ComponentRoutine entry = ostrelEntry();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry(nullptr, nullptr), paramErr);

  ComponentParameters open{};
  open.what = kComponentOpenSelect;  // no argument: paramSize 0
  EXPECT_EQ(entry(&open, nullptr), paramErr);
  open.paramSize = sizeof(std::uintptr_t);  // a null instance
  EXPECT_EQ(entry(&open, nullptr), paramErr);

  ComponentParameters version{};
  version.what = kComponentVersionSelect;
  EXPECT_EQ(entry(&version, nullptr), badComponentInstance);  // no instance storage
}

TEST_F(OstrelUnit, AnswersVersionLatencyAndTailTime) {
  EXPECT_EQ(unit.version(), 0x00010000);

  Float64 latency = -1.0, tail = -1.0;
  EXPECT_EQ(unit.getProperty(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, latency), noErr);
  EXPECT_EQ(latency, 0.0);

  UInt32 size = 0;
  Boolean writable = true;
  EXPECT_EQ(unit.getPropertyInfo(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, &size,
                                 &writable),
            noErr);
  EXPECT_EQ(size, 8u);
  EXPECT_FALSE(writable);
  EXPECT_EQ(unit.getProperty(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, tail), noErr);
  EXPECT_EQ(tail, 0.0);
}

TEST_F(OstrelUnit, ServesTheAudioUnitSelectorsAndNoOthers) {
  auto canDo = [&](SInt16 selector) {
    return unit.call(kComponentCanDoSelect, {static_cast<std::uintptr_t>(selector)});
  };
  for (SInt16 s : {kComponentVersionSelect, kAudioUnitInitializeSelect, kAudioUnitRenderSelect,
                   kAudioUnitGetPropertySelect, kAudioUnitSetParameterSelect})
    EXPECT_EQ(canDo(s), 1) << s;
  EXPECT_EQ(canDo(kAudioUnitScheduleParametersSelect), 0);
  EXPECT_EQ(unit.call(kAudioUnitScheduleParametersSelect, {0, 0}), badComponentSelector);
  // A record that holds fewer words than the selector takes.
  EXPECT_EQ(unit.call(kAudioUnitGetParameterSelect, {0, 0, 0}), paramErr);
}

TEST_F(OstrelUnit, ListsFourParametersInTheGlobalScopeOnly) {
  struct Case {
    AudioUnitScope scope;
    UInt32 bytes;
  };
  for (const Case& c : {Case{kAudioUnitScope_Global, 16}, Case{kAudioUnitScope_Input, 0},
                        Case{kAudioUnitScope_Output, 0}}) {
    SCOPED_TRACE(c.scope);
    std::array<AudioUnitParameterID, 5> ids{9, 9, 9, 9, 9};
    UInt32 size = sizeof ids;
    ASSERT_EQ(unit.getProperty(kAudioUnitProperty_ParameterList, c.scope, 0, ids.data(), &size),
              noErr);
    EXPECT_EQ(size, c.bytes);
    const std::array<AudioUnitParameterID, 5> expected =
        c.bytes ? std::array<AudioUnitParameterID, 5>{0, 1, 2, 3, 9}
                : std::array<AudioUnitParameterID, 5>{9, 9, 9, 9, 9};
    EXPECT_EQ(ids, expected);
  }
}

TEST_F(OstrelUnit, StartsWithTheDefaultBitPatterns) {
  for (const ostrel::ParameterSpec& p : ostrel::kParameters) {
    AudioUnitParameterValue v = -1.0f;
    ASSERT_EQ(unit.getParameter(p.index, v), noErr);
    EXPECT_EQ(bits(v), p.defaultBits) << p.name;
  }
}

TEST_F(OstrelUnit, StoresParameterValuesUnchanged) {
  for (float v : {0.0f, 1.0f, 0.25f, -3.0f, 7.5f}) {
    ASSERT_EQ(unit.setParameter(ostrel::kParamC, v), noErr);
    AudioUnitParameterValue got = -1.0f;
    ASSERT_EQ(unit.getParameter(ostrel::kParamC, got), noErr);
    EXPECT_EQ(bits(got), bits(v));
  }
}

TEST_F(OstrelUnit, RefusesParametersItDoesNotHave) {
  struct Case {
    AudioUnitParameterID id;
    AudioUnitScope scope;
    AudioUnitElement element;
    OSStatus expected;
  };
  for (const Case& c : {Case{4, kAudioUnitScope_Global, 0, kAudioUnitErr_InvalidParameter},
                        Case{0xFFFFFFFF, kAudioUnitScope_Global, 0, kAudioUnitErr_InvalidParameter},
                        Case{0, kAudioUnitScope_Input, 0, kAudioUnitErr_InvalidParameter},
                        Case{0, kAudioUnitScope_Output, 0, kAudioUnitErr_InvalidParameter},
                        Case{0, kAudioUnitScope_Global, 1, kAudioUnitErr_InvalidElement},
                        Case{0, 7, 0, kAudioUnitErr_InvalidScope}}) {
    SCOPED_TRACE(c.id);
    AudioUnitParameterValue v = 0.5f;
    EXPECT_EQ(unit.getParameter(c.id, v, c.scope, c.element), c.expected);
    EXPECT_EQ(v, 0.5f);
    EXPECT_EQ(unit.setParameter(c.id, 0.25f, c.scope, c.element), c.expected);
  }
  AudioUnitParameterValue v = 0.0f;
  EXPECT_EQ(unit.getParameter(0, v), noErr);
  EXPECT_EQ(bits(v), ostrel::kParameters[0].defaultBits);  // the refused writes changed nothing
  EXPECT_EQ(unit.call(kAudioUnitGetParameterSelect, {0, 0, 0, 0}), paramErr);  // null out
}

TEST_F(OstrelUnit, OffersNoPropertiesOfItsOwn) {
  // Both the size and the value query of each.
  for (AudioUnitPropertyID id :
       {kAudioUnitProperty_ParameterValueStrings, kAudioUnitProperty_FactoryPresets,
        kAudioUnitProperty_SupportedNumChannels, kAudioUnitProperty_GetUIComponentList,
        kAudioUnitProperty_IconLocation, kAudioUnitProperty_CocoaUI,
        kAudioUnitProperty_PresentPreset, AudioUnitPropertyID{64000}}) {
    SCOPED_TRACE(id);
    UInt32 size = 77;
    EXPECT_EQ(unit.getPropertyInfo(id, kAudioUnitScope_Global, 0, &size, nullptr),
              kAudioUnitErr_InvalidProperty);
    EXPECT_EQ(unit.getProperty(id, kAudioUnitScope_Global, 0, nullptr, &size),
              kAudioUnitErr_InvalidProperty);
    std::array<std::byte, 64> out{};
    size = sizeof out;
    EXPECT_EQ(unit.getProperty(id, kAudioUnitScope_Global, 0, out.data(), &size),
              kAudioUnitErr_InvalidProperty);
    EXPECT_EQ(out, (std::array<std::byte, 64>{}));
    EXPECT_EQ(size, sizeof out);
  }
  // Value strings are refused for every parameter, in every scope.
  for (AudioUnitScope scope : {kAudioUnitScope_Global, kAudioUnitScope_Input})
    for (AudioUnitElement id : {0u, 3u, 4u}) {
      CFArrayRef strings = nullptr;
      EXPECT_EQ(unit.getProperty(kAudioUnitProperty_ParameterValueStrings, scope, id, strings),
                kAudioUnitErr_InvalidProperty);
      EXPECT_EQ(strings, nullptr);
    }
}

TEST_F(OstrelUnit, GetPropertyNeverWritesPastTheRoomGiven) {
  Float64 latency = 0.0;
  UInt32 size = 4;  // too small for a Float64
  std::array<std::byte, 8> room{};
  room.fill(std::byte{0xAB});
  EXPECT_NE(unit.getProperty(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, room.data(),
                             &size),
            noErr);
  for (std::byte b : room) EXPECT_EQ(b, std::byte{0xAB});
  EXPECT_EQ(unit.getProperty(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, nullptr, &size),
            noErr);
  EXPECT_EQ(size, sizeof latency);  // the size query tells the room needed
  EXPECT_EQ(unit.getProperty(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &latency,
                             nullptr),
            paramErr);
  EXPECT_EQ(unit.getProperty(kAudioUnitProperty_Latency, kAudioUnitScope_Input, 0, latency),
            kAudioUnitErr_InvalidScope);
}

TEST_F(OstrelUnit, BypassAndInPlaceAreGlobalSwitches) {
  struct Case {
    AudioUnitPropertyID id;
    UInt32 initial;
  };
  for (const Case& c : {Case{kAudioUnitProperty_BypassEffect, 0},
                        Case{kAudioUnitProperty_InPlaceProcessing, 1}}) {
    SCOPED_TRACE(c.id);
    UInt32 value = 7;
    ASSERT_EQ(unit.getProperty(c.id, kAudioUnitScope_Global, 0, value), noErr);
    EXPECT_EQ(value, c.initial);
    ASSERT_EQ(unit.setProperty(c.id, kAudioUnitScope_Global, 0, UInt32{1 - c.initial}), noErr);
    ASSERT_EQ(unit.getProperty(c.id, kAudioUnitScope_Global, 0, value), noErr);
    EXPECT_EQ(value, 1 - c.initial);
    const UInt8 tooShort = 1;
    EXPECT_EQ(unit.setProperty(c.id, kAudioUnitScope_Global, 0, &tooShort, 1),
              kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(unit.setProperty(c.id, kAudioUnitScope_Global, 0, nullptr, 4), paramErr);
  }
}

}  // namespace
}  // namespace ostrel_au_test
