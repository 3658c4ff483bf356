// ostrel: renders audio files through the built Ostrel plug-ins, loaded as a host loads them.
// Exit status: 0 on success, 1 when a render or query fails, 2 for a bad command line.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tools/command_line.h"
#include "tools/info_command.h"
#include "tools/number_text.h"
#include "tools/output_format.h"
#include "tools/parameter_names.h"
#include "tools/render_command.h"
#include "tools/render_summary.h"
#include "tools/tool_error.h"
#include "tools/version.h"

namespace ostrel::tool {

namespace {

constexpr int kFailed = 1;
constexpr int kBadCommandLine = 2;

const std::string kUsage =
    "Usage: ostrel render IN OUT [options]       process IN into OUT\n"
    "       ostrel render --demo OUT [options]   render the built-in demo signal into OUT\n"
    "       ostrel info [--via vst2|au] [--plugin PATH]\n"
    "       ostrel --help | --version\n";

std::string parameterHelp(const ParameterSpec& parameter) {
  char text[80];
  std::snprintf(text, sizeof text, "%s, 0 to 1 (default %.3f)", std::string(parameter.name).c_str(),
                static_cast<double>(parameter.defaultValue()));
  return text;
}

std::vector<OptionSpec> renderOptionTable() {
  std::vector<OptionSpec> table{
      {"--demo", "", "", "render the built-in demo (6 s of chords and drums, 44100 Hz stereo); OUT is the only file"}};
  for (const ParameterSpec& parameter : kParameters)
    table.push_back({"--" + optionName(parameter), "", "VALUE", parameterHelp(parameter)});
  table.insert(table.end(), {
      {"--precision", "", "single|double", "the VST 2 plug-in's processing path (default single; the Audio Unit has single only)"},
      {"--block", "", "N", "frames per processing call, 1 to " + std::to_string(kMaxBlockFrames) + " (default " +
                               std::to_string(kDefaultBlockFrames) + ")"},
      {"--format", "", "NAME", "output samples: " + sampleFormatNames() + " (default: the input's, where OUT's type holds it)"},
      {"--type", "", "TYPE", "OUT's file type: " + fileTypeNames() + " (default: from OUT's extension; needed for '-')"},
      {"--automation", "", "FILE", "parameter changes over time, one 'SECONDS PARAMETER VALUE' a line"},
      {"--via", "", "vst2|au", "the plug-in format (default vst2 for stereo, au for any other channel count)"},
      {"--plugin", "", "PATH", "the plug-in library to load instead of the one found by searching"},
      {"--quiet", "-q", "", "no progress bar and no summary line"},
      {"--help", "-h", "", "print this help"},
  });
  return table;
}

const std::vector<OptionSpec> kInfoOptions{
    {"--via", "", "vst2|au", "the plug-in format to describe (default vst2)"},
    {"--plugin", "", "PATH", "the plug-in library to load instead of the one found by searching"},
    {"--help", "-h", "", "print this help"},
};

std::string mainHelp() {
  return "ostrel " + std::string(kVersion) +
         ": renders audio through the Ostrel plug-in, loaded through its real entry point.\n\n" + kUsage +
         "\nIN or OUT '-' is standard input or output. 'ostrel render --help' lists the render options;\n"
         "'ostrel info' prints what a host sees of the plug-in and which file it loaded.\n";
}

std::string renderHelp(const std::vector<OptionSpec>& table) {
  return "Usage: ostrel render IN OUT [options]\n"
         "       ostrel render --demo OUT [options]\n\n"
         "Processes IN into OUT through the Ostrel plug-in: stereo through the VST 2 plug-in, any\n"
         "other channel count through the Audio Unit. IN is read whatever its type; OUT's type comes\n"
         "from its extension or --type. '-' as IN is standard input, as OUT standard output.\n\n"
         "Options:\n" +
         optionHelp(table);
}

std::string infoHelp() {
  return "Usage: ostrel info [--via vst2|au] [--plugin PATH]\n\n"
         "Prints the file it loaded and what a host sees of the plug-in: identity, channels, flags\n"
         "and every parameter.\n\n"
         "Options:\n" +
         optionHelp(kInfoOptions);
}

PluginFormat parseVia(const std::string& text) {
  for (const PluginFormat format : {PluginFormat::kVst2, PluginFormat::kAudioUnit})
    if (text == pluginKind(format).viaName) return format;
  throw UsageError("--via: '" + text + "' is not vst2 or au");
}

RenderOptions toRenderOptions(const ParsedArguments& a) {
  RenderOptions options;
  const std::vector<std::string>& files = a.operands;
  if (a.has("--demo")) {
    if (files.size() != 1)
      throw UsageError(files.empty() ? "render --demo needs OUT, the file to write"
                                     : "render --demo takes one file, OUT, and was given " +
                                           std::to_string(files.size()));
  } else if (files.size() != 2) {
    throw UsageError(files.empty()      ? "render needs IN and OUT (or --demo OUT)"
                     : files.size() == 1 ? "render needs IN and OUT, and was given one file, '" + files[0] + "'"
                                         : "render takes two files, IN and OUT, and was given " +
                                               std::to_string(files.size()));
  } else {
    options.input = files[0];
  }
  options.output = files.back();

  for (const ParameterSpec& parameter : kParameters) {
    const std::string option = "--" + optionName(parameter);
    if (!a.has(option)) continue;
    const std::string& text = a.value(option);
    const std::optional<float> value = parseUnitValue(text);
    if (!value) throw UsageError(option + ": '" + text + "' is not a number from 0 to 1");
    options.parameters[parameter.index] = *value;
  }
  if (a.has("--precision")) {
    const std::string& precision = a.value("--precision");
    if (precision == "double")
      options.precision = Precision::kDouble;
    else if (precision != "single")
      throw UsageError("--precision: '" + precision + "' is not single or double");
  }
  if (a.has("--block")) {
    const std::string& text = a.value("--block");
    const std::optional<std::int64_t> block = parseWholeNumber(text);
    if (!block || *block < 1 || *block > kMaxBlockFrames)
      throw UsageError("--block: '" + text + "' is not a whole number from 1 to " + std::to_string(kMaxBlockFrames));
    options.blockFrames = static_cast<std::int32_t>(*block);
  }
  if (a.has("--via")) options.via = parseVia(a.value("--via"));
  if (a.has("--plugin")) options.plugin = a.value("--plugin");
  if (a.has("--format")) {
    const std::string& name = a.value("--format");
    if (!isSampleFormatName(name))
      throw UsageError("--format: unknown sample format '" + name + "' (choose one of " + sampleFormatNames() + ")");
    options.sampleFormat = name;
  }
  if (a.has("--type")) {
    const std::string& name = a.value("--type");
    if (!isFileTypeName(name))
      throw UsageError("--type: unknown file type '" + name + "' (choose one of " + fileTypeNames() + ")");
    options.fileType = name;
  }
  if (a.has("--automation")) options.automation = a.value("--automation");
  options.quiet = a.has("--quiet");
  return options;
}

int run(const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    std::cerr << kUsage;
    return kBadCommandLine;
  }
  const std::string& command = arguments[0];
  const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
  if (command == "--help" || command == "-h") {
    std::cout << mainHelp();
    return 0;
  }
  if (command == "--version") {
    std::cout << "ostrel " << kVersion << "\n";
    return 0;
  }
  if (command == "render") {
    const std::vector<OptionSpec> table = renderOptionTable();
    const ParsedArguments parsed = parseArguments(rest, table, "ostrel render --help");
    if (parsed.has("--help")) {
      std::cout << renderHelp(table);
      return 0;
    }
    const RenderOptions options = toRenderOptions(parsed);
    const RenderReport report = ostrel::tool::render(options, std::cerr);
    // With OUT on standard output, the summary goes where the progress bar goes.
    if (!options.quiet) (options.output == "-" ? std::cerr : std::cout) << summaryLine(report) << std::endl;
    return 0;
  }
  if (command == "info") {
    const ParsedArguments parsed = parseArguments(rest, kInfoOptions, "ostrel info --help");
    if (parsed.has("--help")) {
      std::cout << infoHelp();
      return 0;
    }
    if (!parsed.operands.empty()) throw UsageError("info takes no files, and was given '" + parsed.operands[0] + "'");
    const PluginFormat format = parsed.has("--via") ? parseVia(parsed.value("--via")) : PluginFormat::kVst2;
    const std::optional<std::filesystem::path> plugin =
        parsed.has("--plugin") ? std::optional<std::filesystem::path>(parsed.value("--plugin")) : std::nullopt;
    printPluginInfo(format, plugin, std::cout);
    return 0;
  }
  if (command.rfind('-', 0) == 0)
    throw UsageError("unknown option '" + command + "' (the commands are render and info; see ostrel --help)");
  throw UsageError("unknown command '" + command + "' (the commands are render and info; see ostrel --help)");
}

}  // namespace

}  // namespace ostrel::tool

int main(int argc, char** argv) {
  try {
    return ostrel::tool::run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const ostrel::tool::UsageError& e) {
    std::cerr << "ostrel: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "ostrel: " << e.what() << "\n";
    return 1;
  }
}
