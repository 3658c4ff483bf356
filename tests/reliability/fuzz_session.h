#pragma once
// What the two fuzz drivers (vst2_fuzz.cpp, au_fuzz.cpp) share around their random calls: the
// command line (seed, time and call limits), the seeded generator's plain draws, the run's
// bookkeeping (counts, the last calls, the first failure) and the report that tells how to
// repeat a failed run.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>

namespace probe {

struct FuzzOptions {
  std::uint64_t seed = 0;
  double seconds = 10.0;
  std::uint64_t maxCalls = std::numeric_limits<std::uint64_t>::max();
};

// Reads --seed N, --seconds S and --calls N (a call limit lifts the time limit); without --seed
// a seed is drawn. `other(arg, value)` reads the driver's own options, `value` being the next
// argument or null, and answers how many arguments it took: 1, 2, or 0 for one it does not know.
// None when the command line is wrong.
template <class Other>
std::optional<FuzzOptions> readFuzzOptions(int argc, char** argv, Other other) {
  FuzzOptions options;
  options.seed = std::random_device{}() * 0x100000001ull ^ std::random_device{}();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg == "--seed" || arg == "--seconds" || arg == "--calls") {
      if (value == nullptr) return std::nullopt;
      if (arg == "--seed")
        options.seed = std::strtoull(value, nullptr, 0);
      else if (arg == "--seconds")
        options.seconds = std::strtod(value, nullptr);
      else
        options.maxCalls = std::strtoull(value, nullptr, 0);
      ++i;
      continue;
    }
    const int taken = other(arg, value);
    if (taken == 0) return std::nullopt;
    i += taken - 1;
  }
  if (options.maxCalls != std::numeric_limits<std::uint64_t>::max()) options.seconds = 1e9;
  return options;
}

// The same for a driver with no options of its own.
inline std::optional<FuzzOptions> readFuzzOptions(int argc, char** argv) {
  return readFuzzOptions(argc, argv, [](const std::string&, const char*) { return 0; });
}

// The plain draws from the seeded generator; each driver adds the values it sends.
class FuzzRandom {
 public:
  explicit FuzzRandom(std::uint64_t seed) : engine_(seed) {}
  std::uint64_t bits() { return engine_(); }
  std::uint64_t below(std::uint64_t n) { return bits() % n; }
  bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_) < p; }
  double uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(engine_);
  }

 private:
  std::mt19937_64 engine_;
};

// A run of sessions, one instance each, until the deadline or the call limit, with what a
// failure report needs. The driver counts its calls, instances and frames in calls_,
// instances_ and frames_ and notes each call before it makes it.
class FuzzSession {
 public:
  virtual ~FuzzSession() = default;

  // False on the first failed check.
  bool run(std::chrono::steady_clock::time_point deadline, std::uint64_t maxCalls) {
    deadline_ = deadline;
    maxCalls_ = maxCalls;
    while (!done())
      if (!session()) return false;
    return true;
  }

  std::uint64_t calls() const { return calls_; }
  std::uint64_t instances() const { return instances_; }
  std::uint64_t frames() const { return frames_; }
  const std::string& failure() const { return failure_; }
  std::string recentCalls() const {
    std::string s;
    for (const std::string& line : log_) s += "  " + line + "\n";
    return s;
  }

 protected:
  // One instance from open to close; false on a failed check.
  virtual bool session() = 0;

  bool check(bool ok, const std::string& what) {
    if (!ok && failure_.empty()) failure_ = what;
    return ok;
  }

  template <class T>
  static std::string show(T v) {
    std::ostringstream s;
    s.precision(9);
    s << v;
    return s.str();
  }

  void note(std::string line) {
    if (log_.size() == 24) log_.pop_front();
    // Appended piece by piece: GCC 12 warns of an overlapping copy (-Wrestrict) on "#" + ....
    std::string entry = "#";
    entry += std::to_string(calls_);
    entry += ' ';
    entry += line;
    log_.push_back(std::move(entry));
  }
  // What the call just noted answered.
  void noteAnswer(const std::string& answer) { log_.back() += ": " + answer; }

  // The clock is read every 64 calls only: it is not free.
  bool done() {
    if ((calls_ & 63) == 0 && std::chrono::steady_clock::now() >= deadline_) timeUp_ = true;
    return timeUp_ || calls_ >= maxCalls_;
  }

  std::uint64_t calls_ = 0, instances_ = 0, frames_ = 0;

 private:
  std::chrono::steady_clock::time_point deadline_;
  std::uint64_t maxCalls_ = 0;
  bool timeUp_ = false;
  std::string failure_;
  std::deque<std::string> log_;
};

// Runs `fuzzer` within the options' limits and reports as `name` on standard output: the seed
// and limits first, then the counts, or the failure, the last calls and the command that
// repeats the run, with `ownOptions` (the driver's own options, as given) in it. Answers main's
// exit status.
inline int runAndReport(const char* name, const FuzzOptions& options, const std::string& target,
                        FuzzSession& fuzzer, const std::string& ownOptions = {}) {
  std::printf("%s: seed %llu, %g s, %s\n", name, static_cast<unsigned long long>(options.seed),
              options.seconds, target.c_str());
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const bool ok = fuzzer.run(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                         std::chrono::duration<double>(options.seconds)),
                             options.maxCalls);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!ok) {
    std::printf("%s: FAILED at call %llu: %s\nlast calls:\n%s", name,
                static_cast<unsigned long long>(fuzzer.calls()), fuzzer.failure().c_str(),
                fuzzer.recentCalls().c_str());
    std::printf("repeat: %s --seed %llu --calls %llu%s%s\n", name,
                static_cast<unsigned long long>(options.seed),
                static_cast<unsigned long long>(fuzzer.calls()), ownOptions.empty() ? "" : " ",
                ownOptions.c_str());
    return 1;
  }
  std::printf("%s: %llu calls on %llu instances, %llu frames, %.1f s, no failure\n", name,
              static_cast<unsigned long long>(fuzzer.calls()),
              static_cast<unsigned long long>(fuzzer.instances()),
              static_cast<unsigned long long>(fuzzer.frames()), elapsed);
  return 0;
}

}  // namespace probe
