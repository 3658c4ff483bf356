// ostrel: renders audio files through the built Ostrel plug-ins, loaded as a host loads them.
// Exit status: 0 on success, 1 when a render or query fails, 2 for a bad command line.

#include <array>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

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

// Text the user typed, checked once CLI11 has split the command line, so that every value
// error has the same form: "--option: what is wrong".
struct RenderArguments {
  std::vector<std::string> files;
  std::array<std::string, kNumParameters> parameters;
  std::string precision = "single";
  std::string block = std::to_string(kDefaultBlockFrames);
  std::string via;
  std::string plugin;
  std::string sampleFormat;
  std::string automation;
  bool quiet = false;
};

struct InfoArguments {
  std::string via = "vst2";
  std::string plugin;
};

// CLI11 cannot spell an optional first positional; this says it plainly.
class RenderUsage : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App*, std::string) const override {
    return "Usage: ostrel render [OPTIONS] [IN] OUT\n";
  }
};

PluginFormat parseVia(const std::string& text) {
  for (const PluginFormat format : {PluginFormat::kVst2, PluginFormat::kAudioUnit})
    if (text == pluginKind(format).viaName) return format;
  throw CLI::ValidationError("--via", "'" + text + "' is not vst2 or au");
}

RenderOptions toRenderOptions(const RenderArguments& a, const CLI::App& command) {
  if (a.files.empty()) throw CLI::ValidationError("render", "no output file given: ostrel render [IN] OUT");
  RenderOptions options;
  if (a.files.size() == 2) options.input = a.files[0];
  options.output = a.files.back();
  for (const ParameterSpec& parameter : kParameters) {
    const std::string option = "--" + optionName(parameter);
    if (command.count(option) == 0) continue;
    const std::string& text = a.parameters[parameter.index];
    const std::optional<float> value = parseUnitValue(text);
    if (!value) throw CLI::ValidationError(option, "'" + text + "' is not a number from 0 to 1");
    options.parameters[parameter.index] = *value;
  }
  if (a.precision == "double")
    options.precision = Precision::kDouble;
  else if (a.precision != "single")
    throw CLI::ValidationError("--precision", "'" + a.precision + "' is not single or double");
  const std::optional<std::int64_t> block = parseWholeNumber(a.block);
  if (!block || *block < 1 || *block > kMaxBlockFrames)
    throw CLI::ValidationError("--block", "'" + a.block + "' is not a whole number from 1 to " +
                                              std::to_string(kMaxBlockFrames));
  options.blockFrames = static_cast<std::int32_t>(*block);
  if (command.count("--via") != 0) options.via = parseVia(a.via);
  if (command.count("--plugin") != 0) options.plugin = a.plugin;
  if (command.count("--format") != 0) {
    if (!isSampleFormatName(a.sampleFormat))
      throw CLI::ValidationError("--format", "unknown sample format '" + a.sampleFormat +
                                                 "' (choose one of " + sampleFormatNames() + ")");
    options.sampleFormat = a.sampleFormat;
  }
  if (command.count("--automation") != 0) options.automation = a.automation;
  options.quiet = a.quiet;
  return options;
}

int run(int argc, char** argv) {
  CLI::App app("Renders audio through the Ostrel plug-in, loaded through its real entry point.",
               "ostrel");
  app.set_version_flag("--version", "ostrel " + std::string(kVersion));
  app.require_subcommand(0, 1);

  RenderArguments renderArguments;
  CLI::App* render = app.add_subcommand(
      "render", "Process IN (or, without IN, a built-in demo signal) into OUT.");
  render->add_option("FILES", renderArguments.files,
                     "the input and the output file; with only OUT, the demo signal is rendered")
      ->type_name("[IN] OUT")
      ->expected(0, 2);
  render->formatter(std::make_shared<RenderUsage>());
  for (const ParameterSpec& parameter : kParameters)
    render->add_option("--" + optionName(parameter), renderArguments.parameters[parameter.index],
                       std::string(parameter.name) + ", 0 to 1 (default: the plug-in's own, " +
                           std::to_string(parameter.defaultValue()).substr(0, 5) + ")")
        ->type_name("VALUE");
  render->add_option("--precision", renderArguments.precision,
                     "single or double: the VST 2 plug-in's two processing paths (default single)")
      ->type_name("single|double");
  render->add_option("--block", renderArguments.block,
                     "frames per processing call (default " + std::to_string(kDefaultBlockFrames) + ")")
      ->type_name("N");
  render->add_option("--format", renderArguments.sampleFormat,
                     "output samples, one of " + sampleFormatNames() +
                         " (default: the input's; integer formats clip)")
      ->type_name("NAME");
  render->add_option("--automation", renderArguments.automation,
                     "text file of lines 'SECONDS PARAMETER VALUE', each changing a parameter from "
                     "that time on")
      ->type_name("FILE");
  render->add_option("--via", renderArguments.via,
                     "vst2 or au (default: vst2 for stereo, au for any other channel count)")
      ->type_name("vst2|au");
  render->add_option("--plugin", renderArguments.plugin,
                     "the plug-in library to load instead of the one found beside ostrel")
      ->type_name("PATH");
  render->add_flag("-q,--quiet", renderArguments.quiet, "no progress bar and no summary");

  InfoArguments infoArguments;
  CLI::App* info = app.add_subcommand("info", "Print what a host sees of the plug-in.");
  info->add_option("--via", infoArguments.via, "vst2 or au (default vst2)")->type_name("vst2|au");
  info->add_option("--plugin", infoArguments.plugin, "the plug-in library to load")->type_name("PATH");

  if (argc <= 1) {
    std::cout << app.help();
    return kBadCommandLine;
  }
  try {
    // CLI11 would list every word after an unknown command as unexpected; name the command.
    if (const std::string first = argv[1]; first.rfind('-', 0) != 0 && first != "render" && first != "info")
      throw CLI::ValidationError("unknown command '" + first + "' (the commands are render and info)");
    app.parse(argc, argv);
    if (render->parsed()) {
      const RenderOptions options = toRenderOptions(renderArguments, *render);
      const RenderReport report = ostrel::tool::render(options);
      if (!options.quiet) std::cout << summaryLine(report) << std::endl;
    } else if (info->parsed()) {
      const PluginFormat format = parseVia(infoArguments.via);
      const std::optional<std::filesystem::path> plugin =
          info->count("--plugin") != 0 ? std::optional<std::filesystem::path>(infoArguments.plugin)
                                       : std::nullopt;
      printPluginInfo(format, plugin, std::cout);
    } else {
      throw CLI::ValidationError(std::string("no command given: render or info (see ostrel --help)"));
    }
  } catch (const CLI::Success& e) {  // --help and --version
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "ostrel: " << e.what() << "\n";
    return kBadCommandLine;
  } catch (const ToolError& e) {
    std::cerr << "ostrel: " << e.what() << "\n";
    return kFailed;
  }
  return 0;
}

}  // namespace

}  // namespace ostrel::tool

int main(int argc, char** argv) {
  try {
    return ostrel::tool::run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "ostrel: " << e.what() << "\n";
    return 1;
  }
}
