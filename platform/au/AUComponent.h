#pragma once
// The component call of the Component Manager and the Audio Unit API: instance handles, the
// call record, selectors, scopes, error codes and render flags. Values are Apple's; the call
// record's layout is this layer's own (see ComponentParameters).

#include <cstdint>

#include "CoreAudioTypes.h"

// Apple's three identifying codes of a component, plus flags nobody here uses.
struct AudioComponentDescription {
  UInt32 componentType;
  UInt32 componentSubType;
  UInt32 componentManufacturer;
  UInt32 componentFlags;
  UInt32 componentFlagsMask;
};

// What the Component Manager keeps for one open instance: the description it was opened
// from and the storage the component registered on open. A host allocates one per instance
// and passes its address as the open call's argument.
struct ComponentInstanceRecord {
  AudioComponentDescription description;
  void* storage;
};
using ComponentInstance = ComponentInstanceRecord*;
using AudioComponentInstance = ComponentInstance;
using AudioUnit = AudioComponentInstance;
using Handle = char**;

// Registers the object that every later call on the instance passes back to the component.
inline void SetComponentInstanceStorage(ComponentInstance instance, Handle storage) {
  if (instance != nullptr) instance->storage = static_cast<void*>(storage);
}

// The call record handed to a component's entry function. The arguments are in call order,
// one pointer-sized word each: integers by value, pointers as addresses, a Float32 by its
// bit pattern in the low 32 bits. paramSize is the byte count of the words the caller filled;
// a call whose record holds fewer words than its selector takes is refused with paramErr.
inline constexpr std::size_t kMaxComponentArguments = 8;
struct ComponentParameters {
  UInt8 flags;
  UInt8 paramSize;
  SInt16 what;
  std::uintptr_t params[kMaxComponentArguments];
};

// The entry function of a component: the call record and the instance's registered storage.
using ComponentRoutine = OSStatus (*)(ComponentParameters* params, void* storage);

inline constexpr OSStatus paramErr = -50;
inline constexpr OSStatus badComponentSelector = static_cast<OSStatus>(0x80008002u);
inline constexpr OSStatus badComponentInstance = static_cast<OSStatus>(0x80008001u);

// Component Manager selectors.
inline constexpr SInt16 kComponentOpenSelect = -1;     // (ComponentInstance)
inline constexpr SInt16 kComponentCloseSelect = -2;    // (ComponentInstance)
inline constexpr SInt16 kComponentCanDoSelect = -3;    // (SInt16 selector): 1 if served
inline constexpr SInt16 kComponentVersionSelect = -4;  // (): the version as the result

// Audio Unit selectors, with their arguments in call order.
inline constexpr SInt16 kAudioUnitInitializeSelect = 1;    // ()
inline constexpr SInt16 kAudioUnitUninitializeSelect = 2;  // ()
// (id, scope, element, UInt32* outDataSize or null, Boolean* outWritable or null)
inline constexpr SInt16 kAudioUnitGetPropertyInfoSelect = 3;
// (id, scope, element, void* outData, UInt32* ioDataSize): outData null asks for the size;
// otherwise *ioDataSize is the room at outData and comes back as the bytes written.
inline constexpr SInt16 kAudioUnitGetPropertySelect = 4;
inline constexpr SInt16 kAudioUnitSetPropertySelect = 5;   // (id, scope, element, const void*, UInt32 size)
inline constexpr SInt16 kAudioUnitGetParameterSelect = 6;  // (id, scope, element, Float32* out)
inline constexpr SInt16 kAudioUnitSetParameterSelect = 7;  // (id, scope, element, Float32 value, UInt32 offset)
inline constexpr SInt16 kAudioUnitResetSelect = 9;         // (scope, element)
inline constexpr SInt16 kAudioUnitAddPropertyListenerSelect = 10;
inline constexpr SInt16 kAudioUnitRemovePropertyListenerSelect = 11;
// (AudioUnitRenderActionFlags* ioFlags, const AudioTimeStamp*, UInt32 bus, UInt32 frames,
//  AudioBufferList* ioData)
inline constexpr SInt16 kAudioUnitRenderSelect = 14;
inline constexpr SInt16 kAudioUnitAddRenderNotifySelect = 15;
inline constexpr SInt16 kAudioUnitRemoveRenderNotifySelect = 16;
inline constexpr SInt16 kAudioUnitScheduleParametersSelect = 17;

using AudioUnitPropertyID = UInt32;
using AudioUnitScope = UInt32;
using AudioUnitElement = UInt32;
using AudioUnitParameterID = UInt32;
using AudioUnitParameterValue = Float32;
using AudioUnitParameterUnit = UInt32;
using AudioUnitParameterOptions = UInt32;
using AudioUnitRenderActionFlags = UInt32;

inline constexpr AudioUnitScope kAudioUnitScope_Global = 0;
inline constexpr AudioUnitScope kAudioUnitScope_Input = 1;
inline constexpr AudioUnitScope kAudioUnitScope_Output = 2;

inline constexpr OSStatus kAudioUnitErr_InvalidProperty = -10879;
inline constexpr OSStatus kAudioUnitErr_InvalidParameter = -10878;
inline constexpr OSStatus kAudioUnitErr_InvalidElement = -10877;
inline constexpr OSStatus kAudioUnitErr_NoConnection = -10876;
inline constexpr OSStatus kAudioUnitErr_FailedInitialization = -10875;
inline constexpr OSStatus kAudioUnitErr_TooManyFramesToProcess = -10874;
inline constexpr OSStatus kAudioUnitErr_FormatNotSupported = -10868;
inline constexpr OSStatus kAudioUnitErr_Uninitialized = -10867;
inline constexpr OSStatus kAudioUnitErr_InvalidScope = -10866;
inline constexpr OSStatus kAudioUnitErr_PropertyNotWritable = -10865;
inline constexpr OSStatus kAudioUnitErr_CannotDoInCurrentContext = -10863;
inline constexpr OSStatus kAudioUnitErr_InvalidPropertyValue = -10851;
inline constexpr OSStatus kAudioUnitErr_Initialized = -10849;

inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_PreRender = 1u << 2;
inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_PostRender = 1u << 3;
inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_OutputIsSilence = 1u << 4;

// The host's input source: fills ioData with inNumberFrames frames of the unit's input
// format, either into the buffers it is given or by pointing mData at buffers of its own.
// Setting OutputIsSilence in *ioActionFlags marks the input silent.
using AURenderCallback = OSStatus (*)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                      const AudioTimeStamp* inTimeStamp, UInt32 inBusNumber,
                                      UInt32 inNumberFrames, AudioBufferList* ioData);
