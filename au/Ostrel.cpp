#include "au/Ostrel.h"

#include <AudioUnitSDK/AUPlugInDispatch.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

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

// How long the stages ring on after the input stops, at the current settings and rate. The
// base keeps the output from counting as silent for that long once the input falls silent, so
// a host that trusts the tail or the silence flag keeps the whole decay.
Float64 Ostrel::GetTailTime() AUSDK_RTSAFE {
  return tail.seconds(parameterValues(*this), GetSampleRate());
}

// Latency is (1 / rate) × 0 and the silence timeout is rate × (latency + tail): a rate that is
// zero, negative, infinite or NaN would make them NaN or meaningless, and so would one so small
// that 1 / rate overflows (a subnormal). A rate below 1 Hz is none a host can mean, so it is
// refused.
bool Ostrel::ValidFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                         const AudioStreamBasicDescription& inNewFormat) {
  return std::isfinite(inNewFormat.mSampleRate) && inNewFormat.mSampleRate >= kLowestSampleRate &&
         AUEffectBase::ValidFormat(inScope, inElement, inNewFormat);
}

std::unique_ptr<ausdk::AUKernelBase> Ostrel::NewKernel() {
  return std::make_unique<OstrelKernel>(*this);
}

namespace {

// Whether a buffer list holds `frames` frames of `format`: one buffer per channel stream, each
// of the format's channels, with a place and at least that many bytes. The SDK checks a host's
// output list so, but takes the list a host's input callback or an upstream unit hands back as
// it comes.
bool holdsFrames(const AudioBufferList& list, const AudioStreamBasicDescription& format,
                 UInt32 frames) AUSDK_RTSAFE {
  if (list.mNumberBuffers != ausdk::ASBD::NumberChannelStreams(format)) return false;
  const std::uint64_t bytes = std::uint64_t{frames} * format.mBytesPerFrame;
  for (UInt32 i = 0; i < list.mNumberBuffers; ++i) {
    const AudioBuffer& buffer = list.mBuffers[i];
    if (buffer.mNumberChannels != ausdk::ASBD::NumberInterleavedChannels(format) ||
        buffer.mData == nullptr || buffer.mDataByteSize < bytes)
      return false;
  }
  return true;
}

}  // namespace

bool Ostrel::buffersHoldFrames(const AudioBufferList& input, const AudioBufferList& output,
                               UInt32 frames) AUSDK_RTSAFE {
  return holdsFrames(input, Input(0).GetStreamFormat(), frames) &&
         holdsFrames(output, Output(0).GetStreamFormat(), frames);
}

// Every buffer is checked against the frames before any kernel reads or writes one; a host
// that hands over less than it asks for gets an error, and nothing is written. Render has
// checked its lists already; AudioUnitProcess comes here straight. Then the SDK's own loop,
// but with channels 0 and 1 (2 and 3, and so on) in one pass of their two kernels, and a
// channel left over, or a pair that cannot share a pass, kernel by kernel. The kernels leave
// the silence flag as it came, as each does alone.
OSStatus Ostrel::ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags,
                                    const AudioBufferList& inBuffer, AudioBufferList& outBuffer,
                                    UInt32 inFramesToProcess) AUSDK_RTSAFE {
  if (!buffersHoldFrames(inBuffer, outBuffer, inFramesToProcess)) return kAudio_ParamError;
  if (ShouldBypassEffect()) return noErr;

  const bool silentInput = IsInputSilent(ioActionFlags, inFramesToProcess);
  ioActionFlags |= kAudioUnitRenderAction_OutputIsSilence;
  const auto source = [&](UInt32 channel) {
    return static_cast<const Float32*>(inBuffer.mBuffers[channel].mData);  // NOLINT subscript
  };
  const auto destination = [&](UInt32 channel) {
    return static_cast<Float32*>(outBuffer.mBuffers[channel].mData);  // NOLINT subscript
  };
  const KernelList& kernels = GetKernelList();
  const auto count = static_cast<UInt32>(kernels.size());
  for (UInt32 channel = 0; channel < count;) {
    // Every kernel is one NewKernel made.
    auto* const kernel = static_cast<OstrelKernel*>(kernels[channel].get());
    auto* const next =
        channel + 1 < count ? static_cast<OstrelKernel*>(kernels[channel + 1].get()) : nullptr;
    if (kernel != nullptr && next != nullptr &&
        kernel->ProcessPair(*next, source(channel), source(channel + 1), destination(channel),
                            destination(channel + 1), inFramesToProcess)) {
      if (!silentInput) ioActionFlags &= ~kAudioUnitRenderAction_OutputIsSilence;
      channel += 2;
      continue;
    }
    if (kernel != nullptr) {
      bool ioSilence = silentInput;
      kernel->Process(source(channel), destination(channel), inFramesToProcess, ioSilence);
      if (!ioSilence) ioActionFlags &= ~kAudioUnitRenderAction_OutputIsSilence;
    }
    ++channel;
  }
  return noErr;
}

