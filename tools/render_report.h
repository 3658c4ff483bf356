#pragma once
// What a finished render did, for its summary line.

#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/effect_host.h"
#include "tools/plugin_location.h"

namespace ostrel::tool {

struct RenderReport {
  std::filesystem::path output;
  std::string sampleFormat;
  PluginFormat via;
  Precision precision;
  std::int64_t frames;
  int channels;
  int sampleRate;
  double peakIn, rmsIn;    // of the input's finite samples
  double peakOut, rmsOut;  // of what was written, after rounding to the file's format
  std::int64_t nonFiniteIn;  // NaN and infinite input samples, read as silence
  double elapsedSeconds;  // of the processing loop: reading, processing, writing
};

}  // namespace ostrel::tool
