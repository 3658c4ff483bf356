#pragma once
// The build target as the macOS headers describe it: a Mac, with the processor the compiler
// builds for.
//
// On a Mac that builds on the stand-ins, the system's own headers include this name too: they
// get Apple's, which describes the same target and more.
#if defined(__APPLE__) && defined(__has_include_next)
#if __has_include_next(<TargetConditionals.h>)
#include_next <TargetConditionals.h>
#define OSTREL_SYSTEM_TARGET_CONDITIONALS 1
#endif
#endif

#if !defined(OSTREL_SYSTEM_TARGET_CONDITIONALS)
#define TARGET_OS_MAC 1
#define TARGET_OS_OSX 1
#define TARGET_OS_IPHONE 0

#if defined(__x86_64__)
#define TARGET_CPU_X86_64 1
#else
#define TARGET_CPU_X86_64 0
#endif
#if defined(__i386__)
#define TARGET_CPU_X86 1
#else
#define TARGET_CPU_X86 0
#endif
#endif
