// What the host learns of the four parameters: one exact row each, and refusals that write
// the flags alone.

#include <gtest/gtest.h>

#include <cstring>

#include "core/parameters.h"
#include "tests/au/ostrel_host.h"

namespace ostrel_au_test {
namespace {

// A record as a host might hand it over: full of stale bytes.
AudioUnitParameterInfo staleRecord() {
  AudioUnitParameterInfo info;
  std::memset(&info, 0xAB, sizeof info);
  return info;
}

OSStatus askInfo(au_host::HostedUnit& unit, AudioUnitScope scope, AudioUnitParameterID id,
                 AudioUnitParameterInfo& info) {
  return unit.getProperty(kAudioUnitProperty_ParameterInfo, scope, id, info);
}

TEST_F(OstrelUnit, DescribesEachParameterExactly) {
  for (const ostrel::ParameterSpec& p : ostrel::kParameters) {
    SCOPED_TRACE(p.name);
    AudioUnitParameterInfo info = staleRecord();
    ASSERT_EQ(askInfo(unit, kAudioUnitScope_Global, p.index, info), noErr);
    EXPECT_EQ(info.flags, 0xC8000000u);
    EXPECT_EQ(std::memcmp(info.name, p.name.data(), p.name.size()), 0);
    EXPECT_EQ(info.name[p.name.size()], '\0');
    EXPECT_EQ(info.unit, kAudioUnitParameterUnit_Generic);
    EXPECT_EQ(bits(info.minValue), bits(0.0f));
    EXPECT_EQ(bits(info.maxValue), bits(1.0f));
    EXPECT_EQ(bits(info.defaultValue), p.defaultBits);

    // The name string is one constant, the same on every call, and says the same name.
    char text[16] = {};
    ASSERT_TRUE(CFStringGetCString(info.cfNameString, text, sizeof text, kCFStringEncodingUTF8));
    EXPECT_EQ(std::string(text), p.name);
    EXPECT_TRUE(info.cfNameString->base.isConstant);
    AudioUnitParameterInfo again = staleRecord();
    ASSERT_EQ(askInfo(unit, kAudioUnitScope_Global, p.index, again), noErr);
    EXPECT_EQ(again.cfNameString, info.cfNameString);

    // No unit name and no clump are announced, so neither is written.
    const AudioUnitParameterInfo stale = staleRecord();
    EXPECT_EQ(std::memcmp(&info.unitName, &stale.unitName, sizeof info.unitName), 0);
    EXPECT_EQ(info.clumpID, stale.clumpID);
  }
}

TEST_F(OstrelUnit, DefaultsReportedEqualTheValuesAFreshInstanceReads) {
  for (const ostrel::ParameterSpec& p : ostrel::kParameters) {
    AudioUnitParameterInfo info = staleRecord();
    AudioUnitParameterValue value = -1.0f;
    ASSERT_EQ(askInfo(unit, kAudioUnitScope_Global, p.index, info), noErr);
    ASSERT_EQ(unit.getParameter(p.index, value), noErr);
    EXPECT_EQ(bits(info.defaultValue), bits(value));
  }
}

TEST_F(OstrelUnit, RefusedDescriptionsWriteOnlyTheFlags) {
  struct Case {
    AudioUnitScope scope;
    AudioUnitParameterID id;
  };
  for (const Case& c : {Case{kAudioUnitScope_Global, 4}, Case{kAudioUnitScope_Global, 0xFFFFFFFF},
                        Case{kAudioUnitScope_Input, 0}, Case{kAudioUnitScope_Output, 0},
                        Case{kAudioUnitScope_Output, 4}}) {
    SCOPED_TRACE(c.id);
    AudioUnitParameterInfo info = staleRecord();
    EXPECT_EQ(askInfo(unit, c.scope, c.id, info), kAudioUnitErr_InvalidParameter);
    AudioUnitParameterInfo expected = staleRecord();
    expected.flags = 0xC0000000u;
    EXPECT_EQ(std::memcmp(&info, &expected, sizeof info), 0);
  }
}

}  // namespace
}  // namespace ostrel_au_test
