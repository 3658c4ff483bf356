// The four parameters as a host sees them: info rows, values set through flush and read back,
// and the texts, which are the VST 2 plug-in's display and its inverse.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "common/parameter_text.h"
#include "host_fixture.h"

namespace claphost {
namespace {

using Parameters = ClapHostTest;

TEST_F(Parameters, InfoRowsAreTheTable) {
  PluginHandle plugin(host_);
  ASSERT_TRUE(plugin.valid());
  StrictProxy& p = plugin.proxy();
  ASSERT_EQ(4u, p.paramsCount());
  for (std::uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(kNames[i]);
    clap_param_info info{};
    std::memset(&info, 0x5A, sizeof info);
    ASSERT_TRUE(p.paramsGetInfo(i, &info));
    EXPECT_EQ(i, info.id);
    EXPECT_STREQ(kNames[i], info.name);
    EXPECT_STREQ("", info.module);
    EXPECT_EQ(static_cast<clap_param_info_flags>(CLAP_PARAM_IS_AUTOMATABLE), info.flags);
    EXPECT_EQ(nullptr, info.cookie);
    EXPECT_EQ(0.0, info.min_value);
    EXPECT_EQ(1.0, info.max_value);
    EXPECT_EQ(defaultOf(i), info.default_value);
    double value = -1.0;
    ASSERT_TRUE(p.paramsGetValue(i, &value));
    EXPECT_EQ(kDefaultBits[i], std::bit_cast<std::uint32_t>(static_cast<float>(value)));
    EXPECT_EQ(defaultOf(i), value);
  }
  clap_param_info info{};
  EXPECT_FALSE(p.paramsGetInfo(4, &info));
  double value = 0.0;
  EXPECT_FALSE(p.paramsGetValue(4, &value));
  EXPECT_FALSE(p.paramsGetValue(CLAP_INVALID_ID, &value));
}

// Values are stored as the nearest single-precision number, unclamped, as the VST 2 plug-in
// stores what its host sets; events of other kinds and ids change nothing.
TEST_F(Parameters, FlushSetsTheValuesItCarries) {
  PluginHandle plugin(host_);
  ASSERT_TRUE(plugin.valid());
  plugin.flushValues({0.25, 0.0, 1.0, 0.1});
  EXPECT_EQ(0.25, plugin.value(0));
  EXPECT_EQ(0.0, plugin.value(1));
  EXPECT_EQ(1.0, plugin.value(2));
  EXPECT_EQ(static_cast<double>(0.1f), plugin.value(3));
  plugin.flushValues({1.5, -0.5, 0.5, 0.5});
  EXPECT_EQ(1.5, plugin.value(0));
  EXPECT_EQ(-0.5, plugin.value(1));

  ParameterEvents events;
  events.add(0, 4, 0.9);                  // no such parameter
  events.add(0, CLAP_INVALID_ID, 0.9);
  clap_event_param_value foreign{};
  foreign.header = {sizeof foreign, 0, 7, CLAP_EVENT_PARAM_VALUE, 0};  // another event space
  foreign.param_id = 2;
  foreign.value = 0.9;
  events.addRaw(foreign);
  clap_event_param_value modulation = foreign;
  modulation.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
  modulation.header.type = CLAP_EVENT_PARAM_MOD;
  events.addRaw(modulation);
  clap_event_param_value shortEvent = modulation;
  shortEvent.header.type = CLAP_EVENT_PARAM_VALUE;
  shortEvent.header.size = sizeof(clap_event_header);  // claims to be shorter than a value event
  events.addRaw(shortEvent);
  plugin.proxy().paramsFlush(events.list(), discardingOutput());
  EXPECT_EQ(0.5, plugin.value(2));
  EXPECT_EQ(0.5, plugin.value(3));
}

std::string textOf(PluginHandle& plugin, clap_id id, double value, std::uint32_t capacity = 64) {
  char buffer[64];
  std::memset(buffer, 0x5A, sizeof buffer);
  if (!plugin.proxy().paramsValueToText(id, value, buffer, capacity)) return "(refused)";
  return std::string(buffer);
}

TEST_F(Parameters, TextsAreTheVst2Display) {
  PluginHandle plugin(host_);
  ASSERT_TRUE(plugin.valid());
  const std::array<const char*, 4> defaults{"0.617999", "0.617999", "0.381999", "1.000000"};
  for (clap_id id = 0; id < 4; ++id) EXPECT_EQ(defaults[id], textOf(plugin, id, defaultOf(id)));
  EXPECT_EQ("0.500000", textOf(plugin, 0, 0.5));
  EXPECT_EQ("0.000000", textOf(plugin, 1, 0.0));
  EXPECT_EQ("1.500000", textOf(plugin, 2, 1.5));
  // Every value the display shows is the same text as ParameterText gives.
  for (int i = 0; i <= 1000; ++i) {
    const double v = i / 1000.0;
    EXPECT_EQ(std::string(ostrel::parameterDisplayText(static_cast<float>(v)).view()),
              textOf(plugin, 3, v));
  }
  // A short buffer gets the text cut, terminated; none at all, nothing.
  EXPECT_EQ("0.61", textOf(plugin, 0, defaultOf(0), 5));
  EXPECT_EQ("", textOf(plugin, 0, defaultOf(0), 1));
  EXPECT_EQ("(refused)", textOf(plugin, 0, 0.5, 0));
  EXPECT_EQ("(refused)", textOf(plugin, 4, 0.5));
}

// Text to value and back: the text of the value read from a text is that text.
TEST_F(Parameters, TextAndValueRoundTrip) {
  PluginHandle plugin(host_);
  ASSERT_TRUE(plugin.valid());
  StrictProxy& p = plugin.proxy();
  for (int i = 0; i <= 2000; ++i) {
    const double v = static_cast<float>(i / 2000.0);
    const std::string text = textOf(plugin, 1, v);
    double back = -1.0;
    ASSERT_TRUE(p.paramsTextToValue(1, text.c_str(), &back)) << text;
    ASSERT_EQ(text, textOf(plugin, 1, back)) << v;
    ASSERT_LE(std::abs(back - v), 1e-6) << text;
  }
  struct TextCase {
    const char* text;
    double value;  // NaN: refused
  };
  constexpr double kRefused = std::numeric_limits<double>::quiet_NaN();
  const TextCase cases[] = {{"0.5", 0.5},  {" 0.25 ", 0.25}, {"1", 1.0},       {"2", 1.0},
                            {"-3", 0.0},   {"+0.5", 0.5},    {"", kRefused},   {"abc", kRefused},
                            {"0.5 dB", kRefused}, {"nan", kRefused}, {"inf", kRefused}};
  for (const TextCase& c : cases) {
    double value = -7.0;
    const bool ok = p.paramsTextToValue(0, c.text, &value);
    if (std::isnan(c.value)) {
      EXPECT_FALSE(ok) << '"' << c.text << '"';
      EXPECT_EQ(-7.0, value);
    } else {
      EXPECT_TRUE(ok) << '"' << c.text << '"';
      EXPECT_EQ(static_cast<double>(static_cast<float>(c.value)), value) << '"' << c.text << '"';
    }
  }
  double value = 0.0;
  EXPECT_FALSE(p.paramsTextToValue(4, "0.5", &value));
  EXPECT_FALSE(p.paramsTextToValue(0, nullptr, &value));
}

}  // namespace
}  // namespace claphost
