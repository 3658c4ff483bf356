#pragma once
// A CLAP host for the tests on clap-helpers' Host and PluginProxy at their strictest checking:
// every misuse either side of the interface makes of the other (a call on the wrong thread, in
// the wrong state, a partial extension) is reported to the log and ends the program, which
// fails the test that met it. The plug-in is reached only through clap_entry in the built
// library. The test's own thread is the main thread; calls for the audio thread go to one
// that the host keeps (onAudioThread), or, where a probe needs a single thread, the two roles
// can be given to any threads (setThreads).
//
// What the host does on a processing call allocates nothing, locks nothing and calls no
// system function: the real-time probes run it.

#include <clap/clap.h>
#include <clap/helpers/host.hh>
#include <clap/helpers/plugin-proxy.hh>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/loader/plugin_library.h"

namespace claphost {

inline constexpr auto kHandler = clap::helpers::MisbehaviourHandler::Terminate;
inline constexpr auto kChecking = clap::helpers::CheckingLevel::Maximal;
using StrictHost = clap::helpers::Host<kHandler, kChecking>;
using StrictProxy = clap::helpers::PluginProxy<kHandler, kChecking>;

// One message the plug-in sent to the host's log.
struct LogEntry {
  clap_log_severity severity;
  std::string message;
};

// Runs jobs one at a time on a thread of its own; run waits for the job to finish.
class AudioThread {
 public:
  AudioThread();
  ~AudioThread();
  AudioThread(const AudioThread&) = delete;
  AudioThread& operator=(const AudioThread&) = delete;

  std::thread::id id() const { return thread_.get_id(); }
  void run(const std::function<void()>& job);

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  const std::function<void()>* job_ = nullptr;
  bool stop_ = false;
  std::thread thread_;
};

class TestHost final : public StrictHost {
 public:
  TestHost();

  bool threadCheckIsMainThread() const noexcept override;
  bool threadCheckIsAudioThread() const noexcept override;
  // Which threads the host says are its main and audio threads (by default: the one that made
  // the host, and its audio thread).
  void setThreads(std::thread::id main, std::thread::id audio);

  // Runs `job` on the thread the host counts as its audio thread: here, if it is this one.
  void onAudioThread(const std::function<void()>& job) {
    if (threadCheckIsAudioThread())
      job();
    else
      audio_.run(job);
  }

  std::vector<LogEntry> log() const;
  void clearLog();
  // Only for a test that makes the plug-in report misbehaviour on purpose: messages of the
  // misbehaviour severities are then recorded rather than failing the run.
  void expectMisbehaviourReports(bool expect) { expectingReports_ = expect; }

  int paramsRescans() const { return paramsRescans_.load(); }
  int tailChanges() const { return tailChanges_.load(); }

 protected:
  void requestRestart() noexcept override { ++requests_; }
  void requestProcess() noexcept override { ++requests_; }
  void requestCallback() noexcept override { ++requests_; }

  bool implementsLog() const noexcept override { return true; }
  void logLog(clap_log_severity severity, const char* message) const noexcept override;
  bool implementsParams() const noexcept override { return true; }
  void paramsRescan(clap_param_rescan_flags) noexcept override { ++paramsRescans_; }
  bool implementsState() const noexcept override { return true; }
  bool implementsTail() const noexcept override { return true; }
  void tailChanged() noexcept override { ++tailChanges_; }
  bool implementsLatency() const noexcept override { return true; }
  bool implementsAudioPorts() const noexcept override { return true; }

 private:
  AudioThread audio_;
  std::atomic<std::thread::id> main_;
  std::atomic<std::thread::id> audioId_;
  mutable std::mutex logMutex_;
  mutable std::vector<LogEntry> log_;
  std::atomic<bool> expectingReports_{false};
  std::atomic<int> requests_{0}, paramsRescans_{0}, tailChanges_{0};
};

// The built plug-in, opened through clap_entry (init on opening, deinit on closing).
class ClapLibrary {
 public:
  explicit ClapLibrary(const std::string& path);
  ~ClapLibrary();
  ClapLibrary(const ClapLibrary&) = delete;
  ClapLibrary& operator=(const ClapLibrary&) = delete;

  bool loaded() const { return factory_ != nullptr; }
  const std::string& error() const { return error_; }
  const clap_plugin_entry* entry() const { return entry_; }
  const clap_plugin_factory* factory() const { return factory_; }

 private:
  loader::PluginLibrary library_;
  const clap_plugin_entry* entry_ = nullptr;
  const clap_plugin_factory* factory_ = nullptr;
  std::string error_;
};

// The plug-in this program was built with, opened once for the program.
const std::string& builtClapPath();
const ClapLibrary& builtLibrary();

// Parameter-value events for one call, of a fixed capacity: no allocation.
class ParameterEvents {
 public:
  static constexpr std::size_t kCapacity = 1024;
  ParameterEvents();
  void clear() { count_ = 0; }
  // False when full.
  bool add(std::uint32_t time, clap_id id, double value);
  // Any event as given, for the hostile cases.
  bool addRaw(const clap_event_param_value& event);
  const clap_input_events* list() const { return &list_; }
  std::uint32_t size() const { return count_; }

 private:
  std::array<clap_event_param_value, kCapacity> events_{};
  std::uint32_t count_ = 0;
  clap_input_events list_;
};

// Output events the plug-in sends go nowhere (it sends none).
const clap_output_events* discardingOutput();

// One instance, created and initialised through the factory, driven through the strict proxy;
// deactivated if need be and destroyed when it goes.
class PluginHandle {
 public:
  PluginHandle(TestHost& host, const ClapLibrary& library = builtLibrary());
  ~PluginHandle();
  PluginHandle(const PluginHandle&) = delete;
  PluginHandle& operator=(const PluginHandle&) = delete;

  bool valid() const { return proxy_.has_value(); }
  StrictProxy& proxy() { return *proxy_; }
  const clap_plugin* raw() const { return plugin_; }
  TestHost& host() { return host_; }

  // Main thread: activate, then start processing on the audio thread (and the reverse).
  bool start(double rate, std::uint32_t minFrames = 1, std::uint32_t maxFrames = 4096);
  void stop();

  // Audio thread: one processing call over the given channels (the same arrays in and out for
  // in place), with `events`.
  template <class Sample>
  clap_process_status process(Sample* const* in, Sample* const* out, std::uint32_t frames,
                              const ParameterEvents* events = nullptr);

  // Main thread, inactive: the values set through flush.
  void flushValues(const std::array<double, 4>& values);
  double value(clap_id id);

  std::optional<std::vector<std::uint8_t>> save();
  bool load(const std::vector<std::uint8_t>& bytes, std::size_t bytesPerCall = SIZE_MAX);

 private:
  TestHost& host_;
  const clap_plugin* plugin_ = nullptr;
  std::optional<StrictProxy> proxy_;
  bool active_ = false;
  bool processing_ = false;
  std::int64_t steadyTime_ = 0;
};

// Streams over host memory, with a limit on the bytes each call moves.
struct ReadStream {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at = 0;
  std::size_t perCall = SIZE_MAX;
  clap_istream stream;
  explicit ReadStream(const std::vector<std::uint8_t>& b, std::size_t perCall = SIZE_MAX);
};

struct WriteStream {
  std::vector<std::uint8_t> bytes;
  std::size_t perCall = SIZE_MAX;
  std::int64_t failAfter = -1;  // the byte count after which every write fails; -1: never
  clap_ostream stream;
  explicit WriteStream(std::size_t perCall = SIZE_MAX);
};

}  // namespace claphost
