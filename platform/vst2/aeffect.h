#pragma once
// The effect record a VST 2.4 host reads, and the function types on both sides of the
// interface. Written from the interface's published binary layout; the offsets are fixed by
// the static_asserts below for 64-bit (Windows and Linux) and 32-bit targets.

#include <cstddef>
#include <cstdint>

namespace vst2 {

struct AEffect;

// Every function in both directions uses the platform's C calling convention, which is the
// compiler's default for free functions on all our targets (cdecl on 32-bit Windows).
using audioMasterCallback = std::intptr_t (*)(AEffect* effect, std::int32_t opcode,
                                              std::int32_t index, std::intptr_t value, void* ptr,
                                              float opt);
using DispatcherProc = std::intptr_t (*)(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                         std::intptr_t value, void* ptr, float opt);
using ProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs,
                             std::int32_t sampleFrames);
using ProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                   std::int32_t sampleFrames);
using SetParameterProc = void (*)(AEffect* effect, std::int32_t index, float value);
using GetParameterProc = float (*)(AEffect* effect, std::int32_t index);

// Four-character codes put their first character in the most significant byte.
constexpr std::int32_t fourCharCode(const char (&code)[5]) {
  return static_cast<std::int32_t>(
      (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
      (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
      (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
      static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])));
}

inline constexpr std::int32_t kEffectMagic = fourCharCode("VstP");
static_assert(kEffectMagic == 0x56737450);

enum VstAEffectFlags : std::int32_t {
  effFlagsHasEditor = 1 << 0,
  effFlagsCanReplacing = 1 << 4,
  effFlagsProgramChunks = 1 << 5,
  effFlagsIsSynth = 1 << 8,
  effFlagsNoSoundInStop = 1 << 9,
  effFlagsCanDoubleReplacing = 1 << 12,
};

// Hosts declare the record under 8-byte packing. No member needs more, so this equals the
// natural layout; the pragma only guards against a different default packing.
#pragma pack(push, 8)
struct AEffect {
  std::int32_t magic;
  DispatcherProc dispatcher;
  ProcessProc process;  // deprecated accumulating form
  SetParameterProc setParameter;
  GetParameterProc getParameter;
  std::int32_t numPrograms;
  std::int32_t numParams;
  std::int32_t numInputs;
  std::int32_t numOutputs;
  std::int32_t flags;
  std::intptr_t resvd1;
  std::intptr_t resvd2;
  std::int32_t initialDelay;
  std::int32_t realQualities;  // deprecated
  std::int32_t offQualities;   // deprecated
  float ioRatio;               // deprecated
  void* object;                // the plug-in's own pointer
  void* user;                  // the host's own pointer
  std::int32_t uniqueID;
  std::int32_t version;
  ProcessProc processReplacing;
  ProcessDoubleProc processDoubleReplacing;
  char future[56];
};
#pragma pack(pop)

namespace layout {
inline constexpr bool k64 = sizeof(void*) == 8;
static_assert(sizeof(void*) == 8 || sizeof(void*) == 4);
static_assert(offsetof(AEffect, magic) == 0);
static_assert(offsetof(AEffect, dispatcher) == (k64 ? 8 : 4));
static_assert(offsetof(AEffect, process) == (k64 ? 16 : 8));
static_assert(offsetof(AEffect, setParameter) == (k64 ? 24 : 12));
static_assert(offsetof(AEffect, getParameter) == (k64 ? 32 : 16));
static_assert(offsetof(AEffect, numPrograms) == (k64 ? 40 : 20));
static_assert(offsetof(AEffect, numParams) == (k64 ? 44 : 24));
static_assert(offsetof(AEffect, numInputs) == (k64 ? 48 : 28));
static_assert(offsetof(AEffect, numOutputs) == (k64 ? 52 : 32));
static_assert(offsetof(AEffect, flags) == (k64 ? 56 : 36));
static_assert(offsetof(AEffect, resvd1) == (k64 ? 64 : 40));
static_assert(offsetof(AEffect, resvd2) == (k64 ? 72 : 44));
static_assert(offsetof(AEffect, initialDelay) == (k64 ? 80 : 48));
static_assert(offsetof(AEffect, realQualities) == (k64 ? 84 : 52));
static_assert(offsetof(AEffect, offQualities) == (k64 ? 88 : 56));
static_assert(offsetof(AEffect, ioRatio) == (k64 ? 92 : 60));
static_assert(offsetof(AEffect, object) == (k64 ? 96 : 64));
static_assert(offsetof(AEffect, user) == (k64 ? 104 : 68));
static_assert(offsetof(AEffect, uniqueID) == (k64 ? 112 : 72));
static_assert(offsetof(AEffect, version) == (k64 ? 116 : 76));
static_assert(offsetof(AEffect, processReplacing) == (k64 ? 120 : 80));
static_assert(offsetof(AEffect, processDoubleReplacing) == (k64 ? 128 : 84));
static_assert(offsetof(AEffect, future) == (k64 ? 136 : 88));
static_assert(sizeof(AEffect) == (k64 ? 192 : 144));
}  // namespace layout

}  // namespace vst2
