/*
 * Locates and opens one plug-in library, prints its path, then lets the describing function for
 * its format write the rest to the same stream.
 */
#include "tools/info_command.h"

#include "tools/au_host.h"
#include "tools/plugin_library.h"
#include "tools/vst2_host.h"
#include "tools/vst3_host.h"

namespace ostrel::tool {

void printPluginInfo(PluginFormat format, const std::optional<std::filesystem::path>& plugin,
                     std::ostream& out) {
  const PluginLibrary library(locatePlugin(format, plugin), pluginKind(format).label);
  out << "library: " << library.path().string() << "\n";
  // The final else takes whatever format is neither VST2 nor VST3.
  if (format == PluginFormat::kVst2)
    describeVst2Plugin(library, out);
  else if (format == PluginFormat::kVst3)
    describeVst3Plugin(vst3BundleOf(library.path()), out);
  else
    describeAudioUnit(library, out);
}

}  // namespace ostrel::tool
