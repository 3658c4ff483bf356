#pragma once
// A progress bar on standard error, as wide as the terminal, with the time taken and the time
// left as h:mm:ss. By default it is drawn only when standard error is a terminal, and only once a
// render has run for about a second: short renders and logs stay clean. Asked for (-S), it is
// drawn from the start wherever standard error goes, and a log keeps its last state on a line.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::tool {

enum class ProgressDisplay { kOff, kOnTerminal, kAlways };

// 75 -> "0:01:15".
std::string clockTime(double seconds);

class ProgressBar {
 public:
  // `totalFrames` unset: the length is unknown, and the bar shows the audio done instead.
  ProgressBar(std::optional<std::int64_t> totalFrames, int sampleRate, ProgressDisplay display);
  ~ProgressBar();

  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void update(std::int64_t framesDone);

  // Erases the bar on a terminal, or ends its line elsewhere; before anything else is printed.
  void finish();

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDelay{1000};
  static constexpr std::chrono::milliseconds kRedrawInterval{100};

  void draw(Clock::time_point now);

  std::optional<std::int64_t> total_;
  int sampleRate_;
  bool enabled_;
  bool terminal_;
  bool delayed_;
  int columns_;
  bool drawn_ = false;
  bool finished_ = false;
  std::int64_t done_ = 0;
  int drawnLength_ = 0;  // the longest line drawn, in characters
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastDraw_{};
};

}  // namespace ostrel::tool
