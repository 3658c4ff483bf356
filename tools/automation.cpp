/*
 * Turns automation text into a list of points, one per line that holds words, and those into
 * changes ordered by frame for a given sample rate. The first faulty line throws a ToolError, so a
 * caller never gets part of a list. The changes point back into the vector of points, which must
 * therefore outlive them and not be resized meanwhile.
 */
#include "tools/automation.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/number_text.h"
#include "tools/parameter_names.h"
#include "tools/tool_error.h"

namespace ostrel::tool {

namespace {

// The words are views into `line`, not copies. A carriage return counts as a blank, so files with
// CRLF line ends parse the same.
std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

}  // namespace

std::vector<AutomationPoint> parseAutomation(std::string_view text, std::string_view source) {
  std::vector<AutomationPoint> points;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    // Counted before blank and comment lines are skipped, so that messages give the line's true
    // place in the file.
    ++lineNumber;
    line = line.substr(0, line.find('#'));

    const auto fail = [&](const std::string& why) {
      throw ToolError(std::string(source) + ":" + std::to_string(lineNumber) + ": " + why);
    };
    const std::vector<std::string_view> words = splitWords(line);
    if (words.empty()) continue;
    if (words.size() != 3) fail("expected 'SECONDS PARAMETER VALUE'");

    const std::optional<double> seconds = parseFiniteNumber(words[0]);
    if (!seconds || *seconds < 0.0)
      fail("time '" + std::string(words[0]) + "' is not a number of seconds from 0 up");
    const std::optional<ParameterIndex> parameter = findParameter(words[1]);
    if (!parameter)
      fail("unknown parameter '" + std::string(words[1]) + "' (the parameters are " +
           parameterNameList() + ")");
    const std::optional<float> value = parseUnitValue(words[2]);
    if (!value)
      fail("value '" + std::string(words[2]) + "' of " +
           std::string(kParameters[*parameter].name) + " is not a number from 0 to 1");
    points.push_back({*seconds, *parameter, *value, std::string(source) + ":" + std::to_string(lineNumber)});
  }
  return points;
}

std::vector<AutomationPoint> readAutomationFile(const std::filesystem::path& path) {
  const auto fail = [&](const std::string& why) {
    throw ToolError("cannot read automation file '" + path.string() + "': " + why);
  };
  std::error_code error;
  // Opening a directory as a stream can succeed on some systems, so it is ruled out first. For a
  // missing file the check is simply false, and the open below reports it.
  if (std::filesystem::is_directory(path, error)) fail("it is a directory");
  std::ifstream file(path, std::ios::binary);
  if (!file) fail(std::strerror(errno));
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) fail("read error");
  return parseAutomation(text.str(), path.string());
}

std::vector<ParameterChange> scheduleChanges(const std::vector<AutomationPoint>& points,
                                             double sampleRate) {
  std::vector<ParameterChange> changes;
  changes.reserve(points.size());
  // Anything this far out lies past the end of every file; llround must not overflow.
  constexpr double kNever = 0x1p62;
  for (const AutomationPoint& point : points) {
    const double frame = std::min(point.seconds * sampleRate, kNever);
    // `point` must be a reference: the address of a loop copy would dangle.
    changes.push_back({std::llround(frame), point.parameter, point.value, &point});
  }
  // Different times can round to one frame: at 48000 Hz, 0 s and 0.00001 s both give frame 0, and
  // whichever line stands later in the file wins.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const ParameterChange& a, const ParameterChange& b) { return a.frame < b.frame; });
  return changes;
}

}  // namespace ostrel::tool
