// The component as a host first meets it: the factory and its plug-in interface, open and
// close, the fixed answers, the parameter list and values, the properties it lacks, and calls
// that arrive malformed.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "core/parameters.h"
#include "core/tail_length.h"
#include "tests/au/ostrel_host.h"

namespace ostrel_au_test {
namespace {

// Eight threads open and close fifty units each, 400 in all, so that work the factory shares
// between instances runs under contention.
TEST(OstrelFactory, OpensAndClosesManyInstancesConcurrently) {
  ASSERT_NE(ostrelComponent(), nullptr);
  std::vector<std::thread> hosts;
  // Each thread counts in its own slot, so the counters need no lock. The expectations are left to
  // the main thread.
  std::array<int, 8> failures{};
  for (int t = 0; t < 8; ++t) {
    // The thread number is copied because the loop goes on changing t while the threads run.
    hosts.emplace_back([t, &failures] {
      for (int i = 0; i < 50; ++i) {
        au_host::HostedUnit u;
        // A failed open skips the close, so each round counts as one failure at most.
        if (u.open(ostrelComponent()) != noErr || u.close() != noErr) ++failures[t];
      }
    });
  }
  // All threads have to be joined before the counts are read; until then they may still be writing
  // them, and they refer to an array on this stack frame.
  for (auto& h : hosts) h.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

// The plug-in interface serves the selectors of an effect's unit and no others: no Process or
// ProcessMultiple, no output-unit or music-device calls.
TEST_F(OstrelUnit, LooksUpTheSelectorsOfAnEffect) {
  for (SInt16 s : std::initializer_list<SInt16>{kAudioUnitInitializeSelect, kAudioUnitUninitializeSelect,
                   kAudioUnitGetPropertyInfoSelect, kAudioUnitGetPropertySelect,
                   kAudioUnitSetPropertySelect, kAudioUnitGetParameterSelect,
                   kAudioUnitSetParameterSelect, kAudioUnitResetSelect,
                   kAudioUnitAddPropertyListenerSelect, kAudioUnitRemovePropertyListenerSelect,
                   kAudioUnitRenderSelect, kAudioUnitAddRenderNotifySelect,
                   kAudioUnitRemoveRenderNotifySelect, kAudioUnitScheduleParametersSelect,
                   kAudioUnitRemovePropertyListenerWithUserDataSelect})
    EXPECT_TRUE(AudioComponentInstanceCanDo(unit, s)) << s;
  for (SInt16 s : std::initializer_list<SInt16>{kAudioUnitProcessSelect, kAudioUnitProcessMultipleSelect,
                   kAudioUnitComplexRenderSelect, SInt16{0x0201}, SInt16{0x0101}, SInt16{-4}})
    EXPECT_FALSE(AudioComponentInstanceCanDo(unit, s)) << s;
}

TEST_F(OstrelUnit, AnswersLatencyAndTailTime) {
  // Both start at -1, which neither property should answer, so a call that returned noErr without
  // writing would be noticed.
  Float64 latency = -1.0, tail = -1.0;
  EXPECT_EQ(host.getProperty(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, latency), noErr);
  EXPECT_EQ(latency, 0.0);

  UInt32 size = 0;
  // Starts as true so that the later check for false proves the call wrote it.
  Boolean writable = true;
  EXPECT_EQ(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0,
                                     &size, &writable),
            noErr);
  EXPECT_EQ(size, 8u);
  EXPECT_FALSE(writable);
  EXPECT_EQ(host.getProperty(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, tail), noErr);
  // A fresh unit answers for the default settings at 44100. Exact equality is meant: the unit has
  // to report the very double that tailSeconds gives, with no rounding through a float.
  EXPECT_EQ(tail, ostrel::tailSeconds({}, 44100.0));
  // Keeps the comparison above from passing with zero on both sides.
  EXPECT_GT(tail, 0.0);
}

// The tail follows the settings and the rate as they change, and is asked for again and again
// with the same answer; the latency stays 0.
TEST_F(OstrelUnit, TailTimeFollowsTheSettingsAndTheRate) {
  struct Case {
    Float64 rate;
    ostrel::ParameterValues values;
  };
  // Neighbouring cases differ in the rate alone, in the settings alone or, from the fifth to the
  // sixth, in both. The last repeats the first, so a tail remembered from an earlier state fails
  // whichever change it missed.
  for (const Case& c : {Case{44100.0, {}}, Case{96000.0, {}}, Case{96000.0, {0.2f, 0.0f, 0.01f, 1.0f}},
                        Case{192000.0, {0.2f, 0.0f, 0.01f, 1.0f}}, Case{192000.0, {0.0f, 0.5f, 0.5f, 1.0f}},
                        Case{44100.0, {1.0f, 1.0f, 0.0f, 0.5f}}, Case{44100.0, {}}}) {
    SCOPED_TRACE(c.rate);
    ASSERT_EQ(host.setFormat(c.rate, 2), noErr);
    // All four are set in every round because the unit keeps what the previous case left in it.
    ASSERT_EQ(host.setParameter(ostrel::kParamA, c.values.downRez), noErr);
    ASSERT_EQ(host.setParameter(ostrel::kParamB, c.values.bright), noErr);
    ASSERT_EQ(host.setParameter(ostrel::kParamC, c.values.bassis), noErr);
    ASSERT_EQ(host.setParameter(ostrel::kParamD, c.values.output), noErr);
    // The second pass changes nothing in between, so it checks that asking for the tail doesn't
    // itself alter the answer.
    for (int again = 0; again < 2; ++again) {
      Float64 tail = -1.0, latency = -1.0;
      EXPECT_EQ(host.getProperty(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, tail), noErr);
      EXPECT_EQ(tail, ostrel::tailSeconds(c.values, c.rate));
      EXPECT_EQ(host.getProperty(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, latency), noErr);
      EXPECT_EQ(latency, 0.0);
    }
  }
}

TEST_F(OstrelUnit, ListsFourParametersInTheGlobalScopeOnly) {
  struct Case {
    AudioUnitScope scope;
    // Size of the list in bytes: four ids of four bytes make 16, and a scope without parameters
    // has 0.
    UInt32 bytes;
  };
  // The empty lists are fetched too, as validators do: the sanitizer build checks that no
  // undefined copy answers them.
  for (const Case& c : {Case{kAudioUnitScope_Global, 16}, Case{kAudioUnitScope_Input, 0},
                        Case{kAudioUnitScope_Output, 0}, Case{kAudioUnitScope_Group, 0}}) {
    SCOPED_TRACE(c.scope);
    UInt32 size = 99;
    ASSERT_EQ(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_ParameterList, c.scope, 0, &size, nullptr), noErr);
    EXPECT_EQ(size, c.bytes);
    // There is room for five ids, one more than the unit has, and 9 is not an id it lists. A fifth
    // slot still at 9 shows that nothing was written past the list.
    std::array<AudioUnitParameterID, 5> ids{9, 9, 9, 9, 9};
    // The size goes in as the room and comes out as the bytes written, so it is set again to 20
    // after the query above left 16 or 0 in it.
    size = sizeof ids;
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterList, c.scope, 0, ids.data(), &size), noErr);
    EXPECT_EQ(size, c.bytes);
    const std::array<AudioUnitParameterID, 5> listed{0, 1, 2, 3, 9}, untouched{9, 9, 9, 9, 9};
    EXPECT_EQ(ids, c.bytes == 0 ? untouched : listed);
  }
}

