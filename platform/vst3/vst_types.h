/*
 * Names the number types and codes that pass between host and plug-in, so their widths and values
 * are fixed by the interface. A speaker arrangement is a 64-bit set with one bit per speaker, and
 * channelCount turns it into a number of channels.
 */
#pragma once
// The plain types of the VST 3 audio interfaces, and the speaker arrangements this layer knows.

#include <cstddef>

#include "platform/vst3/funknown.h"

namespace vst3 {

using TChar = char16;
using String128 = TChar[128];
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using ParamValue = double;
using ParamID = uint32;
using Sample32 = float;
using Sample64 = double;
using SampleRate = double;
using SpeakerArrangement = uint64;

inline constexpr UnitID kRootUnitId = 0;
inline constexpr ParamID kNoParamId = 0xFFFFFFFF;

// These enums are unscoped and rest on int32, so their values pass straight into int32 parameters
// and fields.
enum MediaTypes : int32 { kAudio = 0, kEvent = 1 };
enum BusDirections : int32 { kInput = 0, kOutput = 1 };
enum BusTypes : int32 { kMain = 0, kAux = 1 };
enum IoModes : int32 { kSimple = 0, kAdvanced, kOfflineProcessing };
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };
enum ProcessModes : int32 { kRealtime = 0, kPrefetch, kOffline };

inline constexpr uint32 kNoTail = 0;
inline constexpr uint32 kInfiniteTail = 0xFFFFFFFF;

namespace speaker {
inline constexpr SpeakerArrangement kL = 1u << 0;
inline constexpr SpeakerArrangement kR = 1u << 1;
inline constexpr SpeakerArrangement kM = 1u << 19;
}  // namespace speaker
inline constexpr SpeakerArrangement kEmptyArrangement = 0;
// Mono is a speaker bit of its own, not the left one alone.
inline constexpr SpeakerArrangement kMonoArrangement = speaker::kM;
inline constexpr SpeakerArrangement kStereoArrangement = speaker::kL | speaker::kR;

// The number of channels an arrangement names: one per speaker bit.
constexpr int32 channelCount(SpeakerArrangement arrangement) {
  int32 n = 0;
  // Each step clears the lowest set bit: stereo goes 3, 2, 0 and counts 2. The empty arrangement
  // counts 0.
  for (; arrangement != 0; arrangement &= arrangement - 1) ++n;
  return n;
}

}  // namespace vst3
