#pragma once
// An effect with one input and one output bus that processes every channel with a kernel of
// its own: the kernel list (one per output channel, made through NewKernel), bypass, in-place
// processing and the render path that hands each kernel its channel.

#include <atomic>
#include <memory>
#include <vector>

#include "AUBase.h"

class AUEffectBase;

// The processing of one channel. The effect owns its kernels and numbers them by channel.
class AUKernelBase {
 public:
  explicit AUKernelBase(AUEffectBase* inAudioUnit) : mAudioUnit(inAudioUnit) {}
  virtual ~AUKernelBase() = default;
  AUKernelBase(const AUKernelBase&) = delete;
  AUKernelBase& operator=(const AUKernelBase&) = delete;

  virtual void Reset() {}
  // inNumChannels is the stride between one frame's sample of the channel and the next:
  // the buffer's channel count for interleaved audio, 1 when each channel has its own buffer.
  // ioSilence arrives true when the input is silent; leaving it true keeps the output silent.
  virtual void Process(const Float32* inSourceP, Float32* inDestP, UInt32 inFramesToProcess,
                       UInt32 inNumChannels, bool& ioSilence) = 0;

  Float64 GetSampleRate();
  AudioUnitParameterValue GetParameter(AudioUnitParameterID paramID);
  void SetChannelNum(UInt32 inChan) { mChannelNum = inChan; }
  UInt32 GetChannelNum() const { return mChannelNum; }

 protected:
  AUEffectBase* const mAudioUnit;
  UInt32 mChannelNum = 0;
};

class AUEffectBase : public AUBase {
 public:
  explicit AUEffectBase(AudioComponentInstance audioUnit, bool inProcessesInPlace = true);
  ~AUEffectBase() override;

  // Accepts equal, non-zero channel counts (or a published table) and the same layout on
  // both sides, then brings the kernel list to one kernel per output channel.
  OSStatus Initialize() override;
  void Cleanup() override;
  // Resets every kernel, in channel order, whatever scope and element are named.
  OSStatus Reset(AudioUnitScope inScope, AudioUnitElement inElement) override;

  // Bypass (21) and in-place processing (29), both UInt32 in the global scope.
  OSStatus GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                           AudioUnitElement inElement, UInt32& outDataSize,
                           Boolean& outWritable) override;
  OSStatus GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                       AudioUnitElement inElement, void* outData) override;
  OSStatus SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                       AudioUnitElement inElement, const void* inData,
                       UInt32 inDataSize) override;

  bool SupportsTail() override { return true; }
  OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                  UInt32 inFramesToProcess) override;

  virtual AUKernelBase* NewKernel() { return nullptr; }
  virtual OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags,
                                      const AudioBufferList& inBuffer, AudioBufferList& outBuffer,
                                      UInt32 inFramesToProcess);
  virtual bool ShouldBypassEffect() { return IsBypassEffect(); }

  bool IsBypassEffect() const { return mBypassEffect.load(std::memory_order_relaxed); }
  virtual void SetBypassEffect(bool inFlag) { mBypassEffect.store(inFlag, std::memory_order_relaxed); }
  bool ProcessesInPlace() const { return mProcessesInPlace.load(std::memory_order_relaxed); }
  void SetProcessesInPlace(bool inFlag) { mProcessesInPlace.store(inFlag, std::memory_order_relaxed); }

  // The output bus's sample rate.
  Float64 GetSampleRate();
  AudioUnitParameterValue GetParameter(AudioUnitParameterID paramID) {
    return Globals()->GetParameter(paramID);
  }
  void SetParameter(AudioUnitParameterID paramID, AudioUnitParameterValue value) {
    Globals()->SetParameter(paramID, value);
  }
  UInt32 GetNumberOfChannels();

 protected:
  // Whether the output may count as silent: the input is flagged silent and the latency and
  // tail of earlier non-silent input have passed.
  bool IsInputSilent(AudioUnitRenderActionFlags inActionFlags, UInt32 inFramesToProcess);

  std::vector<std::unique_ptr<AUKernelBase>> mKernelList;

 private:
  void MaintainKernels();

  std::atomic<bool> mBypassEffect{false};
  std::atomic<bool> mProcessesInPlace;
  UInt32 mSilentFramesLeft = 0;
};
