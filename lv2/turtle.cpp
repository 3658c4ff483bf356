/*
 * Builds the text of both files in memory from compile-time constants and returns it; writing to
 * disk is left to the caller, and no state passes between calls. The small helpers turn a number,
 * a text or a name into a Turtle token, and pluginTurtle streams those tokens into one long
 * statement about the plug-in. Its version argument is the pair lv2VersionOf makes. Port indices
 * come from the enum that PluginInstance::connectPort switches on, so the description and the
 * running plug-in agree on them.
 */
#include "lv2/turtle.h"

#include <array>
#include <charconv>
#include <sstream>
#include <string_view>
#include <system_error>

#include "core/parameters.h"
#include "lv2/plugin_identity.h"

namespace ostrel::lv2 {
namespace {

// Serves pluginTurtle alone: each Turtle file is parsed by itself, so the manifest declares its
// own two. A prefix used below but absent here makes the file unparsable.
constexpr std::string_view kPrefixes =
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pg:   <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";

// The shortest decimal that reads back as the same float, with a point so Turtle takes it as
// a decimal and not an integer.
std::string decimalOf(float value) {
  std::array<char, 32> text{};
  // to_chars ignores the locale, so the separator is a point everywhere. It writes no terminator,
  // hence the string is cut at end.
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
  std::string s(text.data(), error == std::errc{} ? end : text.data());
  // 1.0f comes out as "1" and becomes "1.0"; 0.5f already has its point, and an exponent form is
  // no integer either.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// A Turtle string literal: the text in quotes, with a quote or a backslash escaped.
std::string literal(std::string_view text) {
  // Line breaks pass through unescaped and a literal in single double-quotes cannot hold one, so
  // texts must stay on one line.
  std::string quoted = "\"";
  for (char ch : text) {
    if (ch == '"' || ch == '\\') quoted += '\\';
    quoted += ch;
  }
  return quoted + "\"";
}

// Lowers ASCII letters only. LV2 symbols allow letters, digits and underscores and must be unique
// within a plug-in, so parameter names must keep to those and differ by more than case.
std::string symbolOf(std::string_view name) {
  std::string symbol(name);
  for (char& ch : symbol)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return symbol;
}

// The angle brackets are included. Group definitions and the ports' references both use this, so
// they cannot drift apart.
std::string groupUri(bool input) {
  return "<" + std::string(kPluginUri) + (input ? "#in>" : "#out>");
}

}  // namespace

// MINOR must stay below 100 to keep versions distinct: 1.100.0 and 2.0.0 would both give minor
// 400.
Lv2Version lv2VersionOf(std::uint32_t major, std::uint32_t minor, std::uint32_t patch) {
  return {2 * (100 * major + minor), 2 * patch};
}

std::string manifestTurtle() {
  std::ostringstream out;
  out << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
         "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n"
      << "<" << kPluginUri << ">\n"
      << "\ta lv2:Plugin ;\n"
      << "\tlv2:binary <" << kBinaryName << "> ;\n"
      << "\trdfs:seeAlso <" << kPluginTurtleName << "> .\n";
  return out.str();
}

std::string pluginTurtle(const Lv2Version& version) {
  std::ostringstream out;
  out << kPrefixes << "\n";
  for (bool input : {true, false}) {
    out << groupUri(input) << "\n"
        << "\ta pg:" << (input ? "InputGroup" : "OutputGroup") << " ,\n"
        << "\t\tpg:StereoGroup ;\n"
        << "\tlv2:symbol \"" << (input ? "in" : "out") << "\" ;\n"
        << "\trdfs:label \"" << (input ? "Stereo input" : "Stereo output") << "\" .\n\n";
  }

  out << "<" << kPluginUri << ">\n"
      << "\ta lv2:Plugin ,\n"
      << "\t\tlv2:DistortionPlugin ,\n"
      << "\t\tdoap:Project ;\n"
      << "\tdoap:name \"" << kPluginName << "\" ;\n"
      << "\tdoap:license <" << kLicenseUri << "> ;\n"
      << "\tdoap:maintainer [\n"
      << "\t\tfoaf:name \"" << kMakerName << "\"\n"
      << "\t] ;\n"
      << "\tlv2:minorVersion " << version.minor << " ;\n"
      << "\tlv2:microVersion " << version.micro << " ;\n"
      << "\tlv2:optionalFeature lv2:hardRTCapable ;\n"
      << "\tpg:mainInput " << groupUri(true) << " ;\n"
      << "\tpg:mainOutput " << groupUri(false) << " ;\n"
      << "\tlv2:port";

  // The first port follows lv2:port directly and each later one needs a comma before it. open
  // captures by reference, so its change of separator lasts into the next call.
  const char* separator = " [\n";
  const auto open = [&] {
    out << separator;
    separator = " , [\n";
  };
  for (const AudioPortSpec& port : kAudioPorts) {
    open();
    out << "\t\ta lv2:AudioPort ,\n"
        << "\t\t\tlv2:" << (port.input ? "InputPort" : "OutputPort") << " ;\n"
        << "\t\tlv2:index " << port.index << " ;\n"
        << "\t\tlv2:symbol \"" << port.symbol << "\" ;\n"
        << "\t\tlv2:name \"" << port.name << "\" ;\n"
        << "\t\tlv2:designation pg:" << (port.left ? "left" : "right") << " ;\n"
        << "\t\tpg:group " << groupUri(port.input) << "\n"
        << "\t]";
  }
  // The range is fixed at 0 to 1 for every parameter, so table defaults must lie within it.
  for (const ParameterSpec& parameter : kParameters) {
    open();
    out << "\t\ta lv2:ControlPort ,\n"
        << "\t\t\tlv2:InputPort ;\n"
        << "\t\tlv2:index " << parameterPort(parameter.index) << " ;\n"
        << "\t\tlv2:symbol \"" << symbolOf(parameter.name) << "\" ;\n"
        << "\t\tlv2:name \"" << parameter.name << "\" ;\n"
        << "\t\trdfs:comment " << literal(parameter.description) << " ;\n"
        << "\t\tlv2:default " << decimalOf(parameter.defaultValue()) << " ;\n"
        << "\t\tlv2:minimum 0.0 ;\n"
        << "\t\tlv2:maximum 1.0\n"
        << "\t]";
  }
  // The host's own bypass drives the switch through its designation; a generic control panel
  // is asked not to show it, where a user could switch the effect off without knowing.
  open();
  // Index 8, after four audio and four parameter ports. This block ends the whole statement with a
  // full stop, so it must stay last. The default of 1 matches readEnabled, which takes an
  // unconnected switch as on.
  out << "\t\ta lv2:ControlPort ,\n"
      << "\t\t\tlv2:InputPort ;\n"
      << "\t\tlv2:index " << kEnabled << " ;\n"
      << "\t\tlv2:symbol \"" << kEnabledSymbol << "\" ;\n"
      << "\t\tlv2:name \"" << kEnabledName << "\" ;\n"
      << "\t\trdfs:comment " << literal(kEnabledComment) << " ;\n"
      << "\t\tlv2:designation lv2:enabled ;\n"
      << "\t\tlv2:portProperty lv2:toggled ,\n"
      << "\t\t\tlv2:integer ,\n"
      << "\t\t\tpprops:notOnGUI ;\n"
      << "\t\tlv2:default 1 ;\n"
      << "\t\tlv2:minimum 0 ;\n"
      << "\t\tlv2:maximum 1\n"
      << "\t] .\n";
  return out.str();
}

}  // namespace ostrel::lv2
