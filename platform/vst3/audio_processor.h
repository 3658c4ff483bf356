/*
 * Fixes the binary contract through which a host prepares and runs audio processing: records held
 * to an exact layout, and abstract interfaces whose calls carry them. The host settles buses and
 * sample size, hands over a ProcessSetup while the component is inactive, then passes one
 * ProcessData per block. Virtual functions are reached by their position, so reordering, inserting
 * or removing one breaks hosts already built.
 */
#pragma once
// IAudioProcessor: bus arrangements, sample sizes, the processing setup and the processing
// call with its buffers.

#include "platform/vst3/parameter_changes.h"
#include "platform/vst3/struct_packing.h"
#include "platform/vst3/vst_types.h"

namespace vst3 {

class IEventList;
struct ProcessContext;

#pragma pack(push, VST3_STRUCT_PACKING)
struct ProcessSetup {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 maxSamplesPerBlock;
  SampleRate sampleRate;
};

struct AudioBusBuffers {
  int32 numChannels;
  // One bit per channel, lowest bit first: 3 marks both channels of a stereo bus as silent.
  uint64 silenceFlags;
  // Both members share one pointer slot; symbolicSampleSize in ProcessData tells which of them to
  // read.
  union {
    Sample32** channelBuffers32;
    Sample64** channelBuffers64;
  };
};

struct ProcessData {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 numSamples;
  int32 numInputs;
  int32 numOutputs;
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  ProcessContext* processContext;
};
#pragma pack(pop)

static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16);
// The size is 24 on 32-bit targets too: the pointer ends at 20, and the eight-byte alignment of
// silenceFlags pads the rest.
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 16 && sizeof(AudioBusBuffers) == 24);
// Five int32 fields take 20 bytes; 64-bit pointers then start at 24, and seven of them end at 80.
static_assert(offsetof(ProcessData, inputs) == (sizeof(void*) == 8 ? 24 : 20));
static_assert(sizeof(ProcessData) == (sizeof(void*) == 8 ? 80 : 48));

class IAudioProcessor : public FUnknown {
 public:
  virtual tresult VST3_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                              SpeakerArrangement* outputs, int32 numOuts) = 0;
  virtual tresult VST3_API getBusArrangement(BusDirection dir, int32 index,
                                             SpeakerArrangement& arr) = 0;
  virtual tresult VST3_API canProcessSampleSize(int32 symbolicSampleSize) = 0;
  virtual uint32 VST3_API getLatencySamples() = 0;
  virtual tresult VST3_API setupProcessing(ProcessSetup& setup) = 0;
  virtual tresult VST3_API setProcessing(TBool state) = 0;
  virtual tresult VST3_API process(ProcessData& data) = 0;
  virtual uint32 VST3_API getTailSamples() = 0;
  static constexpr Uid iid = makeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

 protected:
  ~IAudioProcessor() = default;
};

// Which parts of the process context a processor reads; asked once before activation.
class IProcessContextRequirements : public FUnknown {
 public:
  virtual uint32 VST3_API getProcessContextRequirements() = 0;
  static constexpr Uid iid = makeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);

 protected:
  ~IProcessContextRequirements() = default;
};

}  // namespace vst3
