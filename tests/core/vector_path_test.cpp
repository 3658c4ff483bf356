#include "core/vector_path.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace ostrel {
namespace {

constexpr std::uint32_t kOsXsave = 1u << 27, kAvx = 1u << 28;

// A processor with AVX whose system does not save the YMM registers would lose their upper
// halves at every context switch: the AVX path must then stay off.
TEST(VectorPath, AvxNeedsTheProcessorTheSystemAndBothRegisterStates) {
  struct Case {
    std::uint32_t ecx;
    std::uint64_t xcr0;
    bool usable;
  };
  const std::array<Case, 8> cases{{
      {kOsXsave | kAvx, 0b111, true},   // x87, SSE and AVX state saved
      {kOsXsave | kAvx, 0b110, true},   // only the two that matter
      {0xFFFFFFFFu, ~0ull, true},       // every other bit set changes nothing
      {kAvx, 0b111, false},             // no OSXSAVE: the system does not use XSAVE
      {kOsXsave, 0b111, false},         // no AVX in the processor
      {kOsXsave | kAvx, 0b011, false},  // the system saves no YMM state
      {kOsXsave | kAvx, 0b101, false},  // ... or no SSE state
      {0, 0, false},
  }};
  for (const Case& c : cases)
    EXPECT_EQ(avxStateEnabled(c.ecx, c.xcr0), c.usable)
        << std::hex << "ecx " << c.ecx << ", xcr0 " << c.xcr0;
}

// The live query against the compiler runtime's own detection, which makes the same checks.
TEST(VectorPath, ProcessorQueryAgreesWithTheCompilerRuntime) {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
  __builtin_cpu_init();
  EXPECT_EQ(processorRunsAvx(), __builtin_cpu_supports("avx") != 0);
#else
  EXPECT_FALSE(processorRunsAvx());
#endif
  EXPECT_EQ(fastestVectorPath() == VectorPath::kAvx, avxPathBuilt() && processorRunsAvx());
}

}  // namespace
}  // namespace ostrel
