/*
 * Plays the host's side of an Audio Unit in two stages. loadComponent turns a module file into a
 * registered component, remembered in a table shared by the whole process. HostedUnit then opens
 * an instance of it and installs supplyInput as its input callback. During render the framework
 * calls back into supplyInput, which finds the caller's buffers through pendingInput_, so input
 * and output meet within one AudioUnitRender call. An instance must be opened before formats are
 * set or anything is rendered.
 */
#include "audio_unit_host.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>

namespace au_host {

AudioComponent loadComponent(const std::string& path, const ComponentEntry& entry, std::string& error) {
  // RTLD_NOW resolves the module's function references here, so a missing symbol fails the load
  // rather than a later render call.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = dlerror();
    error = why != nullptr ? why : "cannot load " + path;
    return nullptr;
  }
  // A string_view need not end in a null character, which dlsym requires, hence the temporary
  // std::string.
  const auto factory = reinterpret_cast<AudioComponentFactoryFunction>(
      dlsym(module, std::string(entry.factoryFunction).c_str()));
  if (factory == nullptr) {
    error = path + " exports no function " + std::string(entry.factoryFunction);
    return nullptr;
  }
  // One registration per module and entry, however often a host asks.
  static std::mutex mutex;
  // The lock spans both the search and the registration; otherwise two threads could each miss the
  // entry and register it twice.
  const std::lock_guard lock(mutex);
  struct Registered {
    AudioComponentFactoryFunction factory;
    AudioComponentDescription description;
    AudioComponent component;
  };
  static std::vector<Registered> registered;
  // Opening a loaded module again yields the same code, so the factory's address identifies the
  // module. The name and version take no part in the match.
  for (const Registered& r : registered)
    if (r.factory == factory &&
        std::memcmp(&r.description, &entry.description, sizeof r.description) == 0)
      return r.component;
  const CFStringRef name =
      CFStringCreateWithCString(nullptr, std::string(entry.name).c_str(), kCFStringEncodingUTF8);
  const AudioComponent component = AudioComponentRegister(&entry.description, name, entry.version, factory);
  if (name != nullptr) CFRelease(name);
  if (component == nullptr) {
    error = "cannot register " + path;
    return nullptr;
  }
  // Only successes are recorded, so a failed registration is attempted afresh on the next call.
  registered.push_back({factory, entry.description, component});
  return component;
}

AudioStreamBasicDescription floatFormat(Float64 sampleRate, UInt32 channels) {
  AudioStreamBasicDescription f{};
  f.mSampleRate = sampleRate;
  f.mFormatID = kAudioFormatLinearPCM;
  f.mFormatFlags = kAudioFormatFlagsNativeFloatPacked | kAudioFormatFlagIsNonInterleaved;
  // In a non-interleaved format the byte counts describe a single channel's buffer: they stay at 4
  // whether channels is 1 or 8.
  f.mBytesPerPacket = sizeof(Float32);
  f.mFramesPerPacket = 1;
  f.mBytesPerFrame = sizeof(Float32);
  f.mChannelsPerFrame = channels;
  f.mBitsPerChannel = 32;
  return f;
}

// The size is the header up to mBuffers plus one AudioBuffer per channel, with room for at least
// the one element the type declares. On a 64-bit target two channels take 8 + 2 * 16 = 40 bytes.
BufferList::BufferList(float* const* channels, UInt32 channelCount, UInt32 frames)
    : storage_(offsetof(AudioBufferList, mBuffers) +
               sizeof(AudioBuffer) * (channelCount > 0 ? channelCount : 1)) {
  list().mNumberBuffers = channelCount;
  point(channels, frames);
}

void BufferList::point(float* const* channels, UInt32 frames) {
  for (UInt32 i = 0; i < list().mNumberBuffers; ++i)
    list().mBuffers[i] = {1, UInt32(frames * sizeof(Float32)),
                          channels != nullptr ? channels[i] : nullptr};
}