TEST_F(OstrelUnit, StartsWithTheDefaultBitPatterns) {
  // The loop goes by the core's parameter table, so each value is checked against the index and
  // bit pattern declared there and not against numbers repeated in the test.
  for (const ostrel::ParameterSpec& p : ostrel::kParameters) {
    AudioUnitParameterValue v = -1.0f;
    ASSERT_EQ(host.getParameter(p.index, v), noErr);
    EXPECT_EQ(bits(v), p.defaultBits) << p.name;
  }
}

// Any finite value is stored as it came; the SDK refuses values that are not finite.
TEST_F(OstrelUnit, StoresFiniteParameterValuesUnchanged) {
  // -3 and 7.5 lie outside 0 to 1 and must come back unclamped. The order matters: 7.5 is last,
  // and the end of the test expects to find it.
  for (float v : {0.0f, 1.0f, 0.25f, -3.0f, 7.5f}) {
    ASSERT_EQ(host.setParameter(ostrel::kParamC, v), noErr);
    AudioUnitParameterValue got = -1.0f;
    ASSERT_EQ(host.getParameter(ostrel::kParamC, got), noErr);
    EXPECT_EQ(bits(got), bits(v));
  }
  for (float v : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    EXPECT_EQ(host.setParameter(ostrel::kParamC, v), kAudioUnitErr_InvalidParameterValue);
  // The refused NaN and infinity must leave the last finite value in place.
  AudioUnitParameterValue got = -1.0f;
  ASSERT_EQ(host.getParameter(ostrel::kParamC, got), noErr);
  EXPECT_EQ(got, 7.5f);
}

TEST_F(OstrelUnit, RefusesParametersItDoesNotHave) {
  struct Case {
    AudioUnitParameterID id;
    AudioUnitScope scope;
    AudioUnitElement element;
    // The error tells which part of the address failed. Id 4 is the first past the end, and id 0
    // in the input or output scope is also an invalid parameter, as those scopes exist but hold
    // none; element 1 and scope 7 have errors of their own.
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
    EXPECT_EQ(AudioUnitGetParameter(unit, c.id, c.scope, c.element, &v), c.expected);
    // A refused read must not touch the caller's variable, so the 0.5 put there beforehand has to
    // survive.
    EXPECT_EQ(v, 0.5f);
    EXPECT_EQ(AudioUnitSetParameter(unit, c.id, c.scope, c.element, 0.25f, 0), c.expected);
  }
  AudioUnitParameterValue v = 0.0f;
  EXPECT_EQ(host.getParameter(0, v), noErr);
  EXPECT_EQ(bits(v), ostrel::kParameters[0].defaultBits);  // the refused writes changed nothing
  // The address is valid here, so the error is the general one for a bad argument.
  EXPECT_EQ(AudioUnitGetParameter(unit, 0, kAudioUnitScope_Global, 0, nullptr), kAudio_ParamError);
}

TEST_F(OstrelUnit, OffersNoPropertiesOfItsOwn) {
  // Both the size and the value query of each.
  for (AudioUnitPropertyID id : std::initializer_list<AudioUnitPropertyID>{
           kAudioUnitProperty_ParameterValueStrings, kAudioUnitProperty_FactoryPresets,
        kAudioUnitProperty_SupportedNumChannels, kAudioUnitProperty_GetUIComponentList,
        kAudioUnitProperty_IconLocation, kAudioUnitProperty_CocoaUI, AudioUnitPropertyID{64000}}) {
    SCOPED_TRACE(id);
    UInt32 size = 77;
    EXPECT_EQ(AudioUnitGetPropertyInfo(unit, id, kAudioUnitScope_Global, 0, &size, nullptr),
              kAudioUnitErr_InvalidProperty);
    // Without a buffer this call only asks for the size, a second way to the same question as the
    // info call above.
    EXPECT_EQ(AudioUnitGetProperty(unit, id, kAudioUnitScope_Global, 0, nullptr, &size),
              kAudioUnitErr_InvalidProperty);
    std::array<std::byte, 64> out{};
    size = sizeof out;
    EXPECT_EQ(AudioUnitGetProperty(unit, id, kAudioUnitScope_Global, 0, out.data(), &size),
              kAudioUnitErr_InvalidProperty);
    // The buffer was zeroed, so any byte written in spite of the refusal would show.
    EXPECT_EQ(out, (std::array<std::byte, 64>{}));
  }
  // Value strings are refused for every parameter, in every scope.
  for (AudioUnitScope scope : {kAudioUnitScope_Global, kAudioUnitScope_Input})
    for (AudioUnitElement id : {0u, 3u, 4u}) {
      // For value strings the element argument carries the parameter id: 0 and 3 are the first and
      // last parameters, 4 is one past them.
      CFArrayRef strings = nullptr;
      EXPECT_EQ(host.getProperty(kAudioUnitProperty_ParameterValueStrings, scope, id, strings),
                kAudioUnitErr_InvalidProperty);
      EXPECT_EQ(strings, nullptr);
    }
}

// The SDK serves the preset it keeps: none chosen, named "Untitled"; a factory preset is refused.
TEST_F(OstrelUnit, PresentPresetIsTheSdksUntitledOne) {
  // The number 7 and the null name are placeholders the unit has to overwrite.
  AUPreset preset{7, nullptr};
  ASSERT_EQ(host.getProperty(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, preset), noErr);
  EXPECT_EQ(preset.presetNumber, -1);
  char name[16] = {};
  ASSERT_TRUE(CFStringGetCString(preset.presetName, name, sizeof name, kCFStringEncodingUTF8));
  EXPECT_STREQ(name, "Untitled");
  // The name comes with a reference that belongs to the caller, so it is released here.
  CFRelease(preset.presetName);
  // Negative numbers mark presets of the user and numbers from 0 up those of the factory, so
  // preset 0 asks for a factory preset.
  EXPECT_EQ(host.setProperty(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0,
                             AUPreset{0, CFSTR("Factory")}),
            kAudioUnitErr_InvalidProperty);
}

// A buffer shorter than the property gets its first bytes and noErr (the SDK renders the whole
// value aside and copies what fits); a null size pointer or a room of 0 is refused.
TEST_F(OstrelUnit, GetPropertyTruncatesToTheRoomGiven) {
  std::array<std::byte, 8> room{};
  // The filler tells bytes the call wrote from bytes it left alone: the first four must become
  // those of 0.0, the other four stay 0xAB.
  room.fill(std::byte{0xAB});
  UInt32 size = 4;  // too small for a Float64
  const Float64 expected = 0.0;
  EXPECT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, room.data(), &size), noErr);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(std::memcmp(room.data(), &expected, 4), 0);
  for (std::size_t i = 4; i < room.size(); ++i) EXPECT_EQ(room[i], std::byte{0xAB});

  // The size still holds 4 from the call before; with no buffer it is ignored as room and replaced
  // by the full 8.
  EXPECT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, nullptr, &size), noErr);
  EXPECT_EQ(size, sizeof(Float64));  // the size query tells the room needed
  Float64 latency = 1.0;
  EXPECT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &latency, nullptr),
            kAudio_ParamError);
  size = 0;
  EXPECT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &latency, &size),
            kAudio_ParamError);
  // Latency is answered in the global scope only, so the error here concerns the scope and not the
  // buffer.
  EXPECT_EQ(host.getProperty(kAudioUnitProperty_Latency, kAudioUnitScope_Input, 0, latency),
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
    // 7 is neither state of a switch, so the initial value compared below must come from the unit.
    UInt32 value = 7;
    ASSERT_EQ(host.getProperty(c.id, kAudioUnitScope_Global, 0, value), noErr);
    EXPECT_EQ(value, c.initial);
    // Flips the switch either way: bypass goes from 0 to 1, in-place processing from 1 to 0.
    // Reading it back shows the new value was kept.
    ASSERT_EQ(host.setProperty(c.id, kAudioUnitScope_Global, 0, UInt32{1 - c.initial}), noErr);
    ASSERT_EQ(host.getProperty(c.id, kAudioUnitScope_Global, 0, value), noErr);
    EXPECT_EQ(value, 1 - c.initial);
    // One byte can't hold the UInt32 these properties take, so the size is refused as a bad value.
    // The null pointer below comes with the right size of 4 and is refused as a bad argument
    // instead.
    const UInt8 tooShort = 1;
    EXPECT_EQ(AudioUnitSetProperty(unit, c.id, kAudioUnitScope_Global, 0, &tooShort, 1),
              kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(AudioUnitSetProperty(unit, c.id, kAudioUnitScope_Global, 0, nullptr, 4), kAudio_ParamError);
  }
}

}  // namespace
}  // namespace ostrel_au_test
