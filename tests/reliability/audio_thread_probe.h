#pragma once
// What the real-time safety tests of every format share: a run of a format's audio-thread calls
// in a child process, with allocations and locks counted by the interposed functions of
// rt_probe and every system call turned by a seccomp filter into a signal, counted, instead of
// a call. The child is forked once the instance exists and every probed call has run once, so
// that what a first call may legitimately do (the dynamic linker binding a symbol) is done.
// Only the forking thread lives on in the child: the calls run on it.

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
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "rt_probe.h"

namespace probe {

// `Made` is what the probed calls answer of themselves (trivially copyable: it crosses a pipe).
template <class Made>
struct Report {
  RtProbeCounts counts;
  std::uint64_t systemCalls;       // ~0: seccomp is not available
  std::array<long, 8> firstCalls;  // their numbers
  Made made;
};

inline volatile std::uint64_t trappedCalls = 0;
inline volatile long trappedNumbers[8];

inline void onTrappedCall(int, siginfo_t* info, void* context) {
  if (trappedCalls < 8) trappedNumbers[trappedCalls] = info->si_syscall;
  trappedCalls = trappedCalls + 1;
#if defined(__x86_64__)
  static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RAX] = -ENOSYS;  // the call's result
#else
  (void)context;
#endif
}

// Every system call but these traps: writing the report to `fd`, and ending the process.
inline bool trapSystemCalls(int fd) {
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

// Runs `calls()` in a child, armed and trapped, and gives its report with what `calls()`
// answered; none, with `error` saying why, when the child could not report.
template <class Calls, class Made = decltype(std::declval<Calls&>()())>
std::optional<Report<Made>> probeInChild(Calls calls, std::string& error) {
  static_assert(std::is_trivially_copyable_v<Made>);
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    error = "no pipe";
    return std::nullopt;
  }
  const pid_t child = fork();
  if (child == -1) {
    error = "no fork";
    return std::nullopt;
  }
  if (child == 0) {
    close(pipeEnds[0]);
    Report<Made> report{};
    const bool trapping = trapSystemCalls(pipeEnds[1]);
    rtProbeArm();
    report.made = calls();
    report.counts = rtProbeDisarm();
    report.systemCalls = trapping ? trappedCalls : ~std::uint64_t{0};
    for (std::size_t i = 0; i < report.firstCalls.size(); ++i) report.firstCalls[i] = trappedNumbers[i];
    const bool written = write(pipeEnds[1], &report, sizeof report) == sizeof report;
    _exit(written ? 0 : 1);
  }
  close(pipeEnds[1]);
  Report<Made> report{};
  const ssize_t got = read(pipeEnds[0], &report, sizeof report);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got != static_cast<ssize_t>(sizeof report)) {
    error = "the probe process failed: status " + std::to_string(status);
    return std::nullopt;
  }
  return report;
}

// None of the child's calls allocated, freed, locked or called the system.
template <class Made>
void expectRealTimeSafe(const Report<Made>& report) {
  ASSERT_NE(~std::uint64_t{0}, report.systemCalls) << "seccomp is not available here";
  EXPECT_EQ(0u, report.counts.allocations);
  EXPECT_EQ(0u, report.counts.frees);
  EXPECT_EQ(0u, report.counts.locks);
  EXPECT_EQ(0u, report.systemCalls) << "the first: " << report.firstCalls[0] << ", "
                                    << report.firstCalls[1] << ", " << report.firstCalls[2];
}

}  // namespace probe
