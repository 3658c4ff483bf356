/*
 * Gives a host and a unit one set of numbers and function shapes to agree on. A host's call takes
 * the unit and the arguments of one selector; the selector picks the unit's function, which
 * receives those arguments in the same order. A declaration, its selector and the unit's own
 * signature therefore have to change together. Status comes back as the return value, while data
 * and render flags travel through pointers the caller supplies.
 */
#pragma once
// The Audio Unit API: units, scopes, render flags, callbacks, status codes, selectors and the
// calls a host makes on a unit, each reaching the unit's function for that selector.

#include <AudioToolbox/AudioComponent.h>
#include <CoreAudioTypes/CoreAudioTypes.h>

using AudioUnit = AudioComponentInstance;

using AudioUnitPropertyID = UInt32;
using AudioUnitScope = UInt32;
using AudioUnitElement = UInt32;
using AudioUnitParameterID = UInt32;
using AudioUnitParameterValue = Float32;

// A scope and an element number together address one place in a unit, for example input scope,
// element 0 for the first input bus.
inline constexpr AudioUnitScope kAudioUnitScope_Global = 0;
inline constexpr AudioUnitScope kAudioUnitScope_Input = 1;
inline constexpr AudioUnitScope kAudioUnitScope_Output = 2;
inline constexpr AudioUnitScope kAudioUnitScope_Group = 3;
inline constexpr AudioUnitScope kAudioUnitScope_Part = 4;

using AudioUnitRenderActionFlags = UInt32;
// Each flag is one bit of a shared word, so it is set with |= and cleared with &= ~ to leave the
// others alone: PreRender with OutputIsSilence is 4 + 16 = 20.
inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_PreRender = 1u << 2;
inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_PostRender = 1u << 3;
// Describes the buffers being handed over at that moment: an input callback sets it for silent
// input and has to clear it for any other, or sound could be taken for silence.
inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_OutputIsSilence = 1u << 4;
inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_PostRenderError = 1u << 8;
inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_DoNotCheckRenderArgs = 1u << 9;

inline constexpr OSStatus kAudioUnitErr_InvalidProperty = -10879;
inline constexpr OSStatus kAudioUnitErr_InvalidParameter = -10878;
inline constexpr OSStatus kAudioUnitErr_InvalidElement = -10877;
inline constexpr OSStatus kAudioUnitErr_NoConnection = -10876;
// Also what AudioComponentInstanceNew returns when the factory yields no interface, or one without
// Open.
inline constexpr OSStatus kAudioUnitErr_FailedInitialization = -10875;
// For a render that asks for more frames than the unit's maximum frames per slice.
inline constexpr OSStatus kAudioUnitErr_TooManyFramesToProcess = -10874;
inline constexpr OSStatus kAudioUnitErr_FormatNotSupported = -10868;
inline constexpr OSStatus kAudioUnitErr_Uninitialized = -10867;
inline constexpr OSStatus kAudioUnitErr_InvalidScope = -10866;
inline constexpr OSStatus kAudioUnitErr_PropertyNotWritable = -10865;
inline constexpr OSStatus kAudioUnitErr_InvalidPropertyValue = -10851;
inline constexpr OSStatus kAudioUnitErr_PropertyNotInUse = -10850;
// The counterpart of kAudioUnitErr_Uninitialized: this one refuses a change that has to be made
// before initialising, the other a call that needs an initialised unit.
inline constexpr OSStatus kAudioUnitErr_Initialized = -10849;
inline constexpr OSStatus kAudioUnitErr_InvalidParameterValue = -66743;

// The host's input source: fills ioData with inNumberFrames frames of the unit's input
// format, either into the buffers it is given or by pointing mData at buffers of its own.
using AURenderCallback = OSStatus (*)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                      const AudioTimeStamp* inTimeStamp, UInt32 inBusNumber,
                                      UInt32 inNumberFrames, AudioBufferList* ioData);

using AudioUnitPropertyListenerProc = void (*)(void* inRefCon, AudioUnit inUnit,
                                               AudioUnitPropertyID inID, AudioUnitScope inScope,
                                               AudioUnitElement inElement);

using AUParameterEventType = UInt32;
inline constexpr AUParameterEventType kParameterEvent_Immediate = 1;
inline constexpr AUParameterEventType kParameterEvent_Ramped = 2;

