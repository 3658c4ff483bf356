#pragma once
// Everything `ostrel render` is asked to do, as parsed from its command line.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/parameters.h"
#include "tools/effect_host.h"
#include "tools/plugin_location.h"
#include "tools/raw_input.h"
#include "tools/progress_bar.h"

namespace ostrel::tool {

inline constexpr std::int32_t kDefaultBlockFrames = 512;
inline constexpr std::int32_t kMaxBlockFrames = 1 << 20;

// What a render prints besides its errors, which always go to standard error.
enum class Verbosity : int {
  kErrors = 0,    // nothing else
  kWarnings = 1,  // warnings: clipped samples, automation that has no effect (-q)
  kNormal = 2,    // and the progress bar and the summary line (the default)
  kDetails = 3,   // and what was chosen: the input's and output's formats, the plug-in file
};
inline constexpr int kMostVerbose = static_cast<int>(Verbosity::kDetails);

struct RenderOptions {
  std::optional<std::filesystem::path> input;  // nullopt: the built-in demo signal; "-": standard input
  std::optional<RawInput> rawInput;             // IN has no header: this is what it holds
  std::filesystem::path output;                // "-": standard output; empty with nullOutput
  bool nullOutput = false;                     // -n: render and measure, write nothing
  std::array<std::optional<float>, kNumParameters> parameters;  // unset: the plug-in's default
  Precision precision = Precision::kSingle;
  std::optional<PluginFormat> via;  // unset: VST 2 for stereo, Audio Unit otherwise
  std::optional<std::filesystem::path> plugin;
  std::int32_t blockFrames = kDefaultBlockFrames;
  std::optional<std::string> sampleFormat;
  std::optional<std::string> fileType;  // a --type name: OUT's file type whatever its name
  std::optional<double> compression;    // libsndfile's level, 0 to 1
  std::optional<std::filesystem::path> automation;
  Verbosity verbosity = Verbosity::kNormal;
  bool showProgress = false;  // -S: the progress bar even where standard error is no terminal
  bool replaceReadOnly = false;  // --force: replace OUT even where it is read-only
};

}  // namespace ostrel::tool
