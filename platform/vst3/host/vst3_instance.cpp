/*
 * Carries one plug-in through its life. The constructor makes and initialises the component, looks
 * for a controller and last for the processor interface; ok() reports that last pointer, so a
 * component that could not be made or initialised leaves the instance not ok. After that come
 * start, process or flush, and stop. Both process and flush go through run, which refills the
 * shared changes_ and calls the processor. Only setArrangement and start check ok() themselves, so
 * a caller must have seen it true before process, flush or setComponentState.
 */
#include "platform/vst3/host/vst3_instance.h"

#include <cstring>

namespace vst3host {

using namespace vst3;

namespace {

// Null when the object is null or does not have the interface. The reference that comes with a
// found pointer is given back in the destructor.
template <class Interface>
Interface* query(FUnknown* object) {
  void* found = nullptr;
  if (object == nullptr || object->queryInterface(Interface::iid.data(), &found) != kResultOk)
    return nullptr;
  return static_cast<Interface*>(found);
}

}  // namespace

Vst3Instance::Vst3Instance(const Vst3Module& module) {
  IPluginFactory* factory = module.factory();
  if (factory == nullptr) {
    error_ = module.error();
    return;
  }
  const int32 classes = factory->countClasses();
  // An effect class that cannot be made is passed over and the next one tried.
  for (int32 i = 0; i < classes && component_ == nullptr; ++i) {
    PClassInfo info{};
    // The comparison stops at the field's 32 bytes, so a category without a terminating zero is
    // not read past its end.
    if (factory->getClassInfo(i, &info) != kResultOk ||
        std::strncmp(info.category, kVstAudioEffectClass, sizeof(info.category)) != 0)
      continue;
    void* made = nullptr;
    if (factory->createInstance(info.cid, IComponent::iid.data(), &made) == kResultOk)
      component_ = static_cast<IComponent*>(made);
  }
  if (component_ == nullptr) {
    error_ = "the module makes no audio effect component";
    return;
  }
  if (component_->initialize(&host_) != kResultOk) {
    error_ = "the component refused to initialise";
    return;
  }
  // A controller of its own, or the component itself.
  TUID controllerId{};
  if (component_->getControllerClassId(controllerId) == kResultOk) {
    void* made = nullptr;
    if (factory->createInstance(controllerId, IEditController::iid.data(), &made) == kResultOk) {
      controller_ = static_cast<IEditController*>(made);
      separateController_ = true;
      if (controller_->initialize(&host_) != kResultOk) {
        // It never initialised, so it is released without terminate. With controller_ null again,
        // the component is asked for the interface below.
        controller_->release();
        controller_ = nullptr;
        separateController_ = false;
      }
    }
  }
  // separateController_ stays false here, so the destructor releases this reference but leaves
  // terminate to the component, which may be the same object.
  if (controller_ == nullptr) controller_ = query<IEditController>(component_);
  processor_ = query<IAudioProcessor>(component_);
  if (processor_ == nullptr) {
    error_ = "the component has no IAudioProcessor";
    return;
  }
  component_->activateBus(kAudio, kInput, 0, 1);
  component_->activateBus(kAudio, kOutput, 0, 1);
  // The state is read from the component and set on it again before the separate controller
  // receives it.
  if (separateController_) setComponentState(componentState());
}

Vst3Instance::~Vst3Instance() {
  // Processing ends before any interface is released, and the component, made first, goes last.
  stop();
  if (processor_ != nullptr) processor_->release();
  if (controller_ != nullptr) {
    if (separateController_) controller_->terminate();
    controller_->release();
  }
  if (component_ != nullptr) {
    component_->terminate();
    component_->release();
  }
}

bool Vst3Instance::setArrangement(SpeakerArrangement arrangement) {
  SpeakerArrangement in = arrangement;
  SpeakerArrangement out = arrangement;
  return ok() && !active_ && processor_->setBusArrangements(&in, 1, &out, 1) == kResultTrue;
}

bool Vst3Instance::start(double sampleRate, int32 maxBlock, int32 sampleSize) {
  if (!ok() || active_) return false;
  if (processor_->canProcessSampleSize(sampleSize) != kResultTrue) return false;
  ProcessSetup setup{kRealtime, sampleSize, maxBlock, sampleRate};
  if (processor_->setupProcessing(setup) != kResultOk) return false;
  if (component_->setActive(1) != kResultOk) return false;
  // Set only once setActive has succeeded, so stop does nothing after a start that failed.
  active_ = true;
  sampleSize_ = sampleSize;
  processor_->setProcessing(1);
  return true;
}

void Vst3Instance::stop() {
  if (!active_) return;
  processor_->setProcessing(0);
  component_->setActive(0);
  active_ = false;
}

tresult Vst3Instance::run(ProcessData& data, const std::vector<ParameterPoint>& points) {
  // changes_ is kept between blocks, so the last block's points must go first or they would be
  // handed over again.
  changes_.clear();
  for (const ParameterPoint& p : points) changes_.add(p.id, p.offset, p.value);
  data.processMode = kRealtime;
  data.inputParameterChanges = &changes_;
  return processor_->process(data);
}

template <class Sample>
tresult Vst3Instance::process(const Sample* const* in, Sample* const* out, int32 channels,
                              int32 frames, const std::vector<ParameterPoint>& points) {
  AudioBusBuffers input{};
  AudioBusBuffers output{};
  input.numChannels = output.numChannels = channels;
  ProcessData data{};
  // The sample type picks the buffer pointers and the size code together: 8 bytes means double. It
  // has to match the sample size given to start.
  if constexpr (sizeof(Sample) == sizeof(double)) {
    input.channelBuffers64 = const_cast<Sample**>(in);  // the interface's arrays are not const
    output.channelBuffers64 = const_cast<Sample**>(out);
    data.symbolicSampleSize = kSample64;
  } else {
    input.channelBuffers32 = const_cast<Sample**>(in);
    output.channelBuffers32 = const_cast<Sample**>(out);
    data.symbolicSampleSize = kSample32;
  }
  data.numSamples = frames;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &input;
  data.outputs = &output;
  return run(data, points);
}

// The template's body is only in this file, so the types other files may call it with are
// instantiated here.
template tresult Vst3Instance::process<float>(const float* const*, float* const*, int32, int32,
                                              const std::vector<ParameterPoint>&);
template tresult Vst3Instance::process<double>(const double* const*, double* const*, int32,
                                               int32, const std::vector<ParameterPoint>&);

tresult Vst3Instance::flush(const std::vector<ParameterPoint>& points) {
  ProcessData data{};
  // The size of the last successful start, or kSample32 before there was one.
  data.symbolicSampleSize = sampleSize_;
  return run(data, points);
}

std::vector<std::byte> Vst3Instance::componentState() const {
  MemoryStream stream;
  // An empty result can mean a failure as well as a component that wrote nothing.
  if (component_ == nullptr || component_->getState(&stream) != kResultOk) return {};
  return stream.bytes();
}

tresult Vst3Instance::setComponentState(const std::vector<std::byte>& bytes) {
  MemoryStream forComponent(bytes);
  const tresult result = component_->setState(&forComponent);
  if (result == kResultOk && controller_ != nullptr) {
    // The component may have moved the first stream's position, so the controller gets its own,
    // starting at 0. The controller's result is not passed on.
    MemoryStream forController(bytes);
    controller_->setComponentState(&forController);
  }
  return result;
}

}  // namespace vst3host
