#pragma once
// The counters of the interposed allocator and locks (rt_probe.cpp). A program linked with the
// probe library finds these calls there before the C library's own, as with LD_PRELOAD; between
// arm and disarm every call of them, on any thread, is counted.

#include <cstdint>

extern "C" {

struct RtProbeCounts {
  std::uint64_t allocations;  // malloc, calloc, realloc, aligned_alloc, posix_memalign, memalign
  std::uint64_t frees;
  std::uint64_t locks;        // mutexes, read-write locks, spin locks, semaphores, condition waits
};

void rtProbeArm();
RtProbeCounts rtProbeDisarm();

}
