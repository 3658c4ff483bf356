/*
 * Draws one status line on standard error and redraws it in place after a carriage return. update
 * records the position and decides by the clock whether to draw; draw builds the line, cuts it to
 * the width and pads over leftovers; finish erases or ends the line, and does so once however
 * often it is called.
 */
#include "tools/progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ostrel::tool {

namespace {

constexpr int kDefaultColumns = 80;
constexpr int kNarrowestBar = 10;

// The terminal's width; elsewhere $COLUMNS, as shells set it, or 80.
int terminalColumns(bool terminal) {
  winsize size{};
  // A terminal can report a width of 0, which counts as unknown.
  if (terminal && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    const long value = std::strtol(columns, nullptr, 10);
    if (value > 0 && value < 10000) return static_cast<int>(value);
  }
  return kDefaultColumns;
}

}  // namespace

std::string clockTime(double seconds) {
  // Rounded once before splitting, so 59.7 gives 0:01:00 and not 0:00:60; the clamp turns negative
  // times into zero.
  const long long whole = std::llround(std::clamp(seconds, 0.0, 1e9));
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

// A total of zero or less counts as unknown, which keeps draw from dividing by it. columns_ is
// computed from terminal_, so terminal_ must stay declared before it in the class.
ProgressBar::ProgressBar(std::optional<std::int64_t> totalFrames, int sampleRate, ProgressDisplay display)
    : total_(totalFrames && *totalFrames > 0 ? totalFrames : std::nullopt),
      sampleRate_(sampleRate),
      enabled_(display == ProgressDisplay::kAlways ||
               (display == ProgressDisplay::kOnTerminal && ::isatty(STDERR_FILENO) == 1)),
      terminal_(::isatty(STDERR_FILENO) == 1),
      delayed_(display != ProgressDisplay::kAlways),
      columns_(terminalColumns(terminal_)) {}

// When an exception ends a render, unwinding clears the bar before a handler can print its
// message.
ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(std::int64_t framesDone) {
  // Stored even when nothing is drawn, as finish may draw the last state from it.
  done_ = framesDone;
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if ((delayed_ && now - start_ < kDelay) || (drawn_ && now - lastDraw_ < kRedrawInterval)) return;
  draw(now);
}

void ProgressBar::draw(Clock::time_point now) {
  lastDraw_ = now;
  drawn_ = true;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  std::string line;
  char text[128];
  if (total_) {
    const double fraction = std::clamp(static_cast<double>(done_) / static_cast<double>(*total_), 0.0, 1.0);
    // Assumes a steady speed: 30 s for the first quarter leaves 30 * 0.75 / 0.25 = 90 s.
    const double left = fraction > 0.0 ? elapsed * (1.0 - fraction) / fraction : 0.0;
    std::snprintf(text, sizeof text, " %3d%%  %s, %s left", static_cast<int>(fraction * 100.0),
                  clockTime(elapsed).c_str(), fraction > 0.0 ? clockTime(left).c_str() : "-:--:--");
    line = text;
    // The last column stays free: a terminal that wraps there would scroll at every redraw.
    const int width = columns_ - 1 - static_cast<int>(line.size()) - 2;
    // At 80 columns, with 28 characters of text, the bar gets 80 - 1 - 28 - 2 = 49 cells, 12 of
    // them filled at 25%.
    if (width >= kNarrowestBar) {
      const int filled = static_cast<int>(fraction * width);
      std::string bar(1, '[');
      bar.append(static_cast<std::size_t>(filled), '#');
      bar.append(static_cast<std::size_t>(width - filled), '.');
      bar += ']';
      line.insert(0, bar);
    } else {
      line.erase(0, 1);
    }
  } else {
    std::snprintf(text, sizeof text, "%s, %s of audio done", clockTime(elapsed).c_str(),
                  clockTime(static_cast<double>(done_) / sampleRate_).c_str());
    line = text;
  }
  if (static_cast<int>(line.size()) > columns_ - 1) line.resize(static_cast<std::size_t>(std::max(columns_ - 1, 0)));
  const int length = static_cast<int>(line.size());
  // Overwrite what a longer earlier line left.
  std::fprintf(stderr, "\r%s%*s", line.c_str(), std::max(drawnLength_ - length, 0), "");
  drawnLength_ = std::max(drawnLength_, length);
  std::fflush(stderr);
}

void ProgressBar::finish() {
  if (finished_) return;
  finished_ = true;
  if (!drawn_) return;
  if (terminal_) {
    std::fprintf(stderr, "\r%*s\r", drawnLength_, "");
  } else {
    // Calls draw directly, as update could drop this one inside the redraw interval.
    draw(Clock::now());  // the last state, for a log
    std::fputc('\n', stderr);
  }
  std::fflush(stderr);
}

}  // namespace ostrel::tool
