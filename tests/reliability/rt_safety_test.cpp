// Real-time safety of the calls a host makes on its audio thread: processing in both precisions
// and at every kind of frame count, setParameter (with the coefficients then computed anew) and
// effSetChunk. They must not allocate, take a lock or make a system call. Allocations and locks
// are counted by the interposed functions of rt_probe; system calls by a seccomp filter in a
// child process that turns each one into a signal, counted, instead of a call. The child is
// forked once the instance exists and every probed call has run once, so that what a first call
// may legitimately do (the dynamic linker binding a symbol) is done.

#include <gtest/gtest.h>

#include <pthread.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "audio_thread_probe.h"
#include "vst2_probe_host.h"

namespace probe {
namespace {

const Vst2Library& library() {
  static const Vst2Library lib(builtVst2Path());
  return lib;
}

// The calls under test, over a range of what a host sends: frame counts of 1 to 4096 and beyond
// the declared block size, both precisions, in place, parameter changes (new coefficients)
// including hostile values, and restores of chunks.
class AudioThreadCalls {
 public:
  explicit AudioThreadCalls(const Vst2Instance& effect) : effect_(effect) {
    for (auto* v : {&fl_, &fr_, &gl_, &gr_}) v->assign(8192, 0.25f);
    for (auto* v : {&dl_, &dr_, &el_, &er_}) v->assign(8192, -0.25);
    fl_[7] = std::numeric_limits<float>::quiet_NaN();
    dr_[9] = 1e300;
  }

  struct Made {
    std::uint64_t outputsAsked = 0;
    std::uint64_t outputsWritten = 0;
  };

  // Whether the processing calls reached the effect: each call apart from its input finds its
  // last output frame holding a marker, which the effect overwrites.
  Made run(int rounds) {
    Made made;
    const float values[] = {0.0f, 0.1f, 0.618f, 1.0f, 1.5f, -1.0f, 1e-30f, 3.4e38f,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};
    const std::int32_t frames[] = {1, 2, 3, 4, 63, 64, 65, 511, 512, 4096, 8192};
    for (int r = 0; r < rounds; ++r)
      for (std::size_t k = 0; k < std::size(frames); ++k) {
        const auto index = static_cast<std::int32_t>((r + k) % 5);  // 4: no such parameter
        effect_.setParameter(index, values[(r * 3 + k) % std::size(values)]);
        if (k % 4 == 0) {
          unsigned char chunk[20];
          for (std::size_t b = 0; b < sizeof chunk; ++b)
            chunk[b] = static_cast<unsigned char>(r * 31 + k * 7 + b * 13);
          effect_.dispatch(vst2::effSetChunk, static_cast<std::int32_t>(k % 2),
                           static_cast<std::intptr_t>(12 + (k % 3) * 4), chunk);
        }
        float* fin[2] = {fl_.data(), fr_.data()};
        float* fout[2] = {gl_.data(), gr_.data()};
        double* din[2] = {dl_.data(), dr_.data()};
        double* dout[2] = {el_.data(), er_.data()};
        const std::size_t last = static_cast<std::size_t>(frames[k]) - 1;
        gl_[last] = gr_[last] = kMarker;
        el_[last] = er_[last] = kMarkerD;
        effect_.process(fin, fout, frames[k]);
        effect_.process(din, dout, frames[k]);
        made.outputsAsked += 2;
        made.outputsWritten += (!isMarker(gl_[last]) && !isMarker(gr_[last])) +
                               (!isMarker(el_[last]) && !isMarker(er_[last]));
        effect_.process(fout, fout, frames[k]);  // in place
        effect_.process(dout, dout, frames[k]);
      }
    return made;
  }

 private:
  // A NaN with a payload of its own: nothing the effect writes.
  static constexpr float kMarker = std::bit_cast<float>(0x7FC0BEEFu);
  static constexpr double kMarkerD = std::bit_cast<double>(0x7FF8BEEFBEEFBEEFull);
  static bool isMarker(float v) { return std::bit_cast<std::uint32_t>(v) == 0x7FC0BEEFu; }
  static bool isMarker(double v) { return std::bit_cast<std::uint64_t>(v) == 0x7FF8BEEFBEEFBEEFull; }

  const Vst2Instance& effect_;
  std::vector<float> fl_, fr_, gl_, gr_;
  std::vector<double> dl_, dr_, el_, er_;
};

TEST(RealTimeSafety, AudioThreadCallsNeitherAllocateNorLockNorCallTheSystem) {
  ASSERT_TRUE(library().loaded()) << library().error();
  const Vst2Instance effect(library());
  effect.start(48000.0f, 4096);
  AudioThreadCalls calls(effect);
  calls.run(1);  // every call once, before anything is counted

  std::string error;
  const auto probed = probeInChild([&] { return calls.run(40); }, error);
  ASSERT_TRUE(probed) << error;
  const auto& report = *probed;
  expectRealTimeSafe(report);
  // The count of calls is the loop's own; that every processing call wrote its output shows
  // the calls reached the effect's processing, which a call that returned early would not.
  EXPECT_EQ(report.made.outputsAsked, 880u);
  EXPECT_EQ(report.made.outputsWritten, report.made.outputsAsked);
}

// The probe itself: it sees an allocation, a lock and a system call when they happen.
TEST(RealTimeSafety, TheProbeCountsWhatItShould) {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  rtProbeArm();
  void* volatile p = std::malloc(100);
  pthread_mutex_lock(&mutex);
  pthread_mutex_unlock(&mutex);
  std::free(p);
  const RtProbeCounts counts = rtProbeDisarm();
  EXPECT_EQ(1u, counts.allocations);
  EXPECT_EQ(1u, counts.frees);
  EXPECT_EQ(1u, counts.locks);

  int pipeEnds[2];
  ASSERT_EQ(0, pipe(pipeEnds));
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    close(pipeEnds[0]);
    const bool trapping = trapSystemCalls(pipeEnds[1]);
    getppid();
    const std::uint64_t n = trapping ? trappedCalls : ~std::uint64_t{0};
    _exit(write(pipeEnds[1], &n, sizeof n) == sizeof n ? 0 : 1);
  }
  close(pipeEnds[1]);
  std::uint64_t trapped = 0;
  ASSERT_EQ(static_cast<ssize_t>(sizeof trapped), read(pipeEnds[0], &trapped, sizeof trapped));
  close(pipeEnds[0]);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(1u, trapped);
}

}  // namespace
}  // namespace probe
