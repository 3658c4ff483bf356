/*
 * Describes the effect record by byte offsets, so a test can read any field from the bare pointer
 * that an EntryProc returns. kLayout picks the offsets for the pointer size of the test program,
 * and the function pointers found there are cast to the types below, each taking the record itself
 * as first argument. Numbers in op travel from host to plug-in through the dispatcher, those in
 * host_op travel the other way through HostCallback, so the same number can mean different things
 * in each.
 */
#pragma once
// The VST 2.4 binary interface as a host sees it, written from the interface's published fact
// sheet and independent of the plug-in's own headers, so that a layout mistake there cannot
// hide here: field offsets, opcode and flag numbers, the entry and function types.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vsthost {

// Byte offsets within the effect record.
struct RecordLayout {
  // The tables below fill these members by position, so a name added or moved here needs the same
  // change in both. The last one, size, is the length of the whole record and not a field's
  // offset.
  std::size_t magic, dispatcher, process, setParameter, getParameter, numPrograms, numParams,
      numInputs, numOutputs, flags, resvd1, resvd2, initialDelay, realQualities, offQualities,
      ioRatio, object, user, uniqueID, version, processReplacing, processDoubleReplacing, future,
      size;
};

// Pointers are 8-byte aligned, which leaves gaps: magic ends at 4 but dispatcher starts at 8, and
// flags ends at 60 but resvd1 starts at 64.
inline constexpr RecordLayout kLayout64{0,  8,  16, 24, 32, 40,  44,  48,  52,  56,  64,  72,
                                        80, 84, 88, 92, 96, 104, 112, 116, 120, 128, 136, 192};
// Here every field before future takes 4 bytes, so the offsets rise evenly to 88.
inline constexpr RecordLayout kLayout32{0,  4,  8,  12, 16, 20, 24, 28, 32, 36, 40, 44,
                                        48, 52, 56, 60, 64, 68, 72, 76, 80, 84, 88, 144};
inline constexpr const RecordLayout& kLayout = sizeof(void*) == 8 ? kLayout64 : kLayout32;
inline constexpr std::size_t kFutureBytes = 56;

using HostCallback = std::intptr_t (*)(void* effect, std::int32_t opcode, std::int32_t index,
                                       std::intptr_t value, void* ptr, float opt);
using EntryProc = void* (*)(HostCallback host);
using DispatcherProc = std::intptr_t (*)(void* effect, std::int32_t opcode, std::int32_t index,
                                         std::intptr_t value, void* ptr, float opt);
using ProcessProc = void (*)(void* effect, float** inputs, float** outputs, std::int32_t frames);
using ProcessDoubleProc = void (*)(void* effect, double** inputs, double** outputs,
                                   std::int32_t frames);
using SetParameterProc = void (*)(void* effect, std::int32_t index, float value);
using GetParameterProc = float (*)(void* effect, std::int32_t index);

inline constexpr std::int32_t kMagic = 0x56737450;  // 'VstP'

namespace flag {
// Single bits, combined with OR in the record's flags field.
inline constexpr std::int32_t kCanReplacing = 0x0010;
inline constexpr std::int32_t kProgramChunks = 0x0020;
inline constexpr std::int32_t kCanDoubleReplacing = 0x1000;
}  // namespace flag

namespace op {
inline constexpr std::int32_t kOpen = 0, kClose = 1, kSetProgram = 2, kGetProgram = 3,
                              kSetProgramName = 4, kGetProgramName = 5, kGetParamLabel = 6,
                              kGetParamDisplay = 7, kGetParamName = 8, kSetSampleRate = 10,
                              kSetBlockSize = 11, kMainsChanged = 12, kEditGetRect = 13,
                              kEditOpen = 14, kGetChunk = 23, kSetChunk = 24, kCanBeAutomated = 26,
                              kGetProgramNameIndexed = 29, kGetPlugCategory = 35,
                              kGetEffectName = 45, kGetVendorString = 47, kGetProductString = 48,
                              kGetVendorVersion = 49, kCanDo = 51, kGetTailSize = 52,
                              kGetParameterProperties = 56, kGetVstVersion = 58, kStartProcess = 71,
                              kStopProcess = 72, kSetProcessPrecision = 77;
}  // namespace op

namespace host_op {
inline constexpr std::int32_t kVersion = 1;
inline constexpr std::int32_t kWantMidi = 6;
}  // namespace host_op

inline constexpr std::int32_t kCategoryEffect = 1;

}  // namespace vsthost
