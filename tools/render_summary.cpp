/*
 * Turns a finished render's figures into one line of text: linear levels become decibels, frames
 * and rate become seconds, and those seconds over the elapsed time give the speed. Optional parts
 * become empty strings, so one format string serves with or without them.
 */
#include "tools/render_summary.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace ostrel::tool {

namespace {

// Anything below this is noise words and dither, not a level worth a figure.
constexpr double kFloorDecibels = -200.0;

// Levels are linear with 1.0 as full scale: 0.5 gives 20 * log10(0.5), printed as "-6.0". Zero is
// caught first, since it has no finite logarithm.
std::string decibels(double level) {
  if (level <= 0.0) return "-inf";
  const double value = 20.0 * std::log10(level);
  if (value < kFloorDecibels) return "< -200";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string speed(double audioSeconds, double elapsedSeconds) {
  // Written as a negation so that NaN is turned away along with zero. Otherwise 10 s of audio in
  // 0.5 s reads "20x", and 3 s in 2 s reads "1.5x".
  if (!(elapsedSeconds > 0.0)) return "";
  const double ratio = audioSeconds / elapsedSeconds;
  char text[48];
  std::snprintf(text, sizeof text, ratio >= 10.0 ? "; %.0fx real time" : "; %.2gx real time", ratio);
  return text;
}

}  // namespace

std::string summaryLine(const RenderReport& r) {
  const double seconds = static_cast<double>(r.frames) / r.sampleRate;
  const std::string output = r.output.empty() ? "no output" : r.output == "-" ? "standard output" : r.output.string();
  const std::string nonFinite =
      r.nonFiniteIn > 0 ? ", " + std::to_string(r.nonFiniteIn) + " NaN or infinite input samples read as silence" : "";
  char text[640];
  std::snprintf(text, sizeof text,
                "%s: %lld %s (%.3f s at %d Hz, %d ch, %s) via %s in %s precision; "
                "peak %s -> %s dBFS, RMS %s -> %s dBFS%s%s",
                output.c_str(), static_cast<long long>(r.frames), r.frames == 1 ? "frame" : "frames", seconds,
                r.sampleRate, r.channels, r.sampleFormat.c_str(), std::string(pluginKind(r.via).viaName).c_str(),
                r.precision == Precision::kSingle ? "single" : "double", decibels(r.peakIn).c_str(),
                decibels(r.peakOut).c_str(), decibels(r.rmsIn).c_str(), decibels(r.rmsOut).c_str(),
                nonFinite.c_str(), speed(seconds, r.elapsedSeconds).c_str());
  return text;
}

}  // namespace ostrel::tool
