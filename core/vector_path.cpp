/*
 * Picks the vector path at run time: AVX only when the build carries it and both CPUID and XCR0
 * show that processor and system support it.
 */
#include "core/vector_path.h"

#include "core/avx_path.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#define OSTREL_ASKS_CPUID 1
#endif

namespace ostrel {

bool avxPathBuilt() { return kAvxPathBuilt; }

bool processorRunsAvx() {
#if OSTREL_ASKS_CPUID
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid returns 0 when the processor does not offer leaf 1.
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  std::uint64_t xcr0 = 0;
  if (ecx & (1u << 27)) {  // OSXSAVE: XGETBV exists and the system saves state with XSAVE
    std::uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    xcr0 = (std::uint64_t{high} << 32) | low;
  }
  return avxStateEnabled(ecx, xcr0);
#else
  return false;
#endif
}

VectorPath fastestVectorPath() {
  // The && spares a build without AVX the CPUID call.
  return avxPathBuilt() && processorRunsAvx() ? VectorPath::kAvx : VectorPath::kBaseline;
}

}  // namespace ostrel
