#include "au/Ostrel.h"

#include <array>

#include "au/OstrelRegistration.h"
#include "core/parameters.h"

namespace {

static_assert(ostrel::kParameters[ostrel::kParamA].name == "DownRez" &&
                  ostrel::kParameters[ostrel::kParamB].name == "Bright" &&
                  ostrel::kParameters[ostrel::kParamC].name == "Bassis" &&
                  ostrel::kParameters[ostrel::kParamD].name == "Output",
              "the CFSTR names in Ostrel.h must be the core's parameter names");

const std::array<CFStringRef, ostrel::kNumParameters> kParameterNames{
    kParameterAName, kParameterBName, kParameterCName, kParameterDName};

}  // namespace

Ostrel::Ostrel(AudioUnit component) : AUEffectBase(component, true) {
  CreateElements();
  Globals()->UseIndexedParameters(ostrel::kNumParameters);
  for (const ostrel::ParameterSpec& p : ostrel::kParameters)
    SetParameter(p.index, p.defaultValue());
}

Ostrel::~Ostrel() = default;

OSStatus Ostrel::Version() { return static_cast<OSStatus>(kOstrelVersion); }

// Every kernel the base has just made is reset, and so seeded, before the first render.
OSStatus Ostrel::Initialize() {
  const OSStatus result = AUEffectBase::Initialize();
  if (result == noErr) Reset(kAudioUnitScope_Global, 0);
  return result;
}

OSStatus Ostrel::GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                 AudioUnitElement inElement, UInt32& outDataSize,
                                 Boolean& outWritable) {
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

  const CFStringRef name = kParameterNames[inParameterID];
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

// No parameter has named values.
OSStatus Ostrel::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*) {
  return kAudioUnitErr_InvalidProperty;
}

Float64 Ostrel::GetLatency() { return (1.0 / GetSampleRate()) * 0.0; }

Float64 Ostrel::GetTailTime() { return (1.0 / GetSampleRate()) * 0.0; }

extern "C" OSStatus OstrelEntry(ComponentParameters* params, Ostrel* obj) {
  return ComponentEntryPoint<Ostrel>::Dispatch(params, obj);
}
