// Writes manifest.ttl and ostrel.ttl into a bundle folder; run by the build.
// Usage: ostrel_lv2_turtle BUNDLE_DIR MAJOR MINOR PATCH

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "lv2/plugin_identity.h"
#include "lv2/turtle.h"

namespace {

// Takes plain decimal digits only: from_chars accepts no leading space or plus sign, and the end
// check refuses leftovers such as "7b". Values from 100 up are refused because lv2VersionOf leaves
// two decimal digits for the minor part.
std::optional<std::uint32_t> numberOf(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value >= 100) return {};
  return value;
}

bool write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  // Closed before the check, so that a failure while flushing the last buffered bytes is reported
  // too.
  file.close();
  if (!file) std::fprintf(stderr, "ostrel_lv2_turtle: cannot write %s\n", path.c_str());
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: ostrel_lv2_turtle BUNDLE_DIR MAJOR MINOR PATCH\n");
    return 2;
  }
  const auto major = numberOf(argv[2]);
  const auto minor = numberOf(argv[3]);
  const auto patch = numberOf(argv[4]);
  if (!major || !minor || !patch) {
    std::fprintf(stderr, "ostrel_lv2_turtle: each version part must be 0 to 99\n");
    return 2;
  }
  const std::filesystem::path bundle(argv[1]);
  std::error_code error;
  // The error code is not looked at here; if the folder is not there, the first write fails and
  // reports it.
  std::filesystem::create_directories(bundle, error);
  const ostrel::lv2::Lv2Version version = ostrel::lv2::lv2VersionOf(*major, *minor, *patch);
  // A failed manifest stops the run before the second file is written, and the exit code is then
  // 1; wrong arguments give 2.
  const bool ok = write(bundle / "manifest.ttl", ostrel::lv2::manifestTurtle()) &&
                  write(bundle / ostrel::lv2::kPluginTurtleName,
                        ostrel::lv2::pluginTurtle(version));
  return ok ? 0 : 1;
}
