#pragma once
// The Audio Unit effect: four indexed parameters in the global scope and one kernel per
// channel. Everything else (buses, formats, rendering, bypass, saved state) is the SDK's; the
// component checks a saved state whole before the SDK reads it, and hands its kernels their
// channels two at a time.

#include <AudioUnitSDK/AUEffectBase.h>
#include <CoreFoundation/CoreFoundation.h>

#include <memory>

#include "core/channel_state.h"
#include "core/coefficient_cache.h"
#include "core/parameters.h"
#include "core/tail_memo.h"
#include "core/vector_path.h"

// CFSTR takes a string literal only, so each name is spelled once here, and the build fails
// if it is not the core's name for that parameter.
#define OSTREL_PARAMETER_NAME(index, text)                                               \
  ([]() -> CFStringRef {                                                                 \
    static_assert(ostrel::kParameters[index].name == text,                              \
                  "an Audio Unit parameter name differs from the core's parameter table"); \
    return CFSTR(text);                                                                  \
  }())

// The parameter names hosts show: constant strings, never released.
inline const CFStringRef kParameterAName = OSTREL_PARAMETER_NAME(ostrel::kParamA, "DownRez");
inline const CFStringRef kParameterBName = OSTREL_PARAMETER_NAME(ostrel::kParamB, "Bright");
inline const CFStringRef kParameterCName = OSTREL_PARAMETER_NAME(ostrel::kParamC, "Bassis");
inline const CFStringRef kParameterDName = OSTREL_PARAMETER_NAME(ostrel::kParamD, "Output");

class Ostrel : public ausdk::AUEffectBase {
 public:
  // The lowest stream rate accepted, in Hz.
  static constexpr Float64 kLowestSampleRate = 1.0;

  explicit Ostrel(AudioComponentInstance component);

  OSStatus Initialize() override;
  OSStatus GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                           AudioUnitElement inElement, UInt32& outDataSize,
                           bool& outWritable) override;
  OSStatus GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                       AudioUnitElement inElement, void* outData) override;
  OSStatus GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                            AudioUnitParameterInfo& outParameterInfo) override;
  OSStatus RestoreState(CFPropertyListRef plist) override;
  OSStatus GetParameterValueStrings(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                    CFArrayRef* outStrings) override;
  Float64 GetLatency() AUSDK_RTSAFE override;
  Float64 GetTailTime() AUSDK_RTSAFE override;
  bool SupportsTail() AUSDK_RTSAFE override { return true; }
  bool ValidFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                   const AudioStreamBasicDescription& inNewFormat) override;
  std::unique_ptr<ausdk::AUKernelBase> NewKernel() override;
  OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                  UInt32 nFrames) AUSDK_RTSAFE override;
  OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags,
                              const AudioBufferList& inBuffer, AudioBufferList& outBuffer,
                              UInt32 inFramesToProcess) AUSDK_RTSAFE override;

 protected:
  // Whether the input and output lists each hold `frames` frames of their bus's format.
  bool buffersHoldFrames(const AudioBufferList& input, const AudioBufferList& output,
                         UInt32 frames) AUSDK_RTSAFE;

  // The four values as a processing call reads them, each once, in index order, from the effect
  // or from one of its kernels.
  template <class Owner>
  static ostrel::ParameterValues parameterValues(Owner& owner) AUSDK_RTSAFE {
    ostrel::ParameterValues values;
    values.downRez = owner.GetParameter(ostrel::kParamA);
    values.bright = owner.GetParameter(ostrel::kParamB);
    values.bassis = owner.GetParameter(ostrel::kParamC);
    values.output = owner.GetParameter(ostrel::kParamD);
    return values;
  }

  // One channel's signal state and its pass through the core's chain.
  class OstrelKernel : public ausdk::AUKernelBase {
   public:
    explicit OstrelKernel(ausdk::AUEffectBase& inAudioUnit) : AUKernelBase(inAudioUnit) {}

    void Reset() override;
    void Process(const Float32* inSourceP, Float32* inDestP, UInt32 inFramesToProcess,
                 bool& ioSilence) AUSDK_RTSAFE override;

    // This kernel's channel and the next kernel's in one pass, with the output and the state
    // that Process on this kernel and then on `next` would give. False, and nothing done, where
    // the two could not share the pass: their phases differ, or their buffers overlap.
    bool ProcessPair(OstrelKernel& next, const Float32* inSourceP, const Float32* inNextSourceP,
                     Float32* inDestP, Float32* inNextDestP,
                     UInt32 inFramesToProcess) AUSDK_RTSAFE;

   private:
    const ostrel::BlockCoefficients& readCoefficients() AUSDK_RTSAFE;

    ostrel::ChannelState state;
    ostrel::StagePhases phases;
    ostrel::CoefficientCache coefficients;
    const ostrel::VectorPath vectorPath = ostrel::fastestVectorPath();  // asked once per kernel
  };

 private:
  ostrel::TailMemo tail;  // the base asks for the tail on every render call
};

// The factory the registration names: what a host calls to make an instance.
extern "C" void* OstrelEntry(const AudioComponentDescription* inDesc);
