#pragma once
// 32-bit Windows only: calls a plug-in function the way a host that keeps only 4-byte stack
// alignment does, with the stack `skew` bytes (4, 8 or 12) off the 16-byte boundary that
// GCC's code would otherwise assume. Every argument is one 32-bit word.

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define OSTREL_TEST_SKEWED_STACK 1

extern "C" std::uint32_t callWithSkewedStack(const void* function, std::uint32_t skew,
                                             std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                             std::uint32_t d, std::uint32_t e, std::uint32_t f);
#endif
