#pragma once
// The four parameter values are lock-free atomics, each written whole and read on its own by the
// processing, for which every value stands alone. A save must hold a state that was set, though:
// a restore writes four values, and a save that read them half-way through would hold a mix of
// two states. So every write counts itself in and out, and a save reads the four values again
// until no write began or was under way while it read them (the sequence-lock pattern, open to
// any number of writers). Writers never wait: no lock, no system call, on any thread.
//
// The writers store the values with release order inside a Scope and the save loads them with
// acquire order inside readBetweenWrites: a save that loads any value of a write then also sees
// that write counted in, and reads again.

#include <atomic>
#include <cstdint>
#include <thread>

namespace ostrel {

class ParameterWrites {
 public:
  // Held around each write of one or more values.
  class Scope {
   public:
    explicit Scope(ParameterWrites& w) : w_(w) {
      w_.begun_.fetch_add(1, std::memory_order_relaxed);
    }
    ~Scope() { w_.ended_.fetch_add(1, std::memory_order_release); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ParameterWrites& w_;
  };

  // `read()` loads the values (acquire); it runs again until no write overlapped it. Not for
  // the audio thread: it may yield while a write is under way.
  template <class Read>
  auto readBetweenWrites(Read&& read) const {
    for (;;) {
      const std::uint32_t ended = ended_.load(std::memory_order_acquire);
      const std::uint32_t begun = begun_.load(std::memory_order_relaxed);
      if (begun == ended) {
        const auto values = read();
        if (begun_.load(std::memory_order_relaxed) == begun) return values;
      }
      std::this_thread::yield();
    }
  }

 private:
  std::atomic<std::uint32_t> begun_{0};
  std::atomic<std::uint32_t> ended_{0};

  static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
};

}  // namespace ostrel