OSStatus HostedUnit::open(AudioComponent component) {
  if (unit_ != nullptr) return kAudio_ParamError;
  const OSStatus status = AudioComponentInstanceNew(component, &unit_);
  if (status != noErr) return status;
  const AURenderCallbackStruct callback{&HostedUnit::supplyInput, this};
  const OSStatus installed =
      setProperty(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, callback);
  // Closing resets unit_ to null, so open can be tried again after a failed installation.
  if (installed != noErr) close();
  return installed;
}

OSStatus HostedUnit::close() {
  if (unit_ == nullptr) return noErr;
  const OSStatus status = AudioComponentInstanceDispose(unit_);
  // Cleared whatever the disposal answered, so the destructor's close() never disposes of the
  // instance twice.
  unit_ = nullptr;
  return status;
}

OSStatus HostedUnit::setFormat(Float64 sampleRate, UInt32 channels) {
  const AudioStreamBasicDescription f = floatFormat(sampleRate, channels);
  const OSStatus status = setProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, f);
  return status != noErr ? status : setProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, f);
}

OSStatus HostedUnit::setMaximumFramesPerSlice(UInt32 frames) {
  return setProperty(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, frames);
}

OSStatus HostedUnit::render(const AudioBufferList& input, AudioBufferList& output, UInt32 frames,
                            AudioUnitRenderActionFlags* ioFlags, bool inputSilent) {
  AudioUnitRenderActionFlags localFlags = 0;
  AudioTimeStamp time{};
  time.mSampleTime = sampleTime_;
  time.mFlags = kAudioTimeStampSampleTimeValid;
  // Valid only while AudioUnitRender runs; a pull at any other time finds null and gets
  // kAudio_ParamError.
  pendingInput_ = &input;
  pendingInputSilent_ = inputSilent;
  const OSStatus status =
      AudioUnitRender(unit_, ioFlags != nullptr ? ioFlags : &localFlags, &time, 0, frames, &output);
  pendingInput_ = nullptr;
  // A failed render leaves the clock alone. Starting from 0, two good calls of 512 frames are
  // stamped 0 and 512, and the next gets 1024.
  if (status == noErr) sampleTime_ += frames;
  return status;
}

// Hands over the pending input: copied into the unit's buffers where it has its own, lent
// where it asks for none.
OSStatus HostedUnit::supplyInput(void* refCon, AudioUnitRenderActionFlags* ioActionFlags,
                                 const AudioTimeStamp*, UInt32, UInt32 frames, AudioBufferList* ioData) {
  auto* self = static_cast<HostedUnit*>(refCon);
  const AudioBufferList* in = self != nullptr ? self->pendingInput_ : nullptr;
  if (in == nullptr || ioData == nullptr || in->mNumberBuffers != ioData->mNumberBuffers)
    return kAudio_ParamError;
  const std::size_t bytes = std::size_t{frames} * sizeof(Float32);
  for (UInt32 i = 0; i < in->mNumberBuffers; ++i) {
    const AudioBuffer& from = in->mBuffers[i];
    AudioBuffer& to = ioData->mBuffers[i];
    // Each source buffer must hold one channel and enough bytes: 256 frames need 1024. A null
    // source passes only when no frames are asked for.
    if (from.mNumberChannels != 1 || from.mDataByteSize < bytes || (from.mData == nullptr && bytes > 0))
      return kAudio_ParamError;
    if (to.mData == nullptr) {
      to.mData = from.mData;
    } else if (to.mData != from.mData && bytes > 0) {
      // Equal pointers mean rendering in place, with nothing to copy. Otherwise memmove is used
      // because it tolerates partly overlapping buffers.
      if (to.mDataByteSize < bytes) return kAudio_ParamError;
      std::memmove(to.mData, from.mData, bytes);
    }
    to.mDataByteSize = UInt32(bytes);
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

}  // namespace au_host
