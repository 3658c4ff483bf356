#pragma once
// Core Foundation's byte swapping, for a little-endian host.

#include <CoreFoundation/CFBase.h>

inline constexpr UInt32 CFSwapInt32(UInt32 arg) noexcept { return __builtin_bswap32(arg); }

inline constexpr UInt32 CFSwapInt32BigToHost(UInt32 arg) noexcept { return CFSwapInt32(arg); }
inline constexpr UInt32 CFSwapInt32HostToBig(UInt32 arg) noexcept { return CFSwapInt32(arg); }
