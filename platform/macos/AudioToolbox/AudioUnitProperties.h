/*
 * Fixes the contract by which a host and an Audio Unit exchange settings through the generic
 * property calls: an id selects the property, and the matching record or plain value travels as
 * untyped bytes with a size. Nothing but the id tells either side how to read those bytes, so ids,
 * member order and member widths must stay as they are. Parameters build on this: a host reads the
 * parameter list, asks for the info of each id in it, and then uses the flags in that record to
 * learn which of its other members hold something.
 */
#pragma once
// Audio Unit property ids and the records they carry, parameter units and flags, and the keys
// of the class-info dictionary, with Apple's values and layouts.

#include <AudioToolbox/AUComponent.h>
#include <CoreFoundation/CoreFoundation.h>

// The numbers are not consecutive, so a new entry needs its value written out; one left to count
// up from its neighbour could take the wrong id.
enum : AudioUnitPropertyID {
  // Carries a CFDictionary with the saved state, under the keys at the end of the file; a host
  // that gets it releases it.
  kAudioUnitProperty_ClassInfo = 0,
  kAudioUnitProperty_MakeConnection = 1,
  kAudioUnitProperty_SampleRate = 2,
  // An array of parameter ids with no count of its own: the property's byte size divided by the
  // size of one id gives the number of entries.
  kAudioUnitProperty_ParameterList = 3,
  kAudioUnitProperty_ParameterInfo = 4,
  kAudioUnitProperty_StreamFormat = 8,
  kAudioUnitProperty_ElementCount = 11,
  // In seconds as a Float64, like the tail time, so a host multiplies by the sample rate to get
  // frames: 0.01 at 48000 Hz is 480.
  kAudioUnitProperty_Latency = 12,
  kAudioUnitProperty_SupportedNumChannels = 13,
  // The upper bound on frames in one render call. A unit sizes its buffers by it, so a host sets
  // it before initializing the unit.
  kAudioUnitProperty_MaximumFramesPerSlice = 14,
  kAudioUnitProperty_ParameterValueStrings = 16,
  kAudioUnitProperty_GetUIComponentList = 18,
  kAudioUnitProperty_AudioChannelLayout = 19,
  kAudioUnitProperty_TailTime = 20,
  kAudioUnitProperty_BypassEffect = 21,
  kAudioUnitProperty_LastRenderError = 22,
  kAudioUnitProperty_SetRenderCallback = 23,
  kAudioUnitProperty_FactoryPresets = 24,
  kAudioUnitProperty_ContextName = 25,
  kAudioUnitProperty_RenderQuality = 26,
  kAudioUnitProperty_HostCallbacks = 27,
  kAudioUnitProperty_InPlaceProcessing = 29,
  kAudioUnitProperty_ElementName = 30,
  kAudioUnitProperty_CocoaUI = 31,
  kAudioUnitProperty_SupportedChannelLayoutTags = 32,
  kAudioUnitProperty_ParameterClumpName = 35,
  kAudioUnitProperty_PresentPreset = 36,
  kAudioUnitProperty_IconLocation = 39,
  kAudioUnitProperty_ShouldAllocateBuffer = 51,
  kAudioUnitProperty_ParameterHistoryInfo = 53,
  kAudioUnitProperty_NickName = 54,
  kAudioUnitProperty_LastRenderSampleTime = 61,
};

// The value of kAudioUnitProperty_MakeConnection.
struct AudioUnitConnection {
  AudioUnit sourceAudioUnit;
  UInt32 sourceOutputNumber;
  UInt32 destInputNumber;
};

// The value of kAudioUnitProperty_SetRenderCallback, input scope.
struct AURenderCallbackStruct {
  AURenderCallback inputProc;
  // Handed back unchanged as the first argument of inputProc. It must stay valid for as long as
  // the callback is installed.
  void* inputProcRefCon;
};

// An entry of kAudioUnitProperty_SupportedNumChannels; -1 and -2 stand for any count.
struct AUChannelInfo {
  // Signed because negative values are wildcards: {1, 2} is mono in and stereo out, {-1, -1} is
  // any count as long as both sides match, and {-1, -2} lets the two sides differ.
  SInt16 inChannels;
  SInt16 outChannels;
};

// The value of kAudioUnitProperty_PresentPreset and an entry of FactoryPresets.
struct AUPreset {
  // Zero and above name a factory preset; a negative number marks a user preset, which is then
  // known by its name alone.
  SInt32 presetNumber;
  CFStringRef presetName;
};

// The value of kAudioUnitProperty_CocoaUI: the view's bundle and class names.
struct AudioUnitCocoaViewInfo {
  CFURLRef mCocoaAUViewBundleLocation;
  // Variable length, with the count implied by the property size: with 8-byte pointers, 24 bytes
  // hold the URL and two class names.
  CFStringRef mCocoaAUViewClass[1];
};

using AudioUnitParameterUnit = UInt32;
enum : AudioUnitParameterUnit {
  kAudioUnitParameterUnit_Generic = 0,
  // Tells the reader to take the unit's label from unitName in AudioUnitParameterInfo.
  kAudioUnitParameterUnit_CustomUnit = 26,
};

