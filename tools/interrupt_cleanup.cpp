/*
 * Installs one handler for a set of terminating signals: it unlinks the path held in a static
 * buffer and lets the signal's default action end the process, or exits with 0 once the completion
 * flag is set. The constructor saves the actions it replaces, and the destructor puts them back
 * after clearing the path and the flag. Path changes run with the signals blocked in the calling
 * thread, so that the handler does not find a half-copied name there.
 */
#include "tools/interrupt_cleanup.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "tools/tool_error.h"

namespace ostrel::tool {

namespace {

constexpr std::array<int, 4> kSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the handler removes: written only with the signals held, read only by the handler.
char pendingRemoval[PATH_MAX] = {};
volatile sig_atomic_t complete = 0;
std::array<struct sigaction, kSignals.size()> previousActions{};
std::array<bool, kSignals.size()> installed{};

extern "C" void removeAndEnd(int signal) {
  // The handler may interrupt code at any point, so it keeps to calls that are async-signal-safe;
  // exit() would run static destructors and flush streams that may be in use.
  if (complete != 0) ::_exit(0);
  if (pendingRemoval[0] != '\0') ::unlink(pendingRemoval);
  // The default action, raised again: it is delivered when this handler returns, and ends the
  // process as the signal would have.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  ::raise(signal);
}

sigset_t handledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

InterruptCleanup::InterruptCleanup() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction current {};
    // A skipped signal leaves installed[i] false, so the destructor does not replace its action
    // with the zeroed entry in previousActions.
    if (::sigaction(kSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = removeAndEnd;
    action.sa_mask = handledSignals();  // one handler at a time
    installed[i] = ::sigaction(kSignals[i], &action, &previousActions[i]) == 0;
  }
}

InterruptCleanup::~InterruptCleanup() {
  const SignalsHeld held;
  pendingRemoval[0] = '\0';
  complete = 0;
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    if (installed[i]) ::sigaction(kSignals[i], &previousActions[i], nullptr);
  installed = {};
}

void InterruptCleanup::removeOnInterrupt(const std::filesystem::path& file) {
  const std::string& name = file.native();
  // A name of exactly PATH_MAX bytes is refused too, because the copy below needs one more byte
  // for the terminating null.
  if (name.size() >= sizeof pendingRemoval)
    throw ToolError("the path '" + name + "' is longer than this system's limit of " +
                    std::to_string(sizeof pendingRemoval - 1) + " bytes");
  const SignalsHeld held;
  std::memcpy(pendingRemoval, name.c_str(), name.size() + 1);
}

void InterruptCleanup::renderComplete() { complete = 1; }

SignalsHeld::SignalsHeld() {
  const sigset_t set = handledSignals();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

SignalsHeld::~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace ostrel::tool
