// The interposed allocator and lock functions: each counts itself while armed and passes on to
// the C library (glibc's __libc_ allocator entry points, and the next definition of each lock
// function). Kept free of anything that could allocate or lock itself.

#include "rt_probe.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
// Called in place of the standard names, which inside this program resolve to the definitions
// below and would recurse without end.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

// One flag and one set of counters for the whole process, so calls from other threads between arm
// and disarm are counted too.
std::atomic<bool> armed{false};
std::atomic<std::uint64_t> allocations{0}, frees{0}, locks{0};

// Relaxed order is enough because the counters guard no other data; the atomic add alone keeps
// simultaneous calls from losing a count.
void count(std::atomic<std::uint64_t>& counter) {
  if (armed.load(std::memory_order_relaxed)) counter.fetch_add(1, std::memory_order_relaxed);
}

// The next definition of a lock function, found once; dlsym's own allocations are not counted,
// since it runs before the probe is armed or, at worst, adds to the count it should.
template <class F>
F next(F& cached, const char* name) {
  // RTLD_NEXT starts the search after the object holding this code; a default lookup could return
  // the wrapper itself, which would then call itself forever.
  if (cached == nullptr) cached = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
  return cached;
}

// Counts a lock call and makes it.
template <class F, class... Args>
int passOn(F& cached, const char* name, Args... args) {
  // Counted before the call and whatever its result, so a trylock that finds the lock taken or a
  // timed wait that expires still adds one.
  count(locks);
  return next(cached, name)(args...);
}

}  // namespace

extern "C" {

// The counters are cleared before the flag is set; the other way round, a call from another thread
// could be counted and then wiped.
void rtProbeArm() {
  allocations = 0;
  frees = 0;
  locks = 0;
  armed = true;
}

// Counting stops before the totals are read, so the three belong to the same armed stretch.
RtProbeCounts rtProbeDisarm() {
  armed = false;
  return {allocations.load(), frees.load(), locks.load()};
}

void* malloc(std::size_t size) {
  count(allocations);
  return __libc_malloc(size);
}

void* calloc(std::size_t n, std::size_t size) {
  count(allocations);
  return __libc_calloc(n, size);
}

// One call is one allocation, even if it shrinks the block or moves it; the release of an old
// block happens inside glibc and adds nothing to frees.
void* realloc(void* p, std::size_t size) {
  count(allocations);
  return __libc_realloc(p, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
  count(allocations);
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  count(allocations);
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  count(allocations);
  // A power of two shares no bit with the number below it: 16 & 15 is 0 and passes, 24 & 23 is 16
  // and gives EINVAL. A refused request has already been counted.
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = __libc_memalign(alignment, size);
  // Failure is told by the return value, and the caller's pointer is left as it was.
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}

void free(void* p) {
  // Freeing null releases nothing, so it is passed on uncounted.
  if (p != nullptr) count(frees);
  __libc_free(p);
}

int pthread_mutex_lock(pthread_mutex_t* m) {
  // Constant initialization needs no run-time guard, which could itself take a lock.
  static decltype(&pthread_mutex_lock) real = nullptr;
  return passOn(real, "pthread_mutex_lock", m);
}

int pthread_mutex_trylock(pthread_mutex_t* m) {
  static decltype(&pthread_mutex_trylock) real = nullptr;
  return passOn(real, "pthread_mutex_trylock", m);
}

int pthread_mutex_timedlock(pthread_mutex_t* m, const struct timespec* t) {
  static decltype(&pthread_mutex_timedlock) real = nullptr;
  return passOn(real, "pthread_mutex_timedlock", m, t);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
  static decltype(&pthread_rwlock_rdlock) real = nullptr;
  return passOn(real, "pthread_rwlock_rdlock", l);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
  static decltype(&pthread_rwlock_wrlock) real = nullptr;
  return passOn(real, "pthread_rwlock_wrlock", l);
}

int pthread_rwlock_tryrdlock(pthread_rwlock_t* l) {
  static decltype(&pthread_rwlock_tryrdlock) real = nullptr;
  return passOn(real, "pthread_rwlock_tryrdlock", l);
}

int pthread_rwlock_trywrlock(pthread_rwlock_t* l) {
  static decltype(&pthread_rwlock_trywrlock) real = nullptr;
  return passOn(real, "pthread_rwlock_trywrlock", l);
}

int pthread_spin_lock(pthread_spinlock_t* l) {
  static decltype(&pthread_spin_lock) real = nullptr;
  return passOn(real, "pthread_spin_lock", l);
}

int pthread_spin_trylock(pthread_spinlock_t* l) {
  static decltype(&pthread_spin_trylock) real = nullptr;
  return passOn(real, "pthread_spin_trylock", l);
}

int sem_wait(sem_t* s) {
  static decltype(&sem_wait) real = nullptr;
  return passOn(real, "sem_wait", s);
}

int sem_trywait(sem_t* s) {
  static decltype(&sem_trywait) real = nullptr;
  return passOn(real, "sem_trywait", s);
}

int sem_timedwait(sem_t* s, const struct timespec* t) {
  static decltype(&sem_timedwait) real = nullptr;
  return passOn(real, "sem_timedwait", s, t);
}

// Adds one for the wait itself, on top of the one for locking the mutex beforehand.
int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m) {
  static decltype(&pthread_cond_wait) real = nullptr;
  return passOn(real, "pthread_cond_wait", c, m);
}

int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t) {
  static decltype(&pthread_cond_timedwait) real = nullptr;
  return passOn(real, "pthread_cond_timedwait", c, m, t);
}

}  // extern "C"
