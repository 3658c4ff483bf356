/*
 * Opens a CLAP library, creates a plug-in instance from its factory and drives it through the
 * checking proxy. Activation, parameter and state calls run on the caller's thread, while the
 * start and stop of processing are handed to the audio thread, and the caller waits for them. The
 * host and the opened library must both outlive the instance, which calls into them up to its
 * destruction. Events and state bytes reach the plug-in through CLAP structs whose ctx points back
 * at the object holding the data.
 */
#include "clap_test_host.h"

#include <clap/helpers/host.hxx>
#include <clap/helpers/plugin-proxy.hxx>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tests/build_tree_path.h"

// The helpers' templates, made once for the one checking level the tests use.
template class clap::helpers::Host<claphost::kHandler, claphost::kChecking>;
template class clap::helpers::PluginProxy<claphost::kHandler, claphost::kChecking>;

namespace claphost {

// The mutex is held while a job runs and is released only inside wait. The thread starts in the
// last member's initialiser, so the mutex, condition and flags it reads already exist.
AudioThread::AudioThread()
    : thread_([this] {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
          wake_.wait(lock, [this] { return stop_ || job_ != nullptr; });
          // A waiting job is taken before the stop flag is looked at, so one handed over just
          // before destruction still runs.
          if (job_ != nullptr) {
            (*job_)();
            job_ = nullptr;
            // The worker and the caller in run wait on the same condition, each with its own
            // predicate, so all are woken.
            wake_.notify_all();
          } else if (stop_) {
            return;
          }
        }
      }) {}

