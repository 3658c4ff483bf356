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
