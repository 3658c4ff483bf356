#pragma once
// One CLAP plug-in instance: the four parameter values, the stereo processor's state and what
// the host offers. The C tables in plugin_interface.cpp forward here.
//
// Threads, as CLAP assigns them: activate, deactivate, the parameter queries, the state and
// the port, latency and render queries on the main thread; start_processing, stop_processing,
// reset and process on the audio thread; flush on the audio thread while active, else on the
// main thread; the tail on either. The values are atomics, since the main thread reads and
// restores them while the audio thread applies the host's events to them. The signal state
// belongs to the audio thread, and to the main thread only while the instance is inactive.
//
// Bypass is the host's own: CLAP has none of the plug-in's. A host that bypasses stops calling
// process, so the histories keep what played before and the first call after it continues from
// them; one that resets or activates anew on the way back starts from the first state.

#include <clap/events.h>
#include <clap/ext/params.h>
#include <clap/ext/tail.h>
#include <clap/host.h>
#include <clap/process.h>
#include <clap/stream.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "clap/host_threads.h"
#include "core/coefficient_cache.h"
#include "core/parameters.h"
#include "core/stereo_processor.h"
#include "core/vector_path.h"

namespace ostrel::clap {

class PluginInstance {
 public:
  // Draws the two noise words from rand, left first, as the VST 2 effect object does.
  explicit PluginInstance(const clap_host* host, VectorPath vectorPath = fastestVectorPath());

  // Lifecycle. None of them allocates: the instance holds all it needs from its creation.
  void init();
  bool activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
  void deactivate();
  bool startProcessing();
  void stopProcessing();
  void reset();
  clap_process_status process(const clap_process* process) noexcept;

  // Parameters, by id: the ids are the table's indices 0 to 3.
  bool parameterInfo(std::uint32_t index, clap_param_info* info) const;
  bool parameterValue(clap_id id, double* value) const;
  bool valueToText(clap_id id, double value, char* text, std::uint32_t capacity) const;
  bool textToValue(clap_id id, const char* text, double* value) const;
  void flush(const clap_input_events* in);

  bool saveState(const clap_ostream* stream) const;
  bool loadState(const clap_istream* stream);

  std::uint32_t tailFrames() const;
  const HostThreads& threads() const { return threads_; }

 private:
  ParameterValues readParameters() const;
  // Stores a parameter-value event in the slot of its id and in `values`; answers whether it
  // was one. Events of other kinds, spaces or ids change nothing.
  bool applyEvent(const clap_event_header* event, ParameterValues& values);
  template <class Sample>
  void render(const clap_audio_buffer& in, const clap_audio_buffer& out, std::uint32_t from,
              std::uint32_t frames, const ParameterValues& values);
  void noteTail(const ParameterValues& values);

  const clap_host* host_;
  HostThreads threads_;
  const clap_host_params* hostParams_ = nullptr;
  const clap_host_tail* hostTail_ = nullptr;

  std::array<std::atomic<float>, kNumParameters> parameters_;
  std::atomic<double> sampleRate_{44100.0};
  std::atomic<bool> active_{false};  // which thread flush belongs to
  const VectorPath vectorPath_;
  const StereoState initialState_;
  StereoState state_;
  CoefficientCache coefficients_;
  // The tail last told to the host, and the values it was computed for: audio thread only.
  std::uint32_t reportedTail_ = 0;
  ParameterValues tailValues_;

  static_assert(std::atomic<float>::is_always_lock_free);
  static_assert(std::atomic<double>::is_always_lock_free);
  static_assert(std::atomic<bool>::is_always_lock_free);
};

}  // namespace ostrel::clap
