#pragma once
// Keeps Ctrl-C (and SIGTERM, SIGHUP) from killing a render half-way and leaving its temporary
// file behind. The signals are held back while a render runs; the render asks between
// processing calls whether one came, stops through its ordinary failure path (which removes
// the temporary file), and when the guard goes away the held signal ends the process as it
// would have, with the usual exit status for that signal.

#include <signal.h>

namespace ostrel::tool {

class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();  // lets a held signal through

  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

  // Throws a ToolError if one of the signals has arrived.
  void check() const;

 private:
  sigset_t held_;
  sigset_t previous_;
};

}  // namespace ostrel::tool
