#pragma once
// The host's side of an Audio Unit: everything a host does through a component's entry
// function to open an instance, set its formats and parameters, initialise it, render
// interleaved or non-interleaved buffer lists and close it. Header only, standard library
// only, so any host program (the tests, a command-line renderer) can use it.

#include <bit>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "AUComponent.h"
#include "AudioUnitProperties.h"

namespace au_host {

// 32-bit float linear PCM, packed; one buffer for all channels or one buffer per channel.
inline AudioStreamBasicDescription floatFormat(Float64 sampleRate, UInt32 channels,
                                               bool interleaved) {
  const UInt32 bytesPerFrame = interleaved ? channels * UInt32{sizeof(Float32)} : UInt32{sizeof(Float32)};
  AudioStreamBasicDescription f{};
  f.mSampleRate = sampleRate;
  f.mFormatID = kAudioFormatLinearPCM;
  f.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked |
                   (interleaved ? 0u : kAudioFormatFlagIsNonInterleaved);
  f.mBytesPerPacket = bytesPerFrame;
  f.mFramesPerPacket = 1;
  f.mBytesPerFrame = bytesPerFrame;
  f.mChannelsPerFrame = channels;
  f.mBitsPerChannel = 32;
  return f;
}

// An AudioBufferList record over samples the caller owns (the record has variable length,
// so it lives in storage of its own).
class BufferList {
 public:
  // One buffer holding frames × channels samples, channel-interleaved.
  static BufferList interleaved(Float32* samples, UInt32 channels, UInt32 frames) {
    BufferList b(1);
    b.list().mBuffers[0] = {channels, UInt32(frames * channels * sizeof(Float32)), samples};
    return b;
  }
  // One buffer of frames samples per channel.
  static BufferList nonInterleaved(Float32* const* channelData, UInt32 channels, UInt32 frames) {
    BufferList b(channels);
    for (UInt32 i = 0; i < channels; ++i)
      b.list().mBuffers[i] = {1, UInt32(frames * sizeof(Float32)), channelData[i]};
    return b;
  }

  AudioBufferList& list() { return *std::launder(reinterpret_cast<AudioBufferList*>(storage_.get())); }
  const AudioBufferList& list() const {
    return *std::launder(reinterpret_cast<const AudioBufferList*>(storage_.get()));
  }

 private:
  explicit BufferList(UInt32 buffers)
      : storage_(std::make_unique<std::byte[]>(offsetof(AudioBufferList, mBuffers) +
                                               sizeof(AudioBuffer) * (buffers > 0 ? buffers : 1))) {
    new (storage_.get()) AudioBufferList{buffers, {}};
  }
  std::unique_ptr<std::byte[]> storage_;
};

// One component instance as its host holds it. It does not move while open: the unit's
// render callback points at it.
class HostedUnit {
 public:
  HostedUnit() = default;
  HostedUnit(const HostedUnit&) = delete;
  HostedUnit& operator=(const HostedUnit&) = delete;
  ~HostedUnit() { close(); }

  // Opens an instance and installs the input callback through which render() feeds it.
  OSStatus open(ComponentRoutine entry, const AudioComponentDescription& description) {
    if (isOpen()) return paramErr;
    entry_ = entry;
    record_ = ComponentInstanceRecord{description, nullptr};
    const OSStatus status = call(kComponentOpenSelect, {word(&record_)});
    if (status != noErr || record_.storage == nullptr) {
      entry_ = nullptr;
      return status != noErr ? status : badComponentInstance;
    }
    const AURenderCallbackStruct callback{&HostedUnit::supplyInput, this};
    const OSStatus installed = setProperty(kAudioUnitProperty_SetRenderCallback,
                                           kAudioUnitScope_Input, 0, callback);
    if (installed != noErr) close();
    return installed;
  }

  OSStatus close() {
    if (!isOpen()) return noErr;
    const OSStatus status = call(kComponentCloseSelect, {word(&record_)});
    entry_ = nullptr;
    record_.storage = nullptr;
    return status;
  }

  bool isOpen() const { return entry_ != nullptr; }
  ComponentInstance instance() { return &record_; }

  // One call through the entry function, the arguments in call order.
  OSStatus call(SInt16 selector, std::initializer_list<std::uintptr_t> arguments) {
    if (entry_ == nullptr || arguments.size() > kMaxComponentArguments) return paramErr;
    ComponentParameters p{};
    p.what = selector;
    p.paramSize = static_cast<UInt8>(arguments.size() * sizeof(std::uintptr_t));
    std::size_t i = 0;
    for (std::uintptr_t a : arguments) p.params[i++] = a;
    return entry_(&p, record_.storage);
  }

  OSStatus version() { return call(kComponentVersionSelect, {}); }

