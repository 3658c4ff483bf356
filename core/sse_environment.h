#pragma once
// Processing runs in the IEEE default environment whatever the host left in the SSE control
// register: round to nearest, no flush-to-zero, no denormals-are-zero, every exception
// masked. Hosts do set flush-to-zero or other modes for their own code, and the output must
// not depend on it. The host's mode comes back unchanged on exit. Plain register instructions,
// no system call: safe on the audio thread. Writing the register is the costly part, so when
// the host already runs in the default mode, whatever its exception flags, the register is not
// written at all and the flags processing raises stay raised, as after any call: the calling
// conventions leave those status bits to the caller.

#include <cstdint>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace ostrel {

class DefaultSseEnvironment {
 public:
#if defined(__SSE2__)
  // Whether the host's mode is the default already, so that processing needs no scope at all.
  static bool hostModeIsDefault() { return (_mm_getcsr() & ~kExceptionFlags) == kDefault; }

  DefaultSseEnvironment()
      : hosts_(_mm_getcsr()), changesMode_((hosts_ & ~kExceptionFlags) != kDefault) {
    if (changesMode_) _mm_setcsr(kDefault);
  }
  ~DefaultSseEnvironment() {
    if (changesMode_) _mm_setcsr(hosts_);
  }
#else
  static bool hostModeIsDefault() { return true; }
  DefaultSseEnvironment() {}
#endif
  DefaultSseEnvironment(const DefaultSseEnvironment&) = delete;
  DefaultSseEnvironment& operator=(const DefaultSseEnvironment&) = delete;

 private:
#if defined(__SSE2__)
  static constexpr std::uint32_t kDefault = 0x1F80;  // all exceptions masked, nearest, no FTZ/DAZ
  static constexpr std::uint32_t kExceptionFlags = 0x3F;  // sticky status bits, not the mode
  std::uint32_t hosts_;
  bool changesMode_;
#endif
};

}  // namespace ostrel
