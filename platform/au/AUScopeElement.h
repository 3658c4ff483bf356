#pragma once
// One element of a scope: its parameters (indexed, ids 0 to n-1) and, for the input and output
// elements, its stream format. Parameter values are read on the render thread while the host
// writes them on its own, so each is one lock-free atomic float.

#include <atomic>
#include <memory>

#include "AUComponent.h"

class AUElement {
 public:
  AUElement() = default;
  explicit AUElement(const AudioStreamBasicDescription& format) : mStreamFormat(format) {}

  // Makes ids 0 to numberOfParameters - 1, each 0 until set; done once, at construction.
  void UseIndexedParameters(int numberOfParameters) {
    const UInt32 count = numberOfParameters > 0 ? UInt32(numberOfParameters) : 0;
    mParameters = std::make_unique<std::atomic<AudioUnitParameterValue>[]>(count);
    for (UInt32 i = 0; i < count; ++i) mParameters[i].store(0.0f, std::memory_order_relaxed);
    mNumberOfParameters = count;
  }
  UInt32 GetNumberOfParameters() const { return mNumberOfParameters; }
  bool HasParameter(AudioUnitParameterID id) const { return id < mNumberOfParameters; }

  // Both throw kAudioUnitErr_InvalidParameter for an id the element does not hold.
  AudioUnitParameterValue GetParameter(AudioUnitParameterID id) const {
    if (!HasParameter(id)) throw kAudioUnitErr_InvalidParameter;
    return mParameters[id].load(std::memory_order_relaxed);
  }
  void SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value) {
    if (!HasParameter(id)) throw kAudioUnitErr_InvalidParameter;
    mParameters[id].store(value, std::memory_order_relaxed);
  }

  const AudioStreamBasicDescription& GetStreamFormat() const { return mStreamFormat; }
  void SetStreamFormat(const AudioStreamBasicDescription& format) { mStreamFormat = format; }

 private:
  static_assert(std::atomic<AudioUnitParameterValue>::is_always_lock_free);
  std::unique_ptr<std::atomic<AudioUnitParameterValue>[]> mParameters;
  UInt32 mNumberOfParameters = 0;
  AudioStreamBasicDescription mStreamFormat{};
};
