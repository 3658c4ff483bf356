/*
 * Turns a plug-in format into the path of the library to load. locatePlugin takes an explicit path
 * first, from the option or the environment, and fails at once if that is unusable; otherwise it
 * tries the format's file name in each folder that pluginSearchFolders lists. Names, variables and
 * folders per format sit in three constants behind pluginKind, so one search serves them all.
 */
#include "tools/plugin_location.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/vst3/host/vst3_module.h"
#include "tools/system_error_text.h"
#include "tools/tool_error.h"

namespace ostrel::tool {

namespace {

// Filled by position: the install folder comes before the build folder here, though the search
// tries the build folder first.
constexpr PluginKind kVst2{"vst2", "VST 2 plug-in", "Ostrel.so", "OSTREL_VST2_PLUGIN", "../lib/vst", "../plugins/vst2", true};
constexpr PluginKind kAudioUnit{"au", "Audio Unit", "OstrelAU.so", "OSTREL_AU_PLUGIN", "../lib/ostrel", "../plugins/au", false};
constexpr PluginKind kVst3{"vst3", "VST 3 plug-in", "Ostrel.vst3/Contents/x86_64-linux/Ostrel.so", "OSTREL_VST3_PLUGIN",
                           "../lib/vst3", "../plugins/vst3", false};

// An unset variable gives the same empty string as one set to nothing, and the callers take both
// as not given.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

void addPathList(const std::string& list, std::vector<std::filesystem::path>& folders) {
  // Splits at colons: "/a::/b" gives /a, skips the empty entry at 3 and gives /b. Capping the end
  // at the list's size also ends the loop, as npos + 1 would wrap round to 0.
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    // An empty entry would mean the current folder: not a place to load code from unasked.
    if (end > start) folders.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

const PluginKind& pluginKind(PluginFormat format) {
  return format == PluginFormat::kVst2 ? kVst2 : format == PluginFormat::kVst3 ? kVst3 : kAudioUnit;
}

std::vector<std::filesystem::path> pluginSearchFolders(PluginFormat format) {
  const PluginKind& kind = pluginKind(format);
  std::error_code error;
  // The link names the running binary's real file, so a renderer started through a symlink still
  // looks beside that file.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  std::vector<std::filesystem::path> folders{(executable.parent_path() / kind.buildFolder).lexically_normal(),
                                             (executable.parent_path() / kind.installFolder).lexically_normal()};
  if (!kind.inHostFolders) return folders;
  addPathList(environment("LXVST_PATH"), folders);
  addPathList(environment("VST_PATH"), folders);
  if (const std::string home = environment("HOME"); !home.empty()) {
    folders.emplace_back(std::filesystem::path(home) / ".lxvst");
    folders.emplace_back(std::filesystem::path(home) / ".vst");
  }
  folders.emplace_back("/usr/local/lib/vst");
  folders.emplace_back("/usr/lib/vst");
  return folders;
}

std::filesystem::path locatePlugin(PluginFormat format,
                                   const std::optional<std::filesystem::path>& override) {
  const PluginKind& kind = pluginKind(format);
  const auto mustExist = [&](std::filesystem::path path, const std::string& givenBy) {
    std::error_code error;
    // A bundle is a folder, so it is swapped for its module before the check below, which accepts
    // regular files alone.
    if (format == PluginFormat::kVst3 && std::filesystem::is_directory(path, error))
      path = vst3host::Vst3Module::modulePathIn(path.string());
    if (!std::filesystem::is_regular_file(path, error))
      throw ToolError("cannot load the " + std::string(kind.label) + " '" + path.string() +
                      "' (given by " + givenBy + "): " +
                      (std::filesystem::is_directory(path, error) ? systemErrorText(EISDIR)
                       : std::filesystem::exists(path, error)     ? std::string("not a file")
                                                                  : systemErrorText(ENOENT)));
    return path;
  };
  if (override) return mustExist(*override, "--plugin");
  if (const std::string fromEnvironment = environment(std::string(kind.environmentVariable).c_str());
      !fromEnvironment.empty())
    return mustExist(fromEnvironment, std::string(kind.environmentVariable));

  std::string looked;
  for (const std::filesystem::path& folder : pluginSearchFolders(format)) {
    const std::filesystem::path candidate = folder / kind.fileName;
    std::error_code error;
    // The error_code form makes an unreadable folder count as no match, so the search goes on
    // instead of ending in a filesystem error.
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    looked += (looked.empty() ? "" : ", ") + folder.string();
  }
  throw ToolError("cannot find the " + std::string(kind.label) + " " + std::string(kind.fileName) +
                  " (looked in " + looked + "; build or install it, or name it with --plugin or " +
                  std::string(kind.environmentVariable) + ")");
}

}  // namespace ostrel::tool
