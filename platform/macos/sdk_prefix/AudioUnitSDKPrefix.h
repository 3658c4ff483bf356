#pragma once
// The SDK's own hook for configuring its build (AUConfig.h includes this header when it is on
// the include path), used off macOS, where GCC builds the SDK and os_log does not exist.

// GCC before 14 has no __has_feature; the SDK asks it only whether to silence a clang-only
// diagnostic.
#if !defined(__has_feature)
#define __has_feature(feature) 0
#endif

// The SDK logs its errors through os_log, which is macOS only.
#define AUSDK_NO_LOGGING 1

// The SDK's optional parts stay out, as off macOS: on a Mac that builds the unit on the
// stand-ins (OSTREL_AU_STANDINS), the real CoreMIDI and AudioToolbox headers would otherwise be
// found, and would bring Apple's CoreFoundation in beside ours.
#define AUSDK_HAVE_MACH_TIME 0
#define AUSDK_HAVE_MIDI 0
#define AUSDK_HAVE_MIDI2 0
#define AUSDK_HAVE_MUSIC_DEVICE 0
#define AUSDK_HAVE_IO_UNITS 0
