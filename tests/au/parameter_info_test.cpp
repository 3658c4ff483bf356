// What the host learns of the four parameters: one exact row each. The SDK fills a zeroed
// record of its own and copies it whole to the host, so what the effect leaves unwritten reads
// zero, a refusal included.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

OSStatus askInfo(au_host::HostedUnit& host, AudioUnitScope scope, AudioUnitParameterID id,
                 AudioUnitParameterInfo& info) {
  return host.getProperty(kAudioUnitProperty_ParameterInfo, scope, id, info);
}

TEST_F(OstrelUnit, DescribesEachParameterExactly) {
  for (const ostrel::ParameterSpec& p : ostrel::kParameters) {
    SCOPED_TRACE(p.name);
    AudioUnitParameterInfo info = staleRecord();
    ASSERT_EQ(askInfo(host, kAudioUnitScope_Global, p.index, info), noErr);
    EXPECT_EQ(info.flags, 0xC8000000u);
    EXPECT_EQ(std::string(info.name), p.name);
    EXPECT_EQ(info.unit, kAudioUnitParameterUnit_Generic);
    EXPECT_EQ(bits(info.minValue), bits(0.0f));
    EXPECT_EQ(bits(info.maxValue), bits(1.0f));
    EXPECT_EQ(bits(info.defaultValue), p.defaultBits);
    EXPECT_EQ(info.unitName, nullptr);
    EXPECT_EQ(info.clumpID, 0u);

    // The name string is one constant, the same on every call, and says the same name.
    char text[16] = {};
    ASSERT_TRUE(CFStringGetCString(info.cfNameString, text, sizeof text, kCFStringEncodingUTF8));
    EXPECT_EQ(std::string(text), p.name);
    EXPECT_TRUE(info.cfNameString->base.isConstant);
    AudioUnitParameterInfo again = staleRecord();
    ASSERT_EQ(askInfo(host, kAudioUnitScope_Global, p.index, again), noErr);
    EXPECT_EQ(again.cfNameString, info.cfNameString);
  }
}

TEST_F(OstrelUnit, DefaultsReportedEqualTheValuesAFreshInstanceReads) {
  for (const ostrel::ParameterSpec& p : ostrel::kParameters) {
    AudioUnitParameterInfo info = staleRecord();
    AudioUnitParameterValue value = -1.0f;
    ASSERT_EQ(askInfo(host, kAudioUnitScope_Global, p.index, info), noErr);
    ASSERT_EQ(host.getParameter(p.index, value), noErr);
    EXPECT_EQ(bits(info.defaultValue), bits(value));
  }
}

TEST_F(OstrelUnit, RefusedDescriptionsCarryOnlyTheFlags) {
  struct Case {
    AudioUnitScope scope;
    AudioUnitParameterID id;
  };
  for (const Case& c : {Case{kAudioUnitScope_Global, 4}, Case{kAudioUnitScope_Global, 0xFFFFFFFF},
                        Case{kAudioUnitScope_Input, 0}, Case{kAudioUnitScope_Output, 0},
                        Case{kAudioUnitScope_Output, 4}}) {
    SCOPED_TRACE(c.id);
    AudioUnitParameterInfo info = staleRecord();
    EXPECT_EQ(askInfo(host, c.scope, c.id, info), kAudioUnitErr_InvalidParameter);
    AudioUnitParameterInfo expected{};
    expected.flags = 0xC0000000u;
    EXPECT_EQ(std::memcmp(&info, &expected, sizeof info), 0);
  }
}

}  // namespace
}  // namespace ostrel_au_test
