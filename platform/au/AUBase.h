#pragma once
// The root class of an Audio Unit: scopes and elements, the parameter store, stream formats,
// the property dispatch, initialisation, rendering's outer checks and the saved state.
//
// Rendering here: the host calls render with its output buffer list; the unit pulls its input
// through the render callback the host installed on input element 0 (into the host's output
// buffers when processing in place, into buffers of its own otherwise). The output list must
// match the output format and hold the frames asked for; a mismatch is refused with paramErr.

#include <cstddef>
#include <memory>
#include <vector>

#include "AUComponent.h"
#include "AUScopeElement.h"
#include "AudioUnitProperties.h"
#include "ComponentBase.h"
#include "CoreFoundation.h"

struct AUChannelInfo {
  SInt16 inChannels;
  SInt16 outChannels;
};

class AUBase : public ComponentBase {
 public:
  static constexpr UInt32 kDefaultMaxFramesPerSlice = 1156;
  static constexpr UInt32 kMaxFramesPerSliceLimit = 65536;
  static constexpr UInt32 kMaxChannels = 64;

  AUBase(AudioComponentInstance inInstance, UInt32 numInputElements, UInt32 numOutputElements);
  ~AUBase() override;

  void PostConstructor() override { CreateElements(); }
  void PreDestructor() override { DoCleanup(); }
  // Makes the input and output elements; a second call changes nothing.
  virtual void CreateElements();

  virtual OSStatus Initialize() { return noErr; }
  virtual void Cleanup() {}
  virtual OSStatus Reset(AudioUnitScope inScope, AudioUnitElement inElement);

  // Properties the dispatcher does not serve itself arrive here.
  virtual OSStatus GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                   AudioUnitElement inElement, UInt32& outDataSize,
                                   Boolean& outWritable);
  virtual OSStatus GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, void* outData);
  virtual OSStatus SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, const void* inData, UInt32 inDataSize);

  virtual OSStatus GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                    AudioUnitParameterInfo& outParameterInfo);
  virtual OSStatus GetParameterValueStrings(AudioUnitScope inScope,
                                            AudioUnitParameterID inParameterID,
                                            CFArrayRef* outStrings);

  // The class-info dictionary: the caller owns what SaveState hands out. RestoreState refuses
  // a state that is not a dictionary of this component's, or whose data does not parse into
  // known parameters of the global scope, and then changes nothing.
  virtual OSStatus SaveState(CFPropertyListRef* outData);
  virtual OSStatus RestoreState(CFPropertyListRef inData);

  virtual Float64 GetLatency() { return 0.0; }
  virtual Float64 GetTailTime() { return 0.0; }
  virtual bool SupportsTail() { return false; }
  // No table by default: then any equal channel counts are the unit's to accept or refuse.
  virtual UInt32 SupportedNumChannels(const AUChannelInfo** outInfo);
  virtual bool StreamFormatWritable(AudioUnitScope scope, AudioUnitElement element);
  virtual OSStatus ChangeStreamFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                                      const AudioStreamBasicDescription& inPrevFormat,
                                      const AudioStreamBasicDescription& inNewFormat);

  // Renders into the output buffer list of the current call (GetOutputBufferList).
  virtual OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags,
                          const AudioTimeStamp& inTimeStamp, UInt32 inNumberFrames);

  OSStatus ComponentEntryDispatch(const ComponentParameters& params) override;
  bool CanDo(SInt16 selector) const override;

  AUElement* Globals() { return &mGlobal; }
  AUElement* GetInput(UInt32 element);
  AUElement* GetOutput(UInt32 element);
  const AudioStreamBasicDescription& GetStreamFormat(AudioUnitScope scope, AudioUnitElement element);
  bool IsInitialized() const { return mInitialized; }
  UInt32 GetMaxFramesPerSlice() const { return mMaxFramesPerSlice; }

 protected:
  bool HasInput() const { return mRenderCallback.inputProc != nullptr; }
  // Calls the host's input callback for inNumberFrames frames and gives the filled input list:
  // the output buffers themselves when intoOutput, the unit's own buffers otherwise.
  OSStatus PullInput(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                     UInt32 inNumberFrames, bool intoOutput, AudioBufferList*& outInput);
  AudioBufferList& GetOutputBufferList() { return *mRenderOutput; }
  static bool MatchesFormat(const AudioBufferList& list, const AudioStreamBasicDescription& format,
                            UInt32 frames);

 private:
  OSStatus DoInitialize();
  void DoCleanup();
  OSStatus DoRender(AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp,
                    UInt32 inBusNumber, UInt32 inNumberFrames, AudioBufferList* ioData);
  AUElement* GetElement(AudioUnitScope scope, AudioUnitElement element);  // throws
  OSStatus DispatchGetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                   AudioUnitElement inElement, UInt32& outDataSize,
                                   Boolean& outWritable);
  OSStatus DispatchGetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, void* outData);
  OSStatus DispatchSetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, const void* inData, UInt32 inDataSize);
  OSStatus SetFormatProperty(AudioUnitScope inScope, AudioUnitElement inElement,
                             const AudioStreamBasicDescription& format);

  UInt32 mNumInputElements;
  UInt32 mNumOutputElements;
  bool mElementsCreated = false;
  bool mInitialized = false;
  AUElement mGlobal;
  std::vector<AUElement> mInputs;
  std::vector<AUElement> mOutputs;
  UInt32 mMaxFramesPerSlice = kDefaultMaxFramesPerSlice;
  AURenderCallbackStruct mRenderCallback{nullptr, nullptr};

  // Made at initialisation, so rendering allocates nothing: the record of the input list and
  // the samples it points at when not processing in place.
  std::unique_ptr<std::byte[]> mInputListStorage;
  std::vector<Float32> mInputSamples;
  AudioBufferList* mRenderOutput = nullptr;  // the host's list, for the current render only
};
