#pragma once
// Parameter automation read from a text file: lines "SECONDS PARAMETER VALUE", each changing a
// parameter from that time on. Blank lines and text after '#' are ignored.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/parameters.h"

namespace ostrel::tool {

struct AutomationPoint {
  double seconds;
  ParameterIndex parameter;
  float value;
  std::string where;  // "FILE:LINE", for warnings about the line
};

struct ParameterChange {
  std::int64_t frame;  // the first frame processed with the new value
  ParameterIndex parameter;
  float value;
  const AutomationPoint* point;  // the line it came from, valid while the points live
};

// Parses the text of an automation file; `source` names it in error messages ("FILE:LINE: ...").
std::vector<AutomationPoint> parseAutomation(std::string_view text, std::string_view source);

// Reads and parses the file, or standard input for "-"; a file that cannot be read is an error.
std::vector<AutomationPoint> readAutomationFile(const std::filesystem::path& path);

// A change at t seconds takes effect at the frame nearest t × rate. The result is ordered by
// frame; changes at the same frame keep the file's order, so the later line wins.
std::vector<ParameterChange> scheduleChanges(const std::vector<AutomationPoint>& points,
                                             double sampleRate);

}  // namespace ostrel::tool
