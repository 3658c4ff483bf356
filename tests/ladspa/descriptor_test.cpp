// The descriptor as a host reads it before it runs anything: identity, ports, hints.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/parameters.h"
#include "ladspa_host.h"

namespace ladspahost {
namespace {

TEST(Descriptor, IdentifiesOstrelAndIsTheOnlyOne) {
  Library& l = library();
  ASSERT_TRUE(l.library.loaded()) << l.library.error();
  ASSERT_NE(l.descriptor, nullptr);
  const auto entry = l.library.function<LADSPA_Descriptor_Function>("ladspa_descriptor");
  EXPECT_EQ(entry(1), nullptr);
  EXPECT_EQ(entry(~0ul), nullptr);
  const LADSPA_Descriptor& d = *l.descriptor;
  EXPECT_EQ(d.UniqueID, 0x6F7374u);
  EXPECT_LT(d.UniqueID, 0x1000000u);  // hosts may assume ids below 2^24
  EXPECT_STREQ(d.Label, "ostrel");
  EXPECT_STREQ(d.Name, "Ostrel LADSPA");
  EXPECT_STREQ(d.Maker, "tidewright");
  EXPECT_STREQ(d.Copyright, "MIT");
  // Hard real-time capable; in-place processing works, so INPLACE_BROKEN is not set.
  EXPECT_EQ(d.Properties, LADSPA_PROPERTY_HARD_RT_CAPABLE);
  EXPECT_EQ(d.run_adding, nullptr);
  EXPECT_EQ(d.set_run_adding_gain, nullptr);
  EXPECT_NE(d.activate, nullptr);
}

// Ports in the order sox maps them: the audio inputs and outputs, then the four controls as
// the parameter table has them, 0 to 1, with a default where LADSPA can state it exactly.
TEST(Descriptor, PortsFollowTheParameterTable) {
  const LADSPA_Descriptor* d = library().descriptor;
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->PortCount, 8u);
  struct Port {
    const char* name;
    LADSPA_PortDescriptor kind;
  };
  const Port audio[] = {{"Left in", LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO},
                        {"Right in", LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO},
                        {"Left out", LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO},
                        {"Right out", LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO}};
  for (unsigned long i = 0; i < 4; ++i) {
    EXPECT_STREQ(d->PortNames[i], audio[i].name);
    EXPECT_EQ(d->PortDescriptors[i], audio[i].kind) << i;
  }
  const LADSPA_PortRangeHintDescriptor bounded = LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE;
  const LADSPA_PortRangeHintDescriptor defaults[] = {LADSPA_HINT_DEFAULT_NONE, LADSPA_HINT_DEFAULT_NONE,
                                                     LADSPA_HINT_DEFAULT_NONE, LADSPA_HINT_DEFAULT_1};
  for (int p = 0; p < ostrel::kNumParameters; ++p) {
    const unsigned long i = 4 + p;
    EXPECT_EQ(std::string(d->PortNames[i]), ostrel::kParameters[p].name);
    EXPECT_EQ(d->PortDescriptors[i], LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL) << i;
    EXPECT_EQ(d->PortRangeHints[i].HintDescriptor, bounded | defaults[p]) << i;
    EXPECT_EQ(d->PortRangeHints[i].LowerBound, 0.0f);
    EXPECT_EQ(d->PortRangeHints[i].UpperBound, 1.0f);
  }
}

}  // namespace
}  // namespace ladspahost
