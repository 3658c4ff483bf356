#pragma once
// The x87 control word as a host may leave it, for tests of code that must not depend on it.

#include <cstdint>

namespace ostrel_au_test {

#if defined(__i386__) || defined(__x86_64__)
inline constexpr bool kHasX87 = true;
inline std::uint16_t x87ControlWord() {
  std::uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}
inline void setX87ControlWord(std::uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }
#else
inline constexpr bool kHasX87 = false;
inline std::uint16_t x87ControlWord() { return 0; }
inline void setX87ControlWord(std::uint16_t) {}
#endif

inline constexpr std::uint16_t kDoublePrecisionControlWord = 0x027F;  // Windows' default
inline constexpr std::uint16_t kRoundUpControlWord = 0x0B7F;           // 64 bits, towards +inf

// Sets a control word for a scope and puts the previous one back.
class HostControlWord {
 public:
  explicit HostControlWord(std::uint16_t word) : saved_(x87ControlWord()) { setX87ControlWord(word); }
  ~HostControlWord() { setX87ControlWord(saved_); }
  HostControlWord(const HostControlWord&) = delete;
  HostControlWord& operator=(const HostControlWord&) = delete;

 private:
  std::uint16_t saved_;
};

}  // namespace ostrel_au_test
