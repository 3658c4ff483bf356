#include "tools/render_summary.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace ostrel::tool {

namespace {

std::string decibels(double level) {
  if (level <= 0.0) return "-inf";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", 20.0 * std::log10(level));
  return text;
}

}  // namespace

std::string summaryLine(const RenderReport& r) {
  const double seconds = static_cast<double>(r.frames) / r.sampleRate;
  const std::string clipped =
      r.clippedSamples > 0 ? ", " + std::to_string(r.clippedSamples) + " samples clipped" : "";
  char text[512];
  std::snprintf(text, sizeof text,
                "%s: %lld frames (%.3f s at %d Hz, %d ch, %s) via %s in %s precision; "
                "peak %s -> %s dBFS, RMS %s -> %s dBFS%s; %.1fx real time",
                r.output.string().c_str(), static_cast<long long>(r.frames), seconds, r.sampleRate,
                r.channels, r.sampleFormat.c_str(), std::string(pluginKind(r.via).viaName).c_str(),
                r.precision == Precision::kSingle ? "single" : "double", decibels(r.peakIn).c_str(),
                decibels(r.peakOut).c_str(), decibels(r.rmsIn).c_str(), decibels(r.rmsOut).c_str(),
                clipped.c_str(), r.elapsedSeconds > 0.0 ? seconds / r.elapsedSeconds : 0.0);
  return text;
}

}  // namespace ostrel::tool