// eventType decides which member of eventValues may be read: ramp for kParameterEvent_Ramped,
// immediate for kParameterEvent_Immediate. The two overlap, so the value of an immediate event
// occupies the same bytes as durationInFrames of a ramp.
struct AudioUnitParameterEvent {
  AudioUnitScope scope;
  AudioUnitElement element;
  AudioUnitParameterID parameter;
  AUParameterEventType eventType;
  union {
    struct {
      // Signed, so a ramp begun in an earlier buffer can still be described: a start of -64 with a
      // duration of 256 leaves 192 frames from the start of this buffer.
      SInt32 startBufferOffset;
      UInt32 durationInFrames;
      AudioUnitParameterValue startValue;
      AudioUnitParameterValue endValue;
    } ramp;
    struct {
      UInt32 bufferOffset;
      AudioUnitParameterValue value;
    } immediate;
  } eventValues;
};

// The selectors a unit's Lookup serves.
enum : SInt16 {
  // These values pass between host and unit, so they stay fixed and a new entry needs an unused
  // number. The list is grouped by purpose, not by value: 0x0012 stands between 0x000B and 0x000F.
  kAudioUnitInitializeSelect = 0x0001,
  kAudioUnitUninitializeSelect = 0x0002,
  kAudioUnitGetPropertyInfoSelect = 0x0003,
  kAudioUnitGetPropertySelect = 0x0004,
  kAudioUnitSetPropertySelect = 0x0005,
  kAudioUnitAddPropertyListenerSelect = 0x000A,
  kAudioUnitRemovePropertyListenerSelect = 0x000B,
  kAudioUnitRemovePropertyListenerWithUserDataSelect = 0x0012,
  kAudioUnitAddRenderNotifySelect = 0x000F,
  kAudioUnitRemoveRenderNotifySelect = 0x0010,
  kAudioUnitGetParameterSelect = 0x0006,
  kAudioUnitSetParameterSelect = 0x0007,
  kAudioUnitScheduleParametersSelect = 0x0011,
  kAudioUnitRenderSelect = 0x000E,
  kAudioUnitResetSelect = 0x0009,
  kAudioUnitComplexRenderSelect = 0x0013,
  kAudioUnitProcessSelect = 0x0014,
  kAudioUnitProcessMultipleSelect = 0x0015,
};

// A host's calls on a unit. Each looks up the unit's function for its selector and calls it;
// a unit whose Lookup has no function for it answers kAudio_UnimplementedError.
OSStatus AudioUnitInitialize(AudioUnit inUnit) noexcept;
OSStatus AudioUnitUninitialize(AudioUnit inUnit) noexcept;
// Asked before AudioUnitGetProperty when the size of a property is not known in advance, so that
// the caller can allocate enough room.
OSStatus AudioUnitGetPropertyInfo(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                  AudioUnitElement inElement, UInt32* outDataSize,
                                  Boolean* outWritable) noexcept;
// ioDataSize is overwritten by the call, so a caller that reuses the variable for another read
// sets it to its buffer's size again.
OSStatus AudioUnitGetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, void* outData, UInt32* ioDataSize) noexcept;
OSStatus AudioUnitSetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, const void* inData, UInt32 inDataSize) noexcept;
OSStatus AudioUnitAddPropertyListener(AudioUnit inUnit, AudioUnitPropertyID inID,
                                      AudioUnitPropertyListenerProc inProc, void* inProcUserData) noexcept;
// The proc and its user data together identify a listener, so one proc added with two different
// pointers can be removed for just one of them.
OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit inUnit, AudioUnitPropertyID inID,
                                                     AudioUnitPropertyListenerProc inProc,
                                                     void* inProcUserData) noexcept;
OSStatus AudioUnitAddRenderNotify(AudioUnit inUnit, AURenderCallback inProc, void* inProcUserData) noexcept;
OSStatus AudioUnitRemoveRenderNotify(AudioUnit inUnit, AURenderCallback inProc, void* inProcUserData) noexcept;
OSStatus AudioUnitGetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, AudioUnitParameterValue* outValue) noexcept;
// inBufferOffsetInFrames counts from the start of the next buffer to be rendered; 0 applies the
// value from its first frame.
OSStatus AudioUnitSetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, AudioUnitParameterValue inValue,
                               UInt32 inBufferOffsetInFrames) noexcept;
// inNumParamEvents counts the records in the array at inParameterEvent, not bytes.
OSStatus AudioUnitScheduleParameters(AudioUnit inUnit, const AudioUnitParameterEvent* inParameterEvent,
                                     UInt32 inNumParamEvents) noexcept;
// The unit may call its AURenderCallback during this call, so the host has its input ready
// beforehand.
OSStatus AudioUnitRender(AudioUnit inUnit, AudioUnitRenderActionFlags* ioActionFlags,
                         const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                         UInt32 inNumberFrames, AudioBufferList* ioData) noexcept;
// Clears the unit's processing state, such as delay lines and filter memory; parameter values stay
// as they are.
OSStatus AudioUnitReset(AudioUnit inUnit, AudioUnitScope inScope, AudioUnitElement inElement) noexcept;
