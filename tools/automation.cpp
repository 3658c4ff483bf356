/*
 * Turns automation text into parameter changes ordered by frame. readAutomationFile gathers the
 * bytes and passes them to parseAutomation, which makes one point per line that holds words, or
 * throws a ToolError naming the source and line. scheduleChanges then converts seconds to frames
 * and sorts. Each change points back into the vector of points it was made from, so that vector
 * must outlive the changes and must not be reallocated while they are in use.
 */
#include "tools/automation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>

#include "tools/file_descriptor.h"
#include "tools/number_text.h"
#include "tools/option_suggestion.h"
#include "tools/parameter_names.h"
#include "tools/system_error_text.h"
#include "tools/tool_error.h"

namespace ostrel::tool {

namespace {

// Far more than any automation a person or a script writes (a change per frame of an hour at
// 48 kHz is about 3.5 GB, so not that), and a bound on a device that never ends (/dev/zero).
constexpr std::size_t kMostAutomationBytes = std::size_t{64} << 20;
// A word longer than this is shown cut in a message, with its length.
constexpr std::size_t kLongestWordShown = 40;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A 50-byte word comes out as its first 40 bytes followed by "...' (50 bytes)"; one of exactly 40
// bytes is still shown whole.
std::string quoted(std::string_view word) {
  std::string text = "'";
  text.append(word.substr(0, kLongestWordShown));
  if (word.size() <= kLongestWordShown) return text += '\'';
  return text.append("...' (").append(std::to_string(word.size())).append(" bytes)");
}

// The words are views into the line, valid only while its text lives. '\r' counts as a blank, so
// files with CRLF line ends parse the same.
std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // Trailing blanks leave start at the line's end, and this test keeps them from adding an empty
    // word.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

}  // namespace

std::vector<AutomationPoint> parseAutomation(std::string_view text, std::string_view source) {
  std::vector<AutomationPoint> points;
  std::size_t lineNumber = 0;
  // Some editors start a UTF-8 file with a byte-order mark, which is not part of the first line.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    // A last line without a newline gives npos, which substr takes as "to the end"; the search for
    // '#' below relies on the same.
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    // Counted before blank and comment lines are skipped, so the number matches what an editor
    // shows.
    ++lineNumber;
    line = line.substr(0, line.find('#'));

    // Always throws, so the code after each check can dereference its optional.
    const auto fail = [&](const std::string& why) {
      throw ToolError(std::string(source) + ":" + std::to_string(lineNumber) + ": " + why);
    };
    const std::vector<std::string_view> words = splitWords(line);
    if (words.empty()) continue;
    if (words.size() != 3) fail("expected 'SECONDS PARAMETER VALUE'");

    const std::optional<double> seconds = parseFiniteNumber(words[0]);
    if (!seconds || *seconds < 0.0)
      fail("time " + quoted(words[0]) + " is not a number of seconds from 0 up");
    const std::optional<ParameterIndex> parameter = findParameter(words[1]);
    if (!parameter) {
      std::vector<std::string> names;
      for (const ParameterSpec& known : kParameters) names.emplace_back(known.name);
      fail("unknown parameter " + quoted(words[1]) +
           suggestionOr(words[1], names, " (the parameters are " + parameterNameList() + ")"));
    }
    const std::optional<float> value = parseUnitValue(words[2]);
    if (!value)
      fail("value " + quoted(words[2]) + " of " +
           std::string(kParameters[*parameter].name) + " is not a number from 0 to 1");
    points.push_back({*seconds, *parameter, *value, std::string(source) + ":" + std::to_string(lineNumber)});
  }
  return points;
}

std::vector<AutomationPoint> readAutomationFile(const std::filesystem::path& path) {
  const bool standardInput = path == "-";
  const std::string name = standardInput ? "standard input" : path.string();
  const auto fail = [&](const std::string& why) {
    throw ToolError("cannot read automation file " + (standardInput ? name : "'" + name + "'") + ": " + why);
  };
  // Standard input is duplicated because FileDescriptor closes what it holds, and descriptor 0
  // must stay open.
  const FileDescriptor file(standardInput ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                                          : ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
  if (!file) fail(systemErrorText(errno));
  struct stat status {};
  // A directory can be opened read-only without an error, so it is turned away here.
  if (::fstat(file.get(), &status) == 0 && S_ISDIR(status.st_mode)) fail(systemErrorText(EISDIR));
  std::string text;
  for (;;) {
    const std::size_t had = text.size();
    // Each pass grows the text by 64 KiB, reads into the new tail and trims to what arrived. Short
    // reads, usual on a pipe, are fine: only a read of 0 ends the loop.
    text.resize(had + (std::size_t{1} << 16));
    const ssize_t got = ::read(file.get(), text.data() + had, text.size() - had);
    if (got < 0 && errno == EINTR) {
      // Without undoing the growth, the retry would leave 64 KiB of zero bytes in the text.
      text.resize(had);
      continue;
    }
    if (got < 0) fail(systemErrorText(errno));
    text.resize(had + static_cast<std::size_t>(got));
    if (got == 0) break;
    if (text.size() > kMostAutomationBytes)
      fail("it holds more than " + std::to_string(kMostAutomationBytes >> 20) + " MiB, more than automation ever needs");
  }
  return parseAutomation(text, name);
}

std::vector<ParameterChange> scheduleChanges(const std::vector<AutomationPoint>& points,
                                             double sampleRate) {
  std::vector<ParameterChange> changes;
  changes.reserve(points.size());
  // Anything this far out lies past the end of every file; llround must not overflow.
  constexpr double kNever = 0x1p62;
  for (const AutomationPoint& point : points) {
    // At 44100 Hz, 1.5 s gives frame 66150. A product that overflows to infinity is capped too.
    const double frame = std::min(point.seconds * sampleRate, kNever);
    changes.push_back({std::llround(frame), point.parameter, point.value, &point});
  }
  std::stable_sort(changes.begin(), changes.end(),
                   [](const ParameterChange& a, const ParameterChange& b) { return a.frame < b.frame; });
  return changes;
}

}  // namespace ostrel::tool
