/*
 * Runs an effect with one kernel per channel between a single input and a single output element.
 * Initialisation checks the channel counts and layout, then builds the kernel list; cleanup
 * empties it. Each render pulls the host's input, then either copies it through when bypassed or
 * hands each kernel its own channel. A running count of frames, refilled by non-silent input,
 * keeps the effect's tail sounding after the input falls silent. Bypass and in-place processing
 * are served here as global properties, and other properties go to the base class.
 */
#include "AUEffectBase.h"

#include <cstring>

namespace {

bool isInterleaved(const AudioStreamBasicDescription& f) {
  return (f.mFormatFlags & kAudioFormatFlagIsNonInterleaved) == 0;
}

}  // namespace

// Asks the unit on each call instead of caching, so a kernel sees a changed output format without
// being told.
Float64 AUKernelBase::GetSampleRate() { return mAudioUnit->GetSampleRate(); }

AudioUnitParameterValue AUKernelBase::GetParameter(AudioUnitParameterID paramID) {
  return mAudioUnit->GetParameter(paramID);
}

AUEffectBase::AUEffectBase(AudioComponentInstance audioUnit, bool inProcessesInPlace)
    : AUBase(audioUnit, 1, 1), mProcessesInPlace(inProcessesInPlace) {}

AUEffectBase::~AUEffectBase() = default;

Float64 AUEffectBase::GetSampleRate() {
  return GetStreamFormat(kAudioUnitScope_Output, 0).mSampleRate;
}

UInt32 AUEffectBase::GetNumberOfChannels() {
  return GetStreamFormat(kAudioUnitScope_Output, 0).mChannelsPerFrame;
}

OSStatus AUEffectBase::Initialize() {
  const AudioStreamBasicDescription& in = GetStreamFormat(kAudioUnitScope_Input, 0);
  const AudioStreamBasicDescription& out = GetStreamFormat(kAudioUnitScope_Output, 0);
  const AUChannelInfo* table = nullptr;
  const UInt32 entries = SupportedNumChannels(&table);
  // A listed pair is necessary but not sufficient: a table entry of 1 in and 2 out passes here and
  // is still refused by the layout check below.
  if (entries > 0 && table != nullptr) {
    bool listed = false;
    for (UInt32 i = 0; i < entries && !listed; ++i)
      listed = table[i].inChannels == SInt32(in.mChannelsPerFrame) &&
               table[i].outChannels == SInt32(out.mChannelsPerFrame);
    if (!listed) return kAudioUnitErr_FormatNotSupported;
  } else if (in.mChannelsPerFrame != out.mChannelsPerFrame || out.mChannelsPerFrame == 0) {
    return kAudioUnitErr_FormatNotSupported;
  }
  // Each kernel reads and writes one channel with one stride, so both sides share a layout.
  if (isInterleaved(in) != isInterleaved(out) || in.mChannelsPerFrame != out.mChannelsPerFrame)
    return kAudioUnitErr_FormatNotSupported;
  // Runs only after every check has passed, so a refused format leaves the kernel list as it was.
  MaintainKernels();
  mSilentFramesLeft = 0;
  return noErr;
}

void AUEffectBase::MaintainKernels() {
  const UInt32 channels = GetNumberOfChannels();
  // With the room reserved up front, emplace_back cannot reallocate, and so cannot fail, between
  // NewKernel returning and the list taking ownership.
  mKernelList.reserve(channels);
  while (mKernelList.size() < channels) mKernelList.emplace_back(NewKernel());
  // Drops surplus kernels when the channel count has shrunk; those kept retain their state.
  mKernelList.resize(channels);
  for (UInt32 i = 0; i < channels; ++i)
    if (mKernelList[i]) mKernelList[i]->SetChannelNum(i);
}

void AUEffectBase::Cleanup() { mKernelList.clear(); }

// Resets every kernel whatever scope and element are passed; these matter only to the base class.
OSStatus AUEffectBase::Reset(AudioUnitScope inScope, AudioUnitElement inElement) {
  for (auto& kernel : mKernelList)
    if (kernel) kernel->Reset();
  mSilentFramesLeft = 0;
  return AUBase::Reset(inScope, inElement);
}

OSStatus AUEffectBase::GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                       AudioUnitElement inElement, UInt32& outDataSize,
                                       Boolean& outWritable) {
  if (inScope == kAudioUnitScope_Global &&
      (inID == kAudioUnitProperty_BypassEffect || inID == kAudioUnitProperty_InPlaceProcessing)) {
    outDataSize = sizeof(UInt32);
    outWritable = true;
    return noErr;
  }
  return AUBase::GetPropertyInfo(inID, inScope, inElement, outDataSize, outWritable);
}

OSStatus AUEffectBase::GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                   AudioUnitElement inElement, void* outData) {
  if (inScope == kAudioUnitScope_Global &&
      (inID == kAudioUnitProperty_BypassEffect || inID == kAudioUnitProperty_InPlaceProcessing)) {
    const UInt32 value = inID == kAudioUnitProperty_BypassEffect ? IsBypassEffect()
                                                                 : ProcessesInPlace();
    std::memcpy(outData, &value, sizeof value);
    return noErr;
  }
  return AUBase::GetProperty(inID, inScope, inElement, outData);
}