using AudioUnitParameterOptions = UInt32;
enum : AudioUnitParameterOptions {
  // The reader of the info owns a reference to cfNameString and must release it; without this flag
  // it must not.
  kAudioUnitParameterFlag_CFNameRelease = 1u << 4,
  kAudioUnitParameterFlag_OmitFromPresets = 1u << 13,
  kAudioUnitParameterFlag_MeterReadOnly = 1u << 15,
  // clumpID has a meaning only when this is set.
  kAudioUnitParameterFlag_HasClump = 1u << 20,
  // cfNameString is filled in and is to be preferred to the fixed-size name.
  kAudioUnitParameterFlag_HasCFNameString = 1u << 27,
  kAudioUnitParameterFlag_IsReadable = 1u << 30,
  // Bit 31 needs the unsigned literal, since it lies outside the positive range of a signed int.
  // Readable and writable together give 0xC0000000.
  kAudioUnitParameterFlag_IsWritable = 1u << 31,
};

// Reserved for the system, so a unit numbers its own clumps from 1.
inline constexpr UInt32 kAudioUnitClumpID_System = 0;

// The value of kAudioUnitProperty_ParameterInfo, asked with the parameter id as the element.
struct AudioUnitParameterInfo {
  // Room for 51 bytes and the terminating NUL. With 8-byte pointers, four bytes of padding follow,
  // which puts unitName at offset 56.
  char name[52];
  CFStringRef unitName;
  UInt32 clumpID;
  CFStringRef cfNameString;
  AudioUnitParameterUnit unit;
  AudioUnitParameterValue minValue;
  AudioUnitParameterValue maxValue;
  AudioUnitParameterValue defaultValue;
  AudioUnitParameterOptions flags;
};

// The value of kAudioUnitProperty_ParameterIDName and ParameterClumpName.
struct AudioUnitParameterNameInfo {
  UInt32 inID;
  // The caller fills this and inID before the get call, and the unit answers in outName, so the
  // record travels both ways.
  SInt32 inDesiredLength;
  CFStringRef outName;
};

struct AudioUnitParameterHistoryInfo {
  // Multiplied by the duration, this gives the number of points to keep: 30 updates a second over
  // 2 seconds is 60.
  Float32 updatesPerSecond;
  Float32 historyDurationInSeconds;
};

// The value of kAudioUnitProperty_HostCallbacks: the host's musical context, all optional.
using HostCallback_GetBeatAndTempo = OSStatus (*)(void* inHostUserData, Float64* outCurrentBeat,
                                                  Float64* outCurrentTempo);
using HostCallback_GetMusicalTimeLocation = OSStatus (*)(void* inHostUserData,
                                                         UInt32* outDeltaSampleOffsetToNextBeat,
                                                         Float32* outTimeSig_Numerator,
                                                         UInt32* outTimeSig_Denominator,
                                                         Float64* outCurrentMeasureDownBeat);
using HostCallback_GetTransportState = OSStatus (*)(void* inHostUserData, Boolean* outIsPlaying,
                                                    Boolean* outTransportStateChanged,
                                                    Float64* outCurrentSampleInTimeLine,
                                                    Boolean* outIsCycling, Float64* outCycleStartBeat,
                                                    Float64* outCycleEndBeat);
using HostCallback_GetTransportState2 = OSStatus (*)(void* inHostUserData, Boolean* outIsPlaying,
                                                     Boolean* outIsRecording,
                                                     Boolean* outTransportStateChanged,
                                                     Float64* outCurrentSampleInTimeLine,
                                                     Boolean* outIsCycling, Float64* outCycleStartBeat,
                                                     Float64* outCycleEndBeat);
struct HostCallbackInfo {
  // Passed as the first argument to each of the procs below. A unit tests a proc for NULL before
  // calling it.
  void* hostUserData;
  HostCallback_GetBeatAndTempo beatAndTempoProc;
  HostCallback_GetMusicalTimeLocation musicalTimeLocationProc;
  HostCallback_GetTransportState transportStateProc;
  // Takes outIsRecording as an extra argument in the middle, so it cannot be swapped with
  // transportStateProc. As the last member it leaves the others in place for a record that ends
  // before it: with 8-byte pointers, 32 of 40 bytes.
  HostCallback_GetTransportState2 transportStateProc2;
};

// The keys of the class-info dictionary. Macros, as in Apple's header, so that CFSTR takes them.
#define kAUPresetVersionKey "version"
// Type, subtype and manufacturer hold the component's codes as numbers, which lets a unit
// recognize state saved by a different one.
#define kAUPresetTypeKey "type"
#define kAUPresetSubtypeKey "subtype"
#define kAUPresetManufacturerKey "manufacturer"
#define kAUPresetDataKey "data"
#define kAUPresetNameKey "name"
#define kAUPresetRenderQualityKey "render-quality"
#define kAUPresetElementNameKey "element-name"
#define kAUPresetPartKey "part"
