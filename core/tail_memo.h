#pragma once
// The tail for the current settings, asked for far more often than the settings change: an
// Audio Unit's base asks on every render call, to time out its silence flag, and a host asks
// from its own threads too. Computing the tail costs the block coefficients' power function
// (about as long as processing a hundred frames), so the last answer is kept.
//
// Any thread may ask at any time: the memo is a sequence lock over atomics. A reader that
// meets a writer, or a writer that meets another, computes the answer itself; nothing waits,
// allocates or locks.

#include <atomic>
#include <bit>
#include <cstdint>

#include "core/parameters.h"
#include "core/tail_length.h"

namespace ostrel {

class TailMemo {
 public:
  // tailSeconds(values, sampleRate), from the entry when it holds these inputs.
  double seconds(const ParameterValues& values, double sampleRate) noexcept {
    const Key key = keyOf(values, sampleRate);
    const std::uint32_t before = sequence_.load(std::memory_order_acquire);
    if (before % 2 == 0) {
      const bool same = rate_.load(std::memory_order_relaxed) == key.rate &&
                        values_[0].load(std::memory_order_relaxed) == key.values[0] &&
                        values_[1].load(std::memory_order_relaxed) == key.values[1];
      const double kept = seconds_.load(std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_acquire);
      if (same && sequence_.load(std::memory_order_relaxed) == before) return kept;
    }
    const double answer = tailSeconds(values, sampleRate);
    std::uint32_t idle = before & ~1u;
    if (before % 2 == 0 &&
        sequence_.compare_exchange_strong(idle, idle + 1, std::memory_order_acq_rel)) {
      std::atomic_thread_fence(std::memory_order_release);
      rate_.store(key.rate, std::memory_order_relaxed);
      values_[0].store(key.values[0], std::memory_order_relaxed);
      values_[1].store(key.values[1], std::memory_order_relaxed);
      seconds_.store(answer, std::memory_order_relaxed);
      sequence_.store(idle + 2, std::memory_order_release);
    }
    return answer;
  }

 private:
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free &&
                std::atomic<double>::is_always_lock_free);

  // Compared as bits, as CoefficientCache compares them: a NaN matches itself.
  struct Key {
    std::uint64_t rate;
    std::uint64_t values[2];
  };

  static Key keyOf(const ParameterValues& v, double sampleRate) {
    const auto bits = [](float f) { return std::uint64_t{std::bit_cast<std::uint32_t>(f)}; };
    return {std::bit_cast<std::uint64_t>(sampleRate),
            {bits(v.downRez) << 32 | bits(v.bright), bits(v.bassis) << 32 | bits(v.output)}};
  }

  // Odd while a writer fills the entry. The entry starts as the answer for all-zero bits.
  std::atomic<std::uint32_t> sequence_{0};
  std::atomic<std::uint64_t> rate_{0};
  std::atomic<std::uint64_t> values_[2]{0, 0};
  std::atomic<double> seconds_{tailSeconds(ParameterValues{0.0f, 0.0f, 0.0f, 0.0f}, 0.0)};
};

}  // namespace ostrel
