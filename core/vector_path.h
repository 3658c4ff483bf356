#pragma once
// Which vector instructions the processors use. The baseline path runs on every processor the
// build targets (SSE2 pairs on x86, plain doubles elsewhere). The AVX path runs two stereo
// frames, or four frames of one channel, per 256-bit instruction; it exists only in x86-64
// builds and runs only where the processor has AVX and the operating system saves the YMM
// registers. Both give the same output bit for bit.

#include <cstdint>

namespace ostrel {

enum class VectorPath : std::uint8_t { kBaseline, kAvx };

// Whether this build carries the AVX path at all.
bool avxPathBuilt();

// What CPUID leaf 1 (ECX) and the XCR0 register say about AVX: the processor has it, the
// operating system has enabled XSAVE, and XCR0 shows both the SSE and the AVX register state
// saved on a context switch. `xcr0` is read only when OSXSAVE is set (XGETBV faults otherwise),
// so callers pass 0 without it.
constexpr bool avxStateEnabled(std::uint32_t cpuidEcx, std::uint64_t xcr0) {
  constexpr std::uint32_t kOsXsave = 1u << 27, kAvx = 1u << 28;
  constexpr std::uint64_t kSseAndAvxState = 0b110;
  return (cpuidEcx & (kOsXsave | kAvx)) == (kOsXsave | kAvx) &&
         (xcr0 & kSseAndAvxState) == kSseAndAvxState;
}

// Asks the processor it runs on, never the build machine: CPUID, then XGETBV. False on
// processors other than x86. CPUID is slow under virtualisation (a trip to the hypervisor):
// ask once per instance, not per processing call.
bool processorRunsAvx();

// The AVX path where it is built and this processor and system run it, the baseline otherwise.
VectorPath fastestVectorPath();

}  // namespace ostrel
