#pragma once
// Processing runs in the IEEE default environment whatever the host left in the SSE control
// register: round to nearest, no flush-to-zero, no denormals-are-zero, every exception
// masked. Hosts do set flush-to-zero or other modes for their own code, and the output must
// not depend on it. The host's register comes back unchanged on exit. Plain register
// instructions, no system call: safe on the audio thread. Writing the register is the costly
// part, so a host that already runs in the default mode is left alone.

#include <cstdint>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace ostrel {

class DefaultSseEnvironment {
 public:
#if defined(__SSE2__)
  DefaultSseEnvironment() : hosts_(_mm_getcsr()) {
    if (hosts_ != kDefault) _mm_setcsr(kDefault);
  }
  ~DefaultSseEnvironment() {
    if (hosts_ != kDefault) _mm_setcsr(hosts_);
  }
#else
  DefaultSseEnvironment() {}
#endif
  DefaultSseEnvironment(const DefaultSseEnvironment&) = delete;
  DefaultSseEnvironment& operator=(const DefaultSseEnvironment&) = delete;

 private:
#if defined(__SSE2__)
  static constexpr std::uint32_t kDefault = 0x1F80;  // all exceptions masked, nearest, no FTZ/DAZ
  std::uint32_t hosts_;
#endif
};

}  // namespace ostrel
