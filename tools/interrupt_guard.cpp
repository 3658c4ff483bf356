#include "tools/interrupt_guard.h"

#include <pthread.h>

#include <array>

#include "tools/tool_error.h"

namespace ostrel::tool {

namespace {

constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};

}  // namespace

InterruptGuard::InterruptGuard() {
  sigemptyset(&held_);
  // A signal the process ignores (SIGINT in a shell's background job, SIGHUP under nohup)
  // must stay ignored: held back, it would be kept pending and read as an interruption.
  for (const int signal : kSignals) {
    struct sigaction action {};
    if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) sigaddset(&held_, signal);
  }
  pthread_sigmask(SIG_BLOCK, &held_, &previous_);
}

InterruptGuard::~InterruptGuard() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void InterruptGuard::check() const {
  sigset_t pending;
  sigpending(&pending);
  for (const int signal : kSignals)
    if (sigismember(&held_, signal) == 1 && sigismember(&previous_, signal) == 0 &&
        sigismember(&pending, signal) == 1)
      throw ToolError("interrupted");
}

}  // namespace ostrel::tool
