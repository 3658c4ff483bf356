/*
 * Constants that select a property, describe a parameter's unit and say what a parameter allows,
 * plus two structs that travel as property values. The property id fixes the type of the data
 * behind an untyped pointer. AudioUnitParameterInfo draws on the other groups: its unit is one of
 * the unit constants and its flags are an OR of the flag bits.
 */
#pragma once
// Property ids and the records some of them carry, with Apple's values and layouts.

#include "AUComponent.h"
#include "CoreFoundation.h"

// Hosts pass these numbers across the interface, so the gaps (4 to 6, 31 to 36) must stay;
// renumbering would make a host ask for one property and be given another.
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ClassInfo = 0;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_MakeConnection = 1;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_SampleRate = 2;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterList = 3;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterInfo = 4;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_CPULoad = 6;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_StreamFormat = 8;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ElementCount = 11;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_Latency = 12;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_SupportedNumChannels = 13;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_MaximumFramesPerSlice = 14;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterValueStrings = 16;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_GetUIComponentList = 18;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_AudioChannelLayout = 19;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_TailTime = 20;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_BypassEffect = 21;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_LastRenderError = 22;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_SetRenderCallback = 23;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_FactoryPresets = 24;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_RenderQuality = 26;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_InPlaceProcessing = 29;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ElementName = 30;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_CocoaUI = 31;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_PresentPreset = 36;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_OfflineRender = 37;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_IconLocation = 39;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ShouldAllocateBuffer = 51;

inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Generic = 0;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Indexed = 1;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Boolean = 2;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Percent = 3;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Seconds = 4;

// Each flag is one bit, so they combine with OR: readable and writable together give 0xC0000000.
// The literals are unsigned because bit 31 does not fit a signed int.
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_CFNameRelease = 1u << 4;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_HasClump = 1u << 20;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_ValuesHaveStrings = 1u << 21;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_CanRamp = 1u << 25;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_HasCFNameString = 1u << 27;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_IsReadable = 1u << 30;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_IsWritable = 1u << 31;

struct AudioUnitParameterInfo {
  // Holds at most 51 bytes of text and a NUL. With 8-byte pointers, 4 bytes of padding follow and
  // unitName starts at offset 56, so field order and sizes must not change.
  char name[52];
  CFStringRef unitName;
  // Meaningful only with kAudioUnitParameterFlag_HasClump set.
  UInt32 clumpID;
  // Read only when kAudioUnitParameterFlag_HasCFNameString is set; with CFNameRelease set too, the
  // reader of the record releases it.
  CFStringRef cfNameString;
  AudioUnitParameterUnit unit;
  AudioUnitParameterValue minValue;
  AudioUnitParameterValue maxValue;
  AudioUnitParameterValue defaultValue;
  AudioUnitParameterOptions flags;
};

// The value of kAudioUnitProperty_SetRenderCallback, input scope.
struct AURenderCallbackStruct {
  // Called to pull input; inputProcRefCon comes back unchanged as its first argument.
  AURenderCallback inputProc;
  void* inputProcRefCon;
};
