#include "tools/plugin_location.h"

#include <cstdlib>
#include <string>

#include "tools/tool_error.h"

namespace ostrel::tool {

namespace {

constexpr PluginKind kVst2{"vst2", "VST 2 plug-in", "Ostrel.so", "OSTREL_VST2_PLUGIN", "../lib/vst"};
constexpr PluginKind kAudioUnit{"au", "Audio Unit", "OstrelAU.so", "OSTREL_AU_PLUGIN", "../lib/ostrel"};

// The build tree's folder, relative to the folder holding the executable.
constexpr std::string_view kBuildFolder = "../plugins";

}  // namespace

const PluginKind& pluginKind(PluginFormat format) {
  return format == PluginFormat::kVst2 ? kVst2 : kAudioUnit;
}

std::filesystem::path locatePlugin(PluginFormat format,
                                   const std::optional<std::filesystem::path>& override) {
  const PluginKind& kind = pluginKind(format);
  const auto mustExist = [&](const std::filesystem::path& path, const std::string& givenBy) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
      throw ToolError("cannot load the " + std::string(kind.label) + " '" + path.string() +
                      "' (given by " + givenBy + "): " +
                      (std::filesystem::exists(path, error) ? "not a file" : "no such file"));
    return path;
  };
  if (override) return mustExist(*override, "--plugin");
  if (const char* fromEnvironment = std::getenv(std::string(kind.environmentVariable).c_str());
      fromEnvironment != nullptr && *fromEnvironment != '\0')
    return mustExist(fromEnvironment, std::string(kind.environmentVariable));

  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  std::string looked;
  for (const std::string_view folder : {kBuildFolder, kind.installFolder}) {
    const std::filesystem::path candidate =
        (executable.parent_path() / folder / kind.fileName).lexically_normal();
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    looked += (looked.empty() ? "" : ", ") + candidate.string();
  }
  throw ToolError("cannot find the " + std::string(kind.label) + " " + std::string(kind.fileName) +
                  " (looked for " + looked + "; build it, or name it with --plugin or " +
                  std::string(kind.environmentVariable) + ")");
}

}  // namespace ostrel::tool
