// Real-time safety of the calls a host makes on its audio thread: processing in both precisions
// and at every kind of frame count, setParameter (with the coefficients then computed anew) and
// effSetChunk. They must not allocate, take a lock or make a system call. Allocations and locks
// are counted by the interposed functions of rt_probe; system calls by a seccomp filter in a
// child process that turns each one into a signal, counted, instead of a call. The child is
// forked once the instance exists and every probed call has run once, so that what a first call
// may legitimately do (the dynamic linker binding a symbol) is done.

#include <gtest/gtest.h>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "rt_probe.h"
#include "vst2_probe_host.h"

namespace probe {
namespace {

const Vst2Library& library() {
  static const Vst2Library lib(builtVst2Path());
  return lib;
}

struct Report {
  RtProbeCounts counts;
  std::uint64_t systemCalls;
  std::array<long, 8> firstCalls;  // their numbers
  std::uint64_t outputsAsked;    // processing calls into buffers apart from their input
  std::uint64_t outputsWritten;  // of those, the ones whose last output frame was written
};

volatile std::uint64_t trappedCalls = 0;
volatile long trappedNumbers[8];

void onTrappedCall(int, siginfo_t* info, void* context) {
  if (trappedCalls < 8) trappedNumbers[trappedCalls] = info->si_syscall;
  trappedCalls = trappedCalls + 1;
#if defined(__x86_64__)
  static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RAX] = -ENOSYS;  // the call's result
#else
  (void)context;
#endif
}

// Every system call but these traps: writing the report to `fd`, and ending the process.
bool trapSystemCalls(int fd) {
  struct sigaction action {};
  action.sa_sigaction = onTrappedCall;
  action.sa_flags = SA_SIGINFO;
  if (sigaction(SIGSYS, &action, nullptr) != 0) return false;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_exit_group, 4, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_exit, 3, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rt_sigreturn, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 2, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(fd), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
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

  int pipeEnds[2];
  ASSERT_EQ(0, pipe(pipeEnds));
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    close(pipeEnds[0]);
    Report report{};
    const bool trapping = trapSystemCalls(pipeEnds[1]);
    rtProbeArm();
    const AudioThreadCalls::Made made = calls.run(40);
    report.counts = rtProbeDisarm();
    report.outputsAsked = made.outputsAsked;
    report.outputsWritten = made.outputsWritten;
    report.systemCalls = trapping ? trappedCalls : ~std::uint64_t{0};
    for (std::size_t i = 0; i < report.firstCalls.size(); ++i) report.firstCalls[i] = trappedNumbers[i];
    const bool written = write(pipeEnds[1], &report, sizeof report) == sizeof report;
    _exit(written ? 0 : 1);
  }
  close(pipeEnds[1]);
  Report report{};
  const ssize_t got = read(pipeEnds[0], &report, sizeof report);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the probe process failed: " << status;
  ASSERT_EQ(static_cast<ssize_t>(sizeof report), got);

  ASSERT_NE(~std::uint64_t{0}, report.systemCalls) << "seccomp is not available here";
  // The count of calls is the loop's own; that every processing call wrote its output shows
  // the calls reached the effect's processing, which a call that returned early would not.
  EXPECT_EQ(report.outputsAsked, 880u);
  EXPECT_EQ(report.outputsWritten, report.outputsAsked);
  EXPECT_EQ(0u, report.counts.allocations);
  EXPECT_EQ(0u, report.counts.frees);
  EXPECT_EQ(0u, report.counts.locks);
  EXPECT_EQ(0u, report.systemCalls) << "the first: " << report.firstCalls[0] << ", "
                                    << report.firstCalls[1] << ", " << report.firstCalls[2];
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
