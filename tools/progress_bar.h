#pragma once
// A progress bar on standard error, drawn only when standard error is a terminal and only once
// a render has run for about a second: short renders and logs stay clean.

#include <chrono>
#include <cstdint>

namespace ostrel::tool {

class ProgressBar {
 public:
  // `totalFrames` 0 means unknown: then nothing is drawn.
  ProgressBar(std::int64_t totalFrames, bool wanted);
  ~ProgressBar();  // erases the bar if it was drawn

  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void update(std::int64_t framesDone);

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDelay{1000};
  static constexpr std::chrono::milliseconds kRedrawInterval{100};
  static constexpr int kWidth = 40;

  std::int64_t total_;
  bool enabled_;
  bool drawn_ = false;
  int drawnLength_ = 0;  // the longest line drawn, in characters
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastDraw_{};
};

}  // namespace ostrel::tool
