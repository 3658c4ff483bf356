#include "au/Ostrel.h"

#include <AudioUnitSDK/AUPlugInDispatch.h>

#include <array>
#include <cmath>

#include "au/SavedStateCheck.h"

Ostrel::Ostrel(AudioComponentInstance component) : AUEffectBase(component, true) {
  CreateElements();
  Globals()->UseIndexedParameters(ostrel::kNumParameters);
  // The input and output scopes hold no parameters. Without this the SDK would make one for
  // any id a host writes there, list it and save it with the state.
  Input(0).UseIndexedParameters(0);
  Output(0).UseIndexedParameters(0);
  for (const ostrel::ParameterSpec& p : ostrel::kParameters)
    SetParameter(static_cast<AudioUnitParameterID>(p.index), p.defaultValue());
}

// Every kernel the base has just made is reset, and so seeded, before the first render.
OSStatus Ostrel::Initialize() {
  const OSStatus result = AUEffectBase::Initialize();
  if (result == noErr) Reset(kAudioUnitScope_Global, 0);
  return result;
}

OSStatus Ostrel::GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                 AudioUnitElement inElement, UInt32& outDataSize,
                                 bool& outWritable) {
  return AUEffectBase::GetPropertyInfo(inID, inScope, inElement, outDataSize, outWritable);
}

OSStatus Ostrel::GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                             AudioUnitElement inElement, void* outData) {
  return AUEffectBase::GetProperty(inID, inScope, inElement, outData);
}

// The flags are set before any test, so a refused question still reads readable and writable.
OSStatus Ostrel::GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                  AudioUnitParameterInfo& outParameterInfo) {
  outParameterInfo.flags = kAudioUnitParameterFlag_IsWritable | kAudioUnitParameterFlag_IsReadable;
  if (inScope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidParameter;
  if (inParameterID >= UInt32(ostrel::kNumParameters)) return kAudioUnitErr_InvalidParameter;

  const std::array<CFStringRef, ostrel::kNumParameters> names{kParameterAName, kParameterBName,
                                                              kParameterCName, kParameterDName};
  const CFStringRef name = names[inParameterID];
  outParameterInfo.cfNameString = name;
  outParameterInfo.flags |= kAudioUnitParameterFlag_HasCFNameString;
  CFStringGetCString(name, outParameterInfo.name, sizeof outParameterInfo.name,
                     kCFStringEncodingUTF8);
  outParameterInfo.unit = kAudioUnitParameterUnit_Generic;
  outParameterInfo.minValue = 0.0f;
  outParameterInfo.maxValue = 1.0f;
  outParameterInfo.defaultValue = ostrel::kParameters[inParameterID].defaultValue();
  return noErr;
}

// The SDK reads a state without checking its bounds or its type; only a state that is whole
// and ours reaches it, and anything else changes nothing.
OSStatus Ostrel::RestoreState(CFPropertyListRef plist) {
  if (!isOwnClassInfo(plist, GetComponentDescription())) return kAudioUnitErr_InvalidPropertyValue;
  return AUEffectBase::RestoreState(plist);
}

// No parameter has named values.
OSStatus Ostrel::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*) {
  return kAudioUnitErr_InvalidProperty;
}

Float64 Ostrel::GetLatency() AUSDK_RTSAFE { return (1.0 / GetSampleRate()) * 0.0; }

Float64 Ostrel::GetTailTime() AUSDK_RTSAFE { return (1.0 / GetSampleRate()) * 0.0; }

// Latency and tail are (1 / rate) × 0 and the silence timeout is rate × (latency + tail): a
// rate that is zero, negative, infinite or NaN would make them NaN or meaningless.
bool Ostrel::ValidFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                         const AudioStreamBasicDescription& inNewFormat) {
  return std::isfinite(inNewFormat.mSampleRate) && inNewFormat.mSampleRate > 0.0 &&
         AUEffectBase::ValidFormat(inScope, inElement, inNewFormat);
}

std::unique_ptr<ausdk::AUKernelBase> Ostrel::NewKernel() {
  return std::make_unique<OstrelKernel>(*this);
}

// Bypassed and processing in place, the SDK writes nothing, taking the output for the input's
// own buffers. An output that allocates no buffer of its own renders into the host's, which
// may lie apart from the input: the input is copied there, as the bypassed output.
OSStatus Ostrel::Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                        UInt32 nFrames) AUSDK_RTSAFE {
  const OSStatus result = AUEffectBase::Render(ioActionFlags, inTimeStamp, nFrames);
  if (result != noErr || !ShouldBypassEffect() || !ProcessesInPlace() ||
      Output(0).WillAllocateBuffer())
    return result;
  AudioBufferList& output = AUSDK_UnwrapOrReturnError(Output(0).GetBufferListOrError());
  if (output.mNumberBuffers == 0 || output.mBuffers[0].mData == nullptr) return result;
  const auto copied = Input(0).CopyBufferContentsToOrError(output);
  return copied ? noErr : copied.error();
}

// The SDK renders into the host's buffers as given and checks only the first for a missing
// pointer; a list with another one missing is refused before any kernel would write through it.
OSStatus Ostrel::ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags,
                                    const AudioBufferList& inBuffer, AudioBufferList& outBuffer,
                                    UInt32 inFramesToProcess) AUSDK_RTSAFE {
  for (const AudioBufferList* list : {&inBuffer, static_cast<const AudioBufferList*>(&outBuffer)})
    for (UInt32 i = 0; i < list->mNumberBuffers; ++i)
      if (list->mBuffers[i].mData == nullptr) return kAudio_ParamError;
  return AUEffectBase::ProcessBufferLists(ioActionFlags, inBuffer, outBuffer, inFramesToProcess);
}

namespace {

using GetPropertyMethod = OSStatus (*)(void* self, AudioUnitPropertyID, AudioUnitScope,
                                       AudioUnitElement, void* outData, UInt32* ioDataSize);

// The input, output and group scopes hold no parameters. The SDK answers their parameter list
// by copying an empty list from a null pointer, which is undefined; the list is answered here
// as the SDK would answer it: no error, no bytes. Every other question goes to the SDK.
OSStatus getProperty(void* self, AudioUnitPropertyID inID, AudioUnitScope inScope,
                     AudioUnitElement inElement, void* outData, UInt32* ioDataSize) {
  const bool emptyParameterList =
      inID == kAudioUnitProperty_ParameterList &&
      (inScope == kAudioUnitScope_Input || inScope == kAudioUnitScope_Output ||
       inScope == kAudioUnitScope_Group) &&
      outData != nullptr && ioDataSize != nullptr && *ioDataSize != 0;
  if (emptyParameterList) {
    *ioDataSize = 0;
    return noErr;
  }
  static const auto sdkGetProperty = reinterpret_cast<GetPropertyMethod>(
      ausdk::AUBaseLookup::Lookup(kAudioUnitGetPropertySelect));
  return sdkGetProperty(self, inID, inScope, inElement, outData, ioDataSize);
}

// The SDK's methods for an effect, with the property getter above in front of the SDK's.
struct OstrelLookup {
  static AudioComponentMethod Lookup(SInt16 selector) {
    if (selector == kAudioUnitGetPropertySelect)
      return reinterpret_cast<AudioComponentMethod>(getProperty);
    return ausdk::AUBaseLookup::Lookup(selector);
  }
};

}  // namespace

extern "C" void* OstrelEntry(const AudioComponentDescription* inDesc) {
  return ausdk::APFactory<OstrelLookup, Ostrel>::Factory(inDesc);
}
