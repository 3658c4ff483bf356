#include "skewed_stack_call.h"

#ifdef OSTREL_TEST_SKEWED_STACK
// cdecl: the caller pushes six words right to left and pops them. At the call instruction
// esp is 16 * n - skew, so the callee starts misaligned by exactly `skew`.
asm(R"(
  .text
  .globl _callWithSkewedStack
_callWithSkewedStack:
  push %ebp
  mov %esp, %ebp
  push %esi
  push %edi
  mov 8(%ebp), %esi
  mov 12(%ebp), %edi
  and $-16, %esp
  sub %edi, %esp
  sub $8, %esp
  push 36(%ebp)
  push 32(%ebp)
  push 28(%ebp)
  push 24(%ebp)
  push 20(%ebp)
  push 16(%ebp)
  call *%esi
  lea -8(%ebp), %esp
  pop %edi
  pop %esi
  pop %ebp
  ret
)");
#endif
