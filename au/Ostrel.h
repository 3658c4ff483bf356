#pragma once
// The Audio Unit effect: four indexed parameters in the global scope and one kernel per
// channel. Everything else (buses, formats, rendering, bypass, saved state) is the SDK's.

#include "AUEffectBase.h"
#include "core/channel_state.h"
#include "core/coefficient_cache.h"

// The parameter names hosts show. CFSTR takes literals only, so they are spelled out here;
// Ostrel.cpp checks them against the core's parameter table at compile time.
static const CFStringRef kParameterAName = CFSTR("DownRez");
static const CFStringRef kParameterBName = CFSTR("Bright");
static const CFStringRef kParameterCName = CFSTR("Bassis");
static const CFStringRef kParameterDName = CFSTR("Output");

class Ostrel : public AUEffectBase {
 public:
  explicit Ostrel(AudioUnit component);
  ~Ostrel() override;

  OSStatus Version() override;
  OSStatus Initialize() override;
  OSStatus GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                           AudioUnitElement inElement, UInt32& outDataSize,
                           Boolean& outWritable) override;
  OSStatus GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                       AudioUnitElement inElement, void* outData) override;
  OSStatus GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                            AudioUnitParameterInfo& outParameterInfo) override;
  OSStatus GetParameterValueStrings(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                    CFArrayRef* outStrings) override;
  Float64 GetLatency() override;
  Float64 GetTailTime() override;
  bool SupportsTail() override { return true; }
  AUKernelBase* NewKernel() override { return new OstrelKernel(this); }

 protected:
  // One channel's signal state and its pass through the core's chain.
  class OstrelKernel : public AUKernelBase {
   public:
    explicit OstrelKernel(AUEffectBase* inAudioUnit) : AUKernelBase(inAudioUnit) {}

    void Reset() override;
    void Process(const Float32* inSourceP, Float32* inDestP, UInt32 inFramesToProcess,
                 UInt32 inNumChannels, bool& ioSilence) override;

   private:
    ostrel::ChannelState state;
    ostrel::StagePhases phases;
    ostrel::CoefficientCache coefficients;
  };
};

extern "C" OSStatus OstrelEntry(ComponentParameters* params, Ostrel* obj);
