#pragma once
// The host's side of an Audio Unit, as a program here plays AudioToolbox's part: load a
// module, register the factory its registration names, open instances through it, and drive
// one instance as a host does (formats, parameters, initialise, the input callback, render
// calls with advancing sample times, reset, close). Everything goes through the framework's
// own calls (AudioComponentInstanceNew, AudioUnitSetProperty, AudioUnitRender, ...), which
// reach the unit through its plug-in interface, so a test may make any of those calls itself
// on unit(). Buffers are non-interleaved: one per channel.

#include <AudioToolbox/AudioToolbox.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace au_host {

// What a bundle's Info.plist entry announces: the description, name and version, and the name
// of the exported factory function.
struct ComponentEntry {
  AudioComponentDescription description;
  std::string_view name;
  UInt32 version;
  std::string_view factoryFunction;
};

// Loads the module at path (dlopen; it stays loaded for the life of the process, as the
// framework keeps a component's code) and registers its factory under the entry. Asked again
// for the same module and entry it gives the same component. Null on failure, with the reason
// in error.
AudioComponent loadComponent(const std::string& path, const ComponentEntry& entry, std::string& error);

// 32-bit float linear PCM, packed, one buffer per channel.
AudioStreamBasicDescription floatFormat(Float64 sampleRate, UInt32 channels);

// An AudioBufferList over channel buffers the caller owns. The record has variable length, so
// it lives in storage of its own.
class BufferList {
 public:
  // One buffer of frames samples per channel; a null pointer leaves that buffer to the unit.
  BufferList(float* const* channels, UInt32 channelCount, UInt32 frames);

  // Points every buffer at frames samples from the given channels.
  void point(float* const* channels, UInt32 frames);

  AudioBufferList& list() { return *reinterpret_cast<AudioBufferList*>(storage_.data()); }
  const AudioBufferList& list() const {
    return *reinterpret_cast<const AudioBufferList*>(storage_.data());
  }

 private:
  std::vector<std::byte> storage_;
};

// One open instance as its host holds it. It does not move while open: the unit's input
// callback points at it.
class HostedUnit {
 public:
  HostedUnit() = default;
  HostedUnit(const HostedUnit&) = delete;
  HostedUnit& operator=(const HostedUnit&) = delete;
  ~HostedUnit() { close(); }

  // Opens an instance and installs the input callback through which render() feeds it.
  OSStatus open(AudioComponent component);
  OSStatus close();
  AudioUnit unit() const { return unit_; }

  template <class T>
  OSStatus getProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                       T& value) const {
    UInt32 size = sizeof(T);
    return AudioUnitGetProperty(unit_, id, scope, element, &value, &size);
  }
  template <class T>
  OSStatus setProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                       const T& value) {
    return AudioUnitSetProperty(unit_, id, scope, element, &value, UInt32{sizeof(T)});
  }

  OSStatus getParameter(AudioUnitParameterID id, AudioUnitParameterValue& value) const {
    return AudioUnitGetParameter(unit_, id, kAudioUnitScope_Global, 0, &value);
  }
  OSStatus setParameter(AudioUnitParameterID id, AudioUnitParameterValue value) {
    return AudioUnitSetParameter(unit_, id, kAudioUnitScope_Global, 0, value, 0);
  }

  // The same non-interleaved float format on input and output.
  OSStatus setFormat(Float64 sampleRate, UInt32 channels);
  OSStatus setMaximumFramesPerSlice(UInt32 frames);
  OSStatus initialize() { return AudioUnitInitialize(unit_); }
  OSStatus uninitialize() { return AudioUnitUninitialize(unit_); }
  OSStatus reset() { return AudioUnitReset(unit_, kAudioUnitScope_Global, 0); }

  // Renders frames into output, the unit pulling its input from `input` through the callback
  // (the same list for both renders in place). inputSilent flags the input silent, as a host
  // does for a stretch of digital silence; ioFlags, if given, is the action-flag word in and
  // out. Each successful call advances the sample time by frames.
  OSStatus render(const AudioBufferList& input, AudioBufferList& output, UInt32 frames,
                  AudioUnitRenderActionFlags* ioFlags = nullptr, bool inputSilent = false);
  Float64 sampleTime() const { return sampleTime_; }
  void setSampleTime(Float64 sampleTime) { sampleTime_ = sampleTime; }

 private:
  static OSStatus supplyInput(void* refCon, AudioUnitRenderActionFlags* ioActionFlags,
                              const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames,
                              AudioBufferList* ioData);

  AudioUnit unit_ = nullptr;
  const AudioBufferList* pendingInput_ = nullptr;
  bool pendingInputSilent_ = false;
  Float64 sampleTime_ = 0.0;
};

}  // namespace au_host
