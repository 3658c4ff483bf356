#pragma once
// Core Foundation's byte swapping, for a little-endian host.

#include <CoreFoundation/CFBase.h>

inline constexpr UInt16 CFSwapInt16(UInt16 arg) noexcept { return __builtin_bswap16(arg); }
inline constexpr UInt32 CFSwapInt32(UInt32 arg) noexcept { return __builtin_bswap32(arg); }
inline constexpr UInt64 CFSwapInt64(UInt64 arg) noexcept { return __builtin_bswap64(arg); }

inline constexpr UInt16 CFSwapInt16BigToHost(UInt16 arg) noexcept { return CFSwapInt16(arg); }
inline constexpr UInt32 CFSwapInt32BigToHost(UInt32 arg) noexcept { return CFSwapInt32(arg); }
inline constexpr UInt64 CFSwapInt64BigToHost(UInt64 arg) noexcept { return CFSwapInt64(arg); }
inline constexpr UInt16 CFSwapInt16HostToBig(UInt16 arg) noexcept { return CFSwapInt16(arg); }
inline constexpr UInt32 CFSwapInt32HostToBig(UInt32 arg) noexcept { return CFSwapInt32(arg); }
inline constexpr UInt64 CFSwapInt64HostToBig(UInt64 arg) noexcept { return CFSwapInt64(arg); }
inline constexpr UInt32 CFSwapInt32LittleToHost(UInt32 arg) noexcept { return arg; }
inline constexpr UInt32 CFSwapInt32HostToLittle(UInt32 arg) noexcept { return arg; }