// The SDK's effect render, with the input checked as soon as it is pulled: the SDK takes the
// list a host's input callback or an upstream unit hands back as it comes, so a buffer shorter
// than the frames would be read and, in place, written past its end. A longer one is taken as
// holding the frames, as the SDK takes a host's output buffers, so that no copy runs past them.
// Bypassed and processing in place, the SDK would write nothing, taking the output for the
// input's own buffers; an output that allocates no buffer of its own renders into the host's,
// which may lie apart from the input, so the input is copied there.
OSStatus Ostrel::Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                        UInt32 nFrames) AUSDK_RTSAFE {
  ausdk::AUInputElement& input = Input(0);
  ausdk::AUOutputElement& output = Output(0);
  AUSDK_Require(input.IsActive(), kAudioUnitErr_NoConnection);
  AUSDK_Require_noerr(input.PullInput(ioActionFlags, inTimeStamp, 0, nFrames));
  AudioBufferList& inputList = AUSDK_UnwrapOrReturnError(input.GetBufferListOrError());
  if (!holdsFrames(inputList, input.GetStreamFormat(), nFrames)) return kAudio_ParamError;
  AudioBufferList& outputList = AUSDK_UnwrapOrReturnError(output.GetBufferListOrError());
  const UInt32 inputBytes = nFrames * input.GetStreamFormat().mBytesPerFrame;
  for (UInt32 i = 0; i < inputList.mNumberBuffers; ++i)
    inputList.mBuffers[i].mDataByteSize = inputBytes;

  if (ProcessesInPlace() && output.WillAllocateBuffer()) {
    const auto set = output.SetBufferListOrError(inputList);
    if (!set) return set.error();
  }

  OSStatus result = noErr;
  if (ShouldBypassEffect()) {
    const bool apart = !ProcessesInPlace() ||
                       (!output.WillAllocateBuffer() && outputList.mBuffers[0].mData != nullptr);
    if (apart) {
      const auto copied = input.CopyBufferContentsToOrError(outputList);
      if (!copied) result = copied.error();
    }
  } else if (GetParamEventList().empty()) {
    result = ProcessBufferLists(ioActionFlags, inputList, outputList, nFrames);
  } else {
    // Rendered in slices cut at the scheduled changes, each buffer advanced and sized to its
    // slice; set back whole afterwards.
    ScheduledProcessParams lists{&ioActionFlags, &inputList, &outputList};
    result = ProcessForScheduledParams(GetParamEventList(), nFrames, &lists);
    const UInt32 outputBytes = nFrames * output.GetStreamFormat().mBytesPerFrame;
    for (UInt32 i = 0; i < inputList.mNumberBuffers; ++i) {
      AudioBuffer& buffer = inputList.mBuffers[i];
      buffer.mData = static_cast<std::byte*>(buffer.mData) - inputBytes;
      buffer.mDataByteSize = inputBytes;
    }
    for (UInt32 i = 0; i < outputList.mNumberBuffers; ++i) {
      AudioBuffer& buffer = outputList.mBuffers[i];
      buffer.mData = static_cast<std::byte*>(buffer.mData) - outputBytes;
      buffer.mDataByteSize = outputBytes;
    }
  }

  if ((ioActionFlags & kAudioUnitRenderAction_OutputIsSilence) != 0 && !ProcessesInPlace())
    ausdk::AUBufferList::ZeroBuffer(outputList);
  return result;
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
