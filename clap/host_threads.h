#pragma once
// What the host offers to tell its threads apart (thread-check) and to hear about misuse (log).
// A call on a thread the format forbids for it is reported to the host's log as the host's
// misbehaviour and then served all the same: every call the shell answers is safe on any
// thread, so refusing would only turn a host's slip into lost audio or lost settings. The
// messages are constants, so a report allocates nothing of ours.

#include <clap/ext/log.h>
#include <clap/ext/thread-check.h>
#include <clap/host.h>

namespace ostrel::clap {

class HostThreads {
 public:
  // On the main thread, from the plug-in's init: a host may offer either extension or neither.
  void attach(const clap_host* host) {
    host_ = host;
    threadCheck_ = static_cast<const clap_host_thread_check*>(
        host->get_extension(host, CLAP_EXT_THREAD_CHECK));
    log_ = static_cast<const clap_host_log*>(host->get_extension(host, CLAP_EXT_LOG));
    if (threadCheck_ != nullptr &&
        (threadCheck_->is_main_thread == nullptr || threadCheck_->is_audio_thread == nullptr))
      threadCheck_ = nullptr;
    if (log_ != nullptr && log_->log == nullptr) log_ = nullptr;
  }

  // `message` names the call, as "clap_plugin.activate called off the main thread". Answers
  // whether the call is where it belongs (or the host cannot tell), so that a call in the
  // wrong place makes none of the host's calls that belong on the right one.
  bool expectMain(const char* message) const {
    if (threadCheck_ == nullptr || threadCheck_->is_main_thread(host_)) return true;
    report(message);
    return false;
  }
  bool expectAudio(const char* message) const {
    if (threadCheck_ == nullptr || threadCheck_->is_audio_thread(host_)) return true;
    report(message);
    return false;
  }

 private:
  void report(const char* message) const {
    if (log_ != nullptr) log_->log(host_, CLAP_LOG_HOST_MISBEHAVING, message);
  }

  const clap_host* host_ = nullptr;
  const clap_host_thread_check* threadCheck_ = nullptr;
  const clap_host_log* log_ = nullptr;
};

}  // namespace ostrel::clap
