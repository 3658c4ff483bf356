#pragma once
// One instance of a VST 3 audio effect as a host drives it: made from a module's factory,
// initialised with a host context, its controller found (the component itself, or a class of
// its own that is made, initialised and given the component's state), set up, activated and
// processing; on destruction stopped, terminated and released. One audio input and one output
// bus. Knows nothing of any particular plug-in.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/vst3/audio_processor.h"
#include "platform/vst3/component.h"
#include "platform/vst3/edit_controller.h"
#include "platform/vst3/host/host_objects.h"
#include "platform/vst3/host/vst3_module.h"

namespace vst3host {

// A parameter change in a block: the point a host puts in the parameter's queue.
struct ParameterPoint {
  vst3::ParamID id;
  vst3::int32 offset;
  vst3::ParamValue value;
};

class Vst3Instance {
 public:
  // The first audio effect class of the module. ok() is false, and error() says why, if it
  // cannot be made or initialised.
  explicit Vst3Instance(const Vst3Module& module);
  ~Vst3Instance();
  Vst3Instance(const Vst3Instance&) = delete;
  Vst3Instance& operator=(const Vst3Instance&) = delete;

  bool ok() const { return processor_ != nullptr; }
  const std::string& error() const { return error_; }

  // Before start: the same arrangement on the input and the output bus.
  bool setArrangement(vst3::SpeakerArrangement arrangement);
  // setupProcessing, setActive(true), setProcessing(true). Sample size kSample32 or kSample64.
  bool start(double sampleRate, vst3::int32 maxBlock, vst3::int32 sampleSize);
  void stop();

  // One block through the processor, with the points given put into the block's queues.
  // `channels` arrays of input and output each; returns the processor's result.
  template <class Sample>
  vst3::tresult process(const Sample* const* in, Sample* const* out, vst3::int32 channels,
                        vst3::int32 frames, const std::vector<ParameterPoint>& points = {});
  // A block with no audio buffers at all, to hand over parameter changes only.
  vst3::tresult flush(const std::vector<ParameterPoint>& points);

  std::vector<std::byte> componentState() const;
  vst3::tresult setComponentState(const std::vector<std::byte>& bytes);

  vst3::IComponent* component() const { return component_; }
  vst3::IAudioProcessor* processor() const { return processor_; }
  vst3::IEditController* controller() const { return controller_; }

 private:
  vst3::tresult run(vst3::ProcessData& data, const std::vector<ParameterPoint>& points);

  HostApplication host_;
  ParameterChanges changes_;
  vst3::IComponent* component_ = nullptr;
  vst3::IAudioProcessor* processor_ = nullptr;
  vst3::IEditController* controller_ = nullptr;
  bool separateController_ = false;
  bool active_ = false;
  vst3::int32 sampleSize_ = vst3::kSample32;
  std::string error_;
};

}  // namespace vst3host