AudioThread::~AudioThread() {
  {
    // Setting the flag under the mutex keeps it from falling between the worker's predicate check
    // and its sleep, where the wake-up would be lost and join would hang.
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void AudioThread::run(const std::function<void()>& job) {
  // A job that calls run again from this thread would wait for itself, so it is called directly.
  if (std::this_thread::get_id() == thread_.get_id()) {
    job();
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // Only the address is stored. It stays good because run does not return until the worker has set
  // job_ back to null.
  job_ = &job;
  wake_.notify_all();
  wake_.wait(lock, [this] { return job_ == nullptr; });
}

TestHost::TestHost()
    : StrictHost("Ostrel test host", "tidewright", "", "1.0.0"),
      main_(std::this_thread::get_id()),
      audioId_(audio_.id()) {}

bool TestHost::threadCheckIsMainThread() const noexcept {
  return std::this_thread::get_id() == main_.load();
}

bool TestHost::threadCheckIsAudioThread() const noexcept {
  return std::this_thread::get_id() == audioId_.load();
}

// Only the ids that the thread checks compare against change. The kept audio thread goes on
// running, and onAudioThread still uses it when the caller is not the thread named here.
void TestHost::setThreads(std::thread::id main, std::thread::id audio) {
  main_ = main;
  audioId_ = audio;
}

// Misbehaviour of either side, unless a test asks for the plug-in's reports, is printed here
// and, for the helpers' own checks, ends the program after this returns.
void TestHost::logLog(clap_log_severity severity, const char* message) const noexcept {
  const bool misbehaviour =
      severity == CLAP_LOG_HOST_MISBEHAVING || severity == CLAP_LOG_PLUGIN_MISBEHAVING;
  if (misbehaviour && !expectingReports_.load()) {
    std::fprintf(stderr, "CLAP misbehaviour (%s): %s\n",
                 severity == CLAP_LOG_HOST_MISBEHAVING ? "host" : "plug-in",
                 message != nullptr ? message : "(null)");
    std::fflush(stderr);
    if (severity == CLAP_LOG_HOST_MISBEHAVING) std::terminate();  // reported by the plug-in
  }
  try {
    const std::lock_guard<std::mutex> lock(logMutex_);
    log_.push_back({severity, message != nullptr ? message : ""});
  } catch (...) {
    std::terminate();
  }
}

std::vector<LogEntry> TestHost::log() const {
  const std::lock_guard<std::mutex> lock(logMutex_);
  return log_;
}

void TestHost::clearLog() {
  const std::lock_guard<std::mutex> lock(logMutex_);
  log_.clear();
}

// Each failure leaves factory_ null, so loaded() is false and error_ says which step failed.
ClapLibrary::ClapLibrary(const std::string& path) : library_(path) {
  if (!library_.loaded()) {
    error_ = library_.error();
    return;
  }
  entry_ = static_cast<const clap_plugin_entry*>(library_.symbol("clap_entry"));
  if (entry_ == nullptr) {
    error_ = "no clap_entry in " + path;
    return;
  }
  if (!clap_version_is_compatible(entry_->clap_version) || !entry_->init(path.c_str())) {
    error_ = "clap_entry refused to start";
    // A non-null entry_ means that init succeeded and deinit is owed, so a refused start clears
    // it. A missing factory, below, leaves it set, and the destructor still calls deinit.
    entry_ = nullptr;
    return;
  }
  factory_ = static_cast<const clap_plugin_factory*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
  if (factory_ == nullptr) error_ = "no plug-in factory";
}

ClapLibrary::~ClapLibrary() {
  if (entry_ != nullptr) entry_->deinit();
}

const std::string& builtClapPath() {
  static const std::string path = buildtree::systemPath(OSTREL_CLAP_PATH);
  return path;
}

const ClapLibrary& builtLibrary() {
  static const ClapLibrary library(builtClapPath());
  return library;
}

// The list's ctx is this object's address, so the list serves these events only while the object
// stays where it was constructed. An index at or past count_ gives null.
ParameterEvents::ParameterEvents()
    : list_{this,
            [](const clap_input_events* list) {
              return static_cast<const ParameterEvents*>(list->ctx)->count_;
            },
            [](const clap_input_events* list, std::uint32_t index) -> const clap_event_header* {
              const auto* self = static_cast<const ParameterEvents*>(list->ctx);
              return index < self->count_ ? &self->events_[index].header : nullptr;
            }} {}

// In CLAP -1 is the wildcard for note, port, channel and key, so the value applies to the whole
// parameter. Events are listed in the order added, without sorting, so callers add them by rising
// time.
bool ParameterEvents::add(std::uint32_t time, clap_id id, double value) {
  clap_event_param_value event{};
  event.header = {sizeof event, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  event.param_id = id;
  event.note_id = -1;
  event.port_index = -1;
  event.channel = -1;
  event.key = -1;
  event.value = value;
  return addRaw(event);
}

bool ParameterEvents::addRaw(const clap_event_param_value& event) {
  if (count_ == kCapacity) return false;
  events_[count_++] = event;
  return true;
}

const clap_output_events* discardingOutput() {
  static const clap_output_events events{
      nullptr, [](const clap_output_events*, const clap_event_header*) { return true; }};
  return &events;
}

namespace {

const ParameterEvents& noEvents() {
  static const ParameterEvents events;
  return events;
}

}  // namespace

PluginHandle::PluginHandle(TestHost& host, const ClapLibrary& library) : host_(host) {
  if (!library.loaded()) return;
  plugin_ = library.factory()->create_plugin(library.factory(), host.clapHost(), "tidewright.ostrel");
  if (plugin_ == nullptr) return;
  proxy_.emplace(*plugin_, host);
  // proxy_ keeps a value only if init succeeded, which is what valid() reports. On failure the
  // plug-in is destroyed here, and the destructor, finding no proxy, does nothing more.
  if (!proxy_->init()) {
    proxy_.reset();
    plugin_->destroy(plugin_);
    plugin_ = nullptr;
  }
}

PluginHandle::~PluginHandle() {
  if (!proxy_) return;
  stop();
  proxy_->destroy();
}

bool PluginHandle::start(double rate, std::uint32_t minFrames, std::uint32_t maxFrames) {
  if (!proxy_->activate(rate, minFrames, maxFrames)) return false;
  // Set before processing starts, so that if the plug-in refuses to start, stop() still
  // deactivates it.
  active_ = true;
  host_.onAudioThread([this] { processing_ = proxy_->startProcessing(); });
  return processing_;
}

// Runs start in reverse, as CLAP requires processing to end before deactivation. The cleared flags
// make a second call do nothing, so the destructor can call this after a test already has.
void PluginHandle::stop() {
  if (processing_) host_.onAudioThread([this] { proxy_->stopProcessing(); });
  processing_ = false;
  if (active_) proxy_->deactivate();
  active_ = false;
}

template <class Sample>
clap_process_status PluginHandle::process(Sample* const* in, Sample* const* out,
                                          std::uint32_t frames, const ParameterEvents* events) {
  clap_audio_buffer input{};
  clap_audio_buffer output{};
  // Only the pointer for the sample's width is set; the other stays null. Both arrays must hold
  // two channel pointers.
  if constexpr (sizeof(Sample) == 8) {
    input.data64 = const_cast<double**>(in);
    output.data64 = const_cast<double**>(out);
  } else {
    input.data32 = const_cast<float**>(in);
    output.data32 = const_cast<float**>(out);
  }
  input.channel_count = output.channel_count = 2;
  const clap_process call{steadyTime_,
                          frames,
                          nullptr,
                          &input,
                          &output,
                          1,
                          1,
                          (events != nullptr ? events : &noEvents())->list(),
                          discardingOutput()};
  // Each call is stamped with the frames handed over before it: blocks of 512, 256 and 64 get 0,
  // 512 and 768. Stopping does not reset the count.
  steadyTime_ += frames;
  return proxy_->process(&call);
}

// The template's body is in this source file, so other test files can link only to the sample
// types instantiated here.
template clap_process_status PluginHandle::process<float>(float* const*, float* const*,
                                                          std::uint32_t, const ParameterEvents*);
template clap_process_status PluginHandle::process<double>(double* const*, double* const*,
                                                           std::uint32_t, const ParameterEvents*);

// The index into values is the parameter id, 0 to 3.
void PluginHandle::flushValues(const std::array<double, 4>& values) {
  ParameterEvents events;
  for (clap_id id = 0; id < 4; ++id) events.add(0, id, values[id]);
  proxy_->paramsFlush(events.list(), discardingOutput());
}

double PluginHandle::value(clap_id id) {
  double v = -1.0;
  if (!proxy_->paramsGetValue(id, &v)) return -1.0;
  return v;
}

std::optional<std::vector<std::uint8_t>> PluginHandle::save() {
  WriteStream out;
  if (!proxy_->stateSave(&out.stream)) return std::nullopt;
  return out.bytes;
}

bool PluginHandle::load(const std::vector<std::uint8_t>& bytes, std::size_t bytesPerCall) {
  ReadStream in(bytes, bytesPerCall);
  return proxy_->stateLoad(&in.stream);
}

// Each read gives the least of the size asked for, the limit and the bytes left. With 10 bytes and
// a limit of 4, large reads return 4, 4, 2 and then 0, which CLAP takes as the end of the stream.
ReadStream::ReadStream(const std::vector<std::uint8_t>& b, std::size_t limit)
    : bytes(&b),
      perCall(limit),
      stream{this, [](const clap_istream* s, void* buffer, std::uint64_t size) -> std::int64_t {
               auto* self = static_cast<ReadStream*>(s->ctx);
               const std::size_t n = std::min<std::uint64_t>(
                   {size, self->perCall, self->bytes->size() - self->at});
               if (n > 0) std::memcpy(buffer, self->bytes->data() + self->at, n);
               self->at += n;
               return static_cast<std::int64_t>(n);
             }} {}

WriteStream::WriteStream(std::size_t limit)
    : perCall(limit),
      stream{this, [](const clap_ostream* s, const void* buffer, std::uint64_t size) -> std::int64_t {
               auto* self = static_cast<WriteStream*>(s->ctx);
               // The count is checked before the write, so the stream can pass the threshold. With
               // failAfter 10 and a limit of 4, large writes bring it to 4, 8 and 12 bytes, and
               // the fourth returns -1; with failAfter 0 the first one fails.
               if (self->failAfter >= 0 &&
                   self->bytes.size() >= static_cast<std::size_t>(self->failAfter))
                 return -1;
               const std::size_t n = std::min<std::uint64_t>(size, self->perCall);
               const auto* from = static_cast<const std::uint8_t*>(buffer);
               self->bytes.insert(self->bytes.end(), from, from + n);
               return static_cast<std::int64_t>(n);
             }} {}

}  // namespace claphost
