/*
 * Draws a one-line bar on standard error and redraws it in place with carriage returns. update may
 * be called after every block: it returns early during the initial delay and between redraws.
 */
#include "tools/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace ostrel::tool {

ProgressBar::ProgressBar(std::int64_t totalFrames, bool wanted)
    : total_(totalFrames), enabled_(wanted && totalFrames > 0 && ::isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() {
  // An empty string padded to drawnLength_ prints that many spaces over the bar.
  if (drawn_) std::fprintf(stderr, "\r%*s\r", drawnLength_, "");
}

void ProgressBar::update(std::int64_t framesDone) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < kDelay || (drawn_ && now - lastDraw_ < kRedrawInterval)) return;
  lastDraw_ = now;
  drawn_ = true;
  // The clamp keeps filled between 0 and kWidth even if more frames arrive than announced, so
  // neither string below gets a negative length.
  const double fraction =
      std::clamp(static_cast<double>(framesDone) / static_cast<double>(total_), 0.0, 1.0);
  const int filled = static_cast<int>(fraction * kWidth);
  const std::string bar = std::string(filled, '#') + std::string(kWidth - filled, '.');
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // Assumes a steady speed: 25% done after 3 s gives 3 * 0.75 / 0.25 = 9 s left.
  const double left = fraction > 0.0 ? elapsed * (1.0 - fraction) / fraction : 0.0;
  const int length = std::fprintf(stderr, "\r[%s] %3d%%  %.1f s, %.1f s left ", bar.c_str(),
                                  static_cast<int>(fraction * 100.0), elapsed, left);
  // Overwrite what a longer earlier line left.
  if (length < drawnLength_) std::fprintf(stderr, "%*s", drawnLength_ - length, "");
  drawnLength_ = std::max(drawnLength_, length);
  std::fflush(stderr);
}

}  // namespace ostrel::tool