OSStatus AUEffectBase::SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                   AudioUnitElement inElement, const void* inData,
                                   UInt32 inDataSize) {
  if (inScope == kAudioUnitScope_Global &&
      (inID == kAudioUnitProperty_BypassEffect || inID == kAudioUnitProperty_InPlaceProcessing)) {
    // A larger size is accepted, but only the first four bytes are read.
    if (inDataSize < sizeof(UInt32)) return kAudioUnitErr_InvalidPropertyValue;
    UInt32 value = 0;
    std::memcpy(&value, inData, sizeof value);
    if (inID == kAudioUnitProperty_InPlaceProcessing) {
      SetProcessesInPlace(value != 0);
      return noErr;
    }
    const bool bypass = value != 0;
    // Setting the value already in force does nothing, so a repeated "off" does not wipe the
    // kernels' history mid-stream.
    if (bypass != IsBypassEffect()) {
      // Coming back from bypass, the kernels start from a clean state, not from stale history.
      if (!bypass && IsInitialized()) Reset(kAudioUnitScope_Global, 0);
      SetBypassEffect(bypass);
    }
    return noErr;
  }
  return AUBase::SetProperty(inID, inScope, inElement, inData, inDataSize);
}

// Changes the count as it answers, so it must be called once per rendered block.
bool AUEffectBase::IsInputSilent(AudioUnitRenderActionFlags inActionFlags,
                                 UInt32 inFramesToProcess) {
  const bool inputSilent = (inActionFlags & kAudioUnitRenderAction_OutputIsSilence) != 0;
  if (!inputSilent) {
    // At 44100 Hz with 0.5 s of latency plus tail this gives 22050 frames. In silent blocks of
    // 512, 43 still count as sounding and leave 34; the 44th reports silence. Huge or infinite
    // products are capped, since converting them to UInt32 would be undefined; negative ones and
    // NaN give 0.
    const Float64 frames = GetSampleRate() * (GetLatency() + GetTailTime());
    mSilentFramesLeft = frames > 0.0 && frames < 4294967295.0 ? UInt32(frames)
                        : frames > 0.0                        ? 0xFFFFFFFFu
                                                              : 0;
    return false;
  }
  if (mSilentFramesLeft > inFramesToProcess) {
    mSilentFramesLeft -= inFramesToProcess;
    return false;
  }
  mSilentFramesLeft = 0;
  return true;
}

OSStatus AUEffectBase::Render(AudioUnitRenderActionFlags& ioActionFlags,
                              const AudioTimeStamp& inTimeStamp, UInt32 inFramesToProcess) {
  AudioBufferList* input = nullptr;
  const OSStatus status =
      PullInput(ioActionFlags, inTimeStamp, inFramesToProcess, ProcessesInPlace(), input);
  if (status != noErr) return status;
  AudioBufferList& output = GetOutputBufferList();
  if (!ShouldBypassEffect())
    return ProcessBufferLists(ioActionFlags, *input, output, inFramesToProcess);
  // Bypassed: the input passes unchanged; when it already sits in the output, nothing to do.
  for (UInt32 i = 0; i < output.mNumberBuffers; ++i) {
    const AudioBuffer& from = input->mBuffers[i];
    AudioBuffer& to = output.mBuffers[i];
    // Addresses are compared per buffer because the host's callback may point mData at memory of
    // its own. Two interleaved channels of 512 frames copy 512 * 2 * 4 = 4096 bytes.
    if (inFramesToProcess > 0 && from.mData != to.mData)
      std::memmove(to.mData, from.mData,
                   std::size_t{inFramesToProcess} * to.mNumberChannels * sizeof(Float32));
  }
  return noErr;
}

OSStatus AUEffectBase::ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags,
                                          const AudioBufferList& inBuffer,
                                          AudioBufferList& outBuffer, UInt32 inFramesToProcess) {
  // Must come before the next line, which overwrites the input's silence flag with the output's.
  const bool silentInput = IsInputSilent(ioActionFlags, inFramesToProcess);
  // Assumes silence until a kernel clears ioSilence; a single sounding channel is enough to remove
  // the flag.
  ioActionFlags |= kAudioUnitRenderAction_OutputIsSilence;
  const bool interleaved = isInterleaved(GetStreamFormat(kAudioUnitScope_Output, 0));
  for (UInt32 channel = 0; channel < mKernelList.size(); ++channel) {
    AUKernelBase* kernel = mKernelList[channel].get();
    if (kernel == nullptr) continue;
    // A fresh copy per kernel, so one channel's answer does not reach the next.
    bool ioSilence = silentInput;
    if (interleaved) {
      const AudioBuffer& in = inBuffer.mBuffers[0];
      const AudioBuffer& out = outBuffer.mBuffers[0];
      // Starts at the channel's first sample and steps by the channel count: in stereo, channel 1
      // touches samples 1, 3, 5. The input's stride serves the output too, which relies on the
      // equal layouts Initialize demands.
      kernel->Process(static_cast<const Float32*>(in.mData) + channel,
                      static_cast<Float32*>(out.mData) + channel, inFramesToProcess,
                      in.mNumberChannels, ioSilence);
    } else {
      kernel->Process(static_cast<const Float32*>(inBuffer.mBuffers[channel].mData),
                      static_cast<Float32*>(outBuffer.mBuffers[channel].mData), inFramesToProcess,
                      1, ioSilence);
    }
    if (!ioSilence) ioActionFlags &= ~kAudioUnitRenderAction_OutputIsSilence;
  }
  return noErr;
}
