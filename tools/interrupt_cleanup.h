#pragma once
// Ctrl-C, SIGTERM, SIGHUP and SIGQUIT end a render at once, wherever it is: in a processing
// call, or blocked opening or reading a FIFO, a stalled mount or a terminal. The handler removes
// the hidden temporary output file, if one exists, and ends the process by the same signal, so
// the shell sees the usual status. Once the output is in place the render has succeeded, and a
// signal then ends the process with status 0: what is left (the summary line) is not worth
// reporting a failure for. Signals the process was started ignoring (SIGINT in a background job,
// SIGHUP under nohup) stay ignored.
//
// Signal handlers can reach only process-wide state, so the temporary file's name is kept in
// one static buffer; every change to it is made with the signals held back.

#include <signal.h>

#include <filesystem>

namespace ostrel::tool {

class InterruptCleanup {
 public:
  InterruptCleanup();   // installs the handlers
  ~InterruptCleanup();  // restores the previous actions

  InterruptCleanup(const InterruptCleanup&) = delete;
  InterruptCleanup& operator=(const InterruptCleanup&) = delete;

  // The file the handler removes; an empty path removes nothing. A name too long to keep is
  // refused with a ToolError before anything is written to it.
  static void removeOnInterrupt(const std::filesystem::path& file);

  // The output is complete and in place: from now on a signal ends the process with status 0.
  static void renderComplete();
};

// Holds the signals back for a scope in which the work must not stop half-way (renaming the
// finished file into place and forgetting the temporary name). A signal that came meanwhile
// takes effect when the scope ends.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();

  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace ostrel::tool
