// The plug-in declares lv2:hardRTCapable: run and connect_port must neither allocate nor take a
// lock. The interposed allocator and lock functions of tests/reliability's probe count every
// such call while armed; each path of run has run once before, so that the dynamic linker's
// first binding of a symbol is not counted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "render_fixture.h"
#include "rt_probe.h"

namespace lv2host {
namespace {

// What the calls did: the enabled runs made, and those whose output is not their input, so
// that the effect really processed them.
struct Served {
  std::uint64_t enabledRuns = 0;
  std::uint64_t processed = 0;
};

// Blocks of every kind, parameters changed on every call (the coefficients then computed
// anew), the bypass switched off and on again (the ramp and the bypassed path), and the ports
// connected again.
Served audioThreadCalls(Host& host, const Stereo& in, Stereo& out, int rounds) {
  const float values[] = {0.0f, 0.1f, 0.618f, 1.0f, 1.5f, -1.0f, 3.4e38f, kNaN, kInf};
  const std::uint32_t frames[] = {1, 2, 3, 37, 64, 65, 512, 4096};
  Served served;
  for (int r = 0; r < rounds; ++r)
    for (std::size_t k = 0; k < std::size(frames); ++k) {
      const float v = values[(r * 3 + k) % std::size(values)];
      const bool enabled = k % 3 != 2;
      host.set({v, 1.0f - v, v * 0.5f, 0.7f});
      host.setEnabled(enabled ? 1.0f : 0.0f);
      host.run(in, out, 0, frames[k]);
      host.instance().run(0);
      host.connectAll();
      if (enabled) {
        ++served.enabledRuns;
        const auto n = static_cast<std::ptrdiff_t>(frames[k]);
        if (!std::equal(in[0].begin(), in[0].begin() + n, out[0].begin())) ++served.processed;
      }
    }
  return served;
}

// The count of calls is the loop's own; that each enabled run changed the signal shows the
// calls reached the effect's processing, which a run that returned early would not.
TEST(RealTimeSafety, RunAndConnectPortNeitherAllocateNorLock) {
  Host host(48000.0, 4096, Placement::kInPlace);
  ASSERT_TRUE(host.valid());
  const Stereo in = signal(9u, 4096);
  Stereo out = silence(4096);
  audioThreadCalls(host, in, out, 1);

  rtProbeArm();
  const Served served = audioThreadCalls(host, in, out, 20);
  const RtProbeCounts counts = rtProbeDisarm();
  EXPECT_EQ(served.enabledRuns, 120u);
  EXPECT_EQ(served.processed, served.enabledRuns);
  EXPECT_EQ(0u, counts.allocations);
  EXPECT_EQ(0u, counts.frees);
  EXPECT_EQ(0u, counts.locks);
}

}  // namespace
}  // namespace lv2host
