// What a host reads from the bundle before it loads the library, through lilv.

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cstdint>
#include <string>

#include "core/parameters.h"
#include "lv2_host.h"

namespace lv2host {
namespace {

// Takes ownership of the node and frees it, so pass only nodes that lilv hands over to the caller.
// A null node gives an empty string, which makes a comparison fail instead of crashing.
std::string textOf(LilvNode* node) {
  std::string text = node != nullptr ? lilv_node_as_string(node) : "";
  lilv_node_free(node);
  return text;
}

bool hasPortClass(const LilvPort* port, const char* classUri) {
  LilvNode* c = world().uri(classUri);
  const bool is = lilv_port_is_a(world().ostrel(), port, c);
  lilv_node_free(c);
  return is;
}

constexpr const char* kLv2 = "http://lv2plug.in/ns/lv2core#";

std::string lv2(const char* name) { return std::string(kLv2) + name; }

// The port's rdfs:comment, the line hosts show for it; empty if it has none.
std::string commentOf(const LilvPort* port) {
  LilvNode* comment = world().uri("http://www.w3.org/2000/01/rdf-schema#comment");
  LilvNodes* values = lilv_port_get_value(world().ostrel(), port, comment);
  lilv_node_free(comment);
  std::string text;
  if (values != nullptr && lilv_nodes_size(values) == 1)
    text = lilv_node_as_string(lilv_nodes_get_first(values));
  lilv_nodes_free(values);
  return text;
}

TEST(Metadata, IdentityClassVersionAndFeatures) {
  const LilvPlugin* p = world().ostrel();
  ASSERT_NE(nullptr, p) << "the bundle under " << OSTREL_LV2_SEARCH_PATH << " was not found";
  EXPECT_EQ("Ostrel LV2", textOf(lilv_plugin_get_name(p)));  // not the VST 2 plug-in's name
  EXPECT_EQ("tidewright", textOf(lilv_plugin_get_author_name(p)));
  EXPECT_EQ(lv2("DistortionPlugin"),
            lilv_node_as_uri(lilv_plugin_class_get_uri(lilv_plugin_get_class(p))));

  LilvNodes* required = lilv_plugin_get_required_features(p);
  EXPECT_EQ(0u, lilv_nodes_size(required));
  lilv_nodes_free(required);
  LilvNode* hardRt = world().uri(lv2("hardRTCapable").c_str());
  EXPECT_TRUE(lilv_plugin_has_feature(p, hardRt));
  lilv_node_free(hardRt);

  // Hosts save the control values themselves: the instance offers no state interface.
  Instance instance(48000.0);
  ASSERT_TRUE(instance.valid());
  EXPECT_EQ(nullptr, instance.extensionData("http://lv2plug.in/ns/ext/state#interface"));

  // 1.0.0 as LV2 counts: an even, non-zero minor version, which hosts treat as a release.
  const auto version = [p](const char* name) {
    LilvNode* property = world().uri(lv2(name).c_str());
    LilvNode* value = lilv_world_get(world().get(), lilv_plugin_get_uri(p), property, nullptr);
    const int number = value != nullptr ? lilv_node_as_int(value) : -1;
    lilv_node_free(value);
    lilv_node_free(property);
    return number;
  };
  EXPECT_EQ(200, version("minorVersion"));
  EXPECT_EQ(0, version("microVersion"));

  // The licence, as hosts and package tools read it.
  LilvNode* license = world().uri("http://usefulinc.com/ns/doap#license");
  LilvNode* value = lilv_world_get(world().get(), lilv_plugin_get_uri(p), license, nullptr);
  ASSERT_NE(nullptr, value);
  EXPECT_STREQ("http://opensource.org/licenses/mit", lilv_node_as_uri(value));
  lilv_node_free(value);
  lilv_node_free(license);
}

// Two audio inputs and outputs, the four parameters with the table's names, lines, range 0..1
// and default bits, and the host's bypass switch, designated lv2:enabled, with its line.
TEST(Metadata, PortsComeFromTheParameterTable) {
  const LilvPlugin* p = world().ostrel();
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(9u, lilv_plugin_get_num_ports(p));

  struct AudioPort {
    const char* symbol;
    bool input;
  };
  for (const AudioPort& a : {AudioPort{"in_left", true}, AudioPort{"in_right", true},
                             AudioPort{"out_left", false}, AudioPort{"out_right", false}}) {
    LilvNode* symbol = lilv_new_string(world().get(), a.symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(p, symbol);
    lilv_node_free(symbol);
    ASSERT_NE(nullptr, port) << a.symbol;
    EXPECT_TRUE(hasPortClass(port, lv2("AudioPort").c_str())) << a.symbol;
    EXPECT_TRUE(hasPortClass(port, lv2(a.input ? "InputPort" : "OutputPort").c_str())) << a.symbol;
  }

  for (const ostrel::ParameterSpec& spec : ostrel::kParameters) {
    std::string symbolText(spec.name);
    for (char& ch : symbolText) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    LilvNode* symbol = lilv_new_string(world().get(), symbolText.c_str());
    const LilvPort* port = lilv_plugin_get_port_by_symbol(p, symbol);
    lilv_node_free(symbol);
    ASSERT_NE(nullptr, port) << symbolText;
    EXPECT_TRUE(hasPortClass(port, lv2("ControlPort").c_str()));
    EXPECT_TRUE(hasPortClass(port, lv2("InputPort").c_str()));
    EXPECT_EQ(spec.name, textOf(lilv_port_get_name(p, port)));
    EXPECT_EQ(spec.description, commentOf(port));
    LilvNode* def = nullptr;
    LilvNode* min = nullptr;
    LilvNode* max = nullptr;
    lilv_port_get_range(p, port, &def, &min, &max);
    ASSERT_TRUE(def != nullptr && min != nullptr && max != nullptr) << symbolText;
    EXPECT_EQ(spec.defaultBits, std::bit_cast<std::uint32_t>(lilv_node_as_float(def)))
        << symbolText;
    EXPECT_EQ(0.0f, lilv_node_as_float(min));
    EXPECT_EQ(1.0f, lilv_node_as_float(max));
    lilv_node_free(def);
    lilv_node_free(min);
    lilv_node_free(max);
  }

  LilvNode* enabled = world().uri(lv2("enabled").c_str());
  LilvNode* controlInput = world().uri(lv2("InputPort").c_str());
  const LilvPort* bypass = lilv_plugin_get_port_by_designation(p, controlInput, enabled);
  ASSERT_NE(nullptr, bypass);
  EXPECT_EQ("enabled", std::string(lilv_node_as_string(lilv_port_get_symbol(p, bypass))));
  // Its line says what a host that sets controls by position must give it.
  EXPECT_NE(std::string::npos, commentOf(bypass).find("by position must give 1")) << commentOf(bypass);
  LilvNode* toggled = world().uri(lv2("toggled").c_str());
  EXPECT_TRUE(lilv_port_has_property(p, bypass, toggled));
  LilvNode* notOnGui = world().uri("http://lv2plug.in/ns/ext/port-props#notOnGUI");
  EXPECT_TRUE(lilv_port_has_property(p, bypass, notOnGui));
  lilv_node_free(notOnGui);
  LilvNode* def = nullptr;
  lilv_port_get_range(p, bypass, &def, nullptr, nullptr);
  EXPECT_EQ(1.0f, lilv_node_as_float(def));
  lilv_node_free(def);
  lilv_node_free(toggled);
  lilv_node_free(controlInput);
  lilv_node_free(enabled);
}

}  // namespace
}  // namespace lv2host
