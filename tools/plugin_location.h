#pragma once
// Where the renderer finds the plug-in libraries it hosts. In order, the first match wins:
//   1. the --plugin option;
//   2. the environment variable OSTREL_VST2_PLUGIN, OSTREL_VST3_PLUGIN or OSTREL_AU_PLUGIN;
//   3. beside the executable: the build tree's folder for the format, ../plugins/vst2/,
//      ../plugins/vst3/ or ../plugins/au/ (build/linux/bin/ostrel sits beside
//      build/linux/plugins/, which holds a folder for each format), then the install tree,
//      PREFIX/lib/vst/ for the VST 2 plug-in, PREFIX/lib/vst3/ for the VST 3 bundle and
//      PREFIX/lib/ostrel/ for the Audio Unit beside PREFIX/bin/ostrel: the plug-in built or
//      installed together with this renderer;
//   4. for the VST 2 plug-in, where Linux hosts look: every folder of LXVST_PATH, then of
//      VST_PATH (colon-separated), ~/.lxvst, ~/.vst, /usr/local/lib/vst, /usr/lib/vst.
// A path given by option or environment must exist; the renderer does not then look further.
// For the VST 3 plug-in it may name the bundle, whose module for this system is then taken.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace ostrel::tool {

enum class PluginFormat { kVst2, kAudioUnit, kVst3 };

struct PluginKind {
  std::string_view viaName;              // as --via spells it
  std::string_view label;                // in messages
  std::string_view fileName;             // the built library (for VST 3, the module in its bundle)
  std::string_view environmentVariable;  // overrides the search
  std::string_view installFolder;        // relative to the executable's folder
  std::string_view buildFolder;          // the same in the build tree
  bool inHostFolders;                    // also searched where hosts look for VST 2 plug-ins
};

const PluginKind& pluginKind(PluginFormat format);

// The folders searched, in order, after the option and the variable.
std::vector<std::filesystem::path> pluginSearchFolders(PluginFormat format);

// Throws a ToolError naming every place it looked if the library is not found.
std::filesystem::path locatePlugin(PluginFormat format,
                                   const std::optional<std::filesystem::path>& override);

}  // namespace ostrel::tool