  OSStatus getPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                           AudioUnitElement element, UInt32* size, Boolean* writable) {
    return call(kAudioUnitGetPropertyInfoSelect, {id, scope, element, word(size), word(writable)});
  }
  // data null asks for the size only; *size is the room at data and returns the bytes written.
  OSStatus getProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                       void* data, UInt32* size) {
    return call(kAudioUnitGetPropertySelect, {id, scope, element, word(data), word(size)});
  }
  OSStatus setProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                       const void* data, UInt32 size) {
    return call(kAudioUnitSetPropertySelect, {id, scope, element, word(data), size});
  }
  template <class T>
  OSStatus getProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                       T& value) {
    UInt32 size = sizeof(T);
    return getProperty(id, scope, element, &value, &size);
  }
  template <class T>
  OSStatus setProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                       const T& value) {
    return setProperty(id, scope, element, &value, UInt32{sizeof(T)});
  }

  OSStatus getParameter(AudioUnitParameterID id, AudioUnitParameterValue& value,
                        AudioUnitScope scope = kAudioUnitScope_Global, AudioUnitElement element = 0) {
    return call(kAudioUnitGetParameterSelect, {id, scope, element, word(&value)});
  }
  OSStatus setParameter(AudioUnitParameterID id, AudioUnitParameterValue value,
                        AudioUnitScope scope = kAudioUnitScope_Global, AudioUnitElement element = 0) {
    return call(kAudioUnitSetParameterSelect,
                {id, scope, element, std::bit_cast<UInt32>(value), 0});
  }

  OSStatus setStreamFormat(AudioUnitScope scope, const AudioStreamBasicDescription& format) {
    return setProperty(kAudioUnitProperty_StreamFormat, scope, 0, format);
  }
  // The same format on input and output: what an effect needs before it initialises.
  OSStatus setFormat(Float64 sampleRate, UInt32 channels, bool interleaved) {
    const AudioStreamBasicDescription f = floatFormat(sampleRate, channels, interleaved);
    const OSStatus status = setStreamFormat(kAudioUnitScope_Input, f);
    return status != noErr ? status : setStreamFormat(kAudioUnitScope_Output, f);
  }
  // The most frames one render call may ask for; set before initialising.
  OSStatus setMaximumFramesPerSlice(UInt32 frames) {
    return setProperty(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, frames);
  }

  OSStatus initialize() { return call(kAudioUnitInitializeSelect, {}); }
  OSStatus uninitialize() { return call(kAudioUnitUninitializeSelect, {}); }
  OSStatus reset(AudioUnitScope scope = kAudioUnitScope_Global, AudioUnitElement element = 0) {
    return call(kAudioUnitResetSelect, {scope, element});
  }

  // Renders frames into output. The unit pulls its input from `input` through the callback;
  // for in-place use pass the same list twice. inputSilent marks the input silent, as a host
  // does for a stretch of digital silence. ioFlags, if given, is the render's action-flag
  // word in and out.
  OSStatus render(const AudioBufferList& input, AudioBufferList& output, UInt32 frames,
                  AudioUnitRenderActionFlags* ioFlags = nullptr, bool inputSilent = false) {
    AudioUnitRenderActionFlags localFlags = 0;
    AudioUnitRenderActionFlags* flags = ioFlags != nullptr ? ioFlags : &localFlags;
    AudioTimeStamp time{};
    time.mSampleTime = sampleTime_;
    time.mFlags = kAudioTimeStampSampleTimeValid;
    pendingInput_ = &input;
    pendingInputSilent_ = inputSilent;
    const OSStatus status = call(kAudioUnitRenderSelect, {word(flags), word(&time), 0, frames, word(&output)});
    pendingInput_ = nullptr;
    if (status == noErr) sampleTime_ += frames;
    return status;
  }

 private:
  template <class T>
  static std::uintptr_t word(T* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
  }

  // The unit's input callback: hands over the pending input, copying it into the unit's
  // buffers, or lending the host's buffers where the unit offers none of its own.
  static OSStatus supplyInput(void* refCon, AudioUnitRenderActionFlags* ioActionFlags,
                              const AudioTimeStamp*, UInt32, UInt32 frames,
                              AudioBufferList* ioData) {
    auto* self = static_cast<HostedUnit*>(refCon);
    const AudioBufferList* in = self != nullptr ? self->pendingInput_ : nullptr;
    if (in == nullptr || ioData == nullptr || in->mNumberBuffers != ioData->mNumberBuffers)
      return paramErr;
    for (UInt32 i = 0; i < in->mNumberBuffers; ++i) {
      const AudioBuffer& from = in->mBuffers[i];
      AudioBuffer& to = ioData->mBuffers[i];
      const std::size_t bytes = std::size_t{frames} * from.mNumberChannels * sizeof(Float32);
      if (from.mNumberChannels != to.mNumberChannels || from.mDataByteSize < bytes ||
          (from.mData == nullptr && bytes > 0))
        return paramErr;
      if (to.mData == nullptr) {
        to.mData = from.mData;
        to.mDataByteSize = UInt32(bytes);
      } else if (to.mData != from.mData && bytes > 0) {
        if (to.mDataByteSize < bytes) return paramErr;
        std::memmove(to.mData, from.mData, bytes);
      }
    }
    // The input's own silence flag: set for a silent input, cleared for any other.
    if (ioActionFlags != nullptr) {
      if (self->pendingInputSilent_)
        *ioActionFlags |= kAudioUnitRenderAction_OutputIsSilence;
      else
        *ioActionFlags &= ~kAudioUnitRenderAction_OutputIsSilence;
    }
    return noErr;
  }

  ComponentRoutine entry_ = nullptr;
  ComponentInstanceRecord record_{};
  const AudioBufferList* pendingInput_ = nullptr;
  bool pendingInputSilent_ = false;
  Float64 sampleTime_ = 0.0;
};

}  // namespace au_host
