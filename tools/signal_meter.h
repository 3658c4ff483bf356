#pragma once
// Peak and RMS over every sample of every channel, for the render summary. NaN and infinite
// samples (which the plug-in reads as silence) are counted apart and left out of both.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace ostrel::tool {

class SignalMeter {
 public:
  template <class Sample>
  void add(const Sample* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) add(static_cast<double>(samples[i]));
  }

  void add(double x) {
    if (!std::isfinite(x)) {
      ++nonFinite_;
      return;
    }
    peak_ = std::max(peak_, std::abs(x));
    sumOfSquares_ += x * x;
    ++count_;
  }

  double peak() const { return peak_; }
  std::int64_t nonFinite() const { return nonFinite_; }
  double rms() const { return count_ == 0 ? 0.0 : std::sqrt(sumOfSquares_ / static_cast<double>(count_)); }

 private:
  double peak_ = 0.0;
  double sumOfSquares_ = 0.0;
  std::uint64_t count_ = 0;
  std::int64_t nonFinite_ = 0;
};

}  // namespace ostrel::tool
