#pragma once
// The VST 3 plug-in: one object that is the processor and the controller at once. A host asks
// the component for its controller class, gets none, and finds IEditController on the
// component itself; the two sides then need no messages between them, and the state lives in
// one place.
//
// The processor's values change only through the host's parameter queues (on the audio
// thread) and setState (on any thread); the controller's are what the host shows and set
// through setParamNormalized and setComponentState. Both are lock-free atomics, so neither
// side ever waits for the other.
//
// Buses: one audio input and one output, stereo through the core's stereo processor in
// single or double precision, or mono through its single-channel processor in single
// precision. Other arrangements are refused.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "common/bypass_fade.h"
#include "common/plugin_state.h"
#include "core/channel_state.h"
#include "core/coefficient_cache.h"
#include "core/parameters.h"
#include "core/stereo_processor.h"
#include "core/vector_path.h"
#include "platform/vst3/audio_processor.h"
#include "platform/vst3/component.h"
#include "platform/vst3/edit_controller.h"
#include "vst3/parameter_timeline.h"
#include "vst3/plugin_identity.h"

namespace ostrel {

class Vst3Effect final : public vst3::IComponent,
                         public vst3::IAudioProcessor,
                         public vst3::IEditController,
                         public vst3::IProcessContextRequirements {
 public:
  // Draws the two noise words from rand, left first, as the VST 2 effect object does; the mono
  // arrangement runs on the left one. Tests may name the vector path.
  explicit Vst3Effect(VectorPath vectorPath = fastestVectorPath());

  // FUnknown
  vst3::tresult VST3_API queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::uint32 VST3_API addRef() override;
  vst3::uint32 VST3_API release() override;

  // IPluginBase, for both sides
  vst3::tresult VST3_API initialize(vst3::FUnknown* context) override;
  vst3::tresult VST3_API terminate() override;

  // IComponent
  vst3::tresult VST3_API getControllerClassId(vst3::TUID classId) override;
  vst3::tresult VST3_API setIoMode(vst3::IoMode mode) override;
  vst3::int32 VST3_API getBusCount(vst3::MediaType type, vst3::BusDirection dir) override;
  vst3::tresult VST3_API getBusInfo(vst3::MediaType type, vst3::BusDirection dir,
                                    vst3::int32 index, vst3::BusInfo& bus) override;
  vst3::tresult VST3_API getRoutingInfo(vst3::RoutingInfo& inInfo,
                                        vst3::RoutingInfo& outInfo) override;
  vst3::tresult VST3_API activateBus(vst3::MediaType type, vst3::BusDirection dir,
                                     vst3::int32 index, vst3::TBool state) override;
  vst3::tresult VST3_API setActive(vst3::TBool state) override;
  vst3::tresult VST3_API setState(vst3::IBStream* state) override;  // both sides' setState
  vst3::tresult VST3_API getState(vst3::IBStream* state) override;  // both sides' getState

  // IAudioProcessor
  vst3::tresult VST3_API setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 numIns,
                                            vst3::SpeakerArrangement* outputs,
                                            vst3::int32 numOuts) override;
  vst3::tresult VST3_API getBusArrangement(vst3::BusDirection dir, vst3::int32 index,
                                           vst3::SpeakerArrangement& arr) override;
  vst3::tresult VST3_API canProcessSampleSize(vst3::int32 symbolicSampleSize) override;
  vst3::uint32 VST3_API getLatencySamples() override;
  vst3::tresult VST3_API setupProcessing(vst3::ProcessSetup& setup) override;
  vst3::tresult VST3_API setProcessing(vst3::TBool state) override;
  vst3::tresult VST3_API process(vst3::ProcessData& data) override;
  vst3::uint32 VST3_API getTailSamples() override;

  // IProcessContextRequirements: the effect needs nothing of the transport.
  vst3::uint32 VST3_API getProcessContextRequirements() override;

  // IEditController
  vst3::tresult VST3_API setComponentState(vst3::IBStream* state) override;
  vst3::int32 VST3_API getParameterCount() override;
  vst3::tresult VST3_API getParameterInfo(vst3::int32 paramIndex,
                                          vst3::ParameterInfo& info) override;
  vst3::tresult VST3_API getParamStringByValue(vst3::ParamID id, vst3::ParamValue valueNormalized,
                                               vst3::String128 string) override;
  vst3::tresult VST3_API getParamValueByString(vst3::ParamID id, vst3::TChar* string,
                                               vst3::ParamValue& valueNormalized) override;
  vst3::ParamValue VST3_API normalizedParamToPlain(vst3::ParamID id,
                                                   vst3::ParamValue valueNormalized) override;
  vst3::ParamValue VST3_API plainParamToNormalized(vst3::ParamID id,
                                                   vst3::ParamValue plainValue) override;
  vst3::ParamValue VST3_API getParamNormalized(vst3::ParamID id) override;
  vst3::tresult VST3_API setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override;
  vst3::tresult VST3_API setComponentHandler(vst3::IComponentHandler* handler) override;
  vst3::IPlugView* VST3_API createView(vst3::FIDString name) override;

 private:
  ~Vst3Effect() = default;  // through release only

  enum class Phase : std::uint8_t { kCreated, kInitialized, kActive };

  PluginSettings processorSettings() const;
  void storeProcessorSettings(const PluginSettings& settings);
  void applyChange(vst3::ParamID id, vst3::ParamValue value, PluginSettings& settings);
  template <class Sample>
  std::optional<std::array<Sample*, 4>> hostChannels(const vst3::ProcessData& data) const;
  template <class Sample>
  void renderBlock(const std::array<Sample*, 4>& channels, std::int32_t frames,
                   ParameterTimeline& timeline, PluginSettings& settings);
  template <class Sample>
  void renderStereo(Sample* const* in, Sample* const* out, std::int32_t frames,
                    const BlockCoefficients& c, bool bypassed);
  void renderMono(const float* in, float* out, std::int32_t frames, const BlockCoefficients& c,
                  bool bypassed);
  bool arrangementTakes(vst3::int32 symbolicSampleSize) const;

  std::atomic<vst3::uint32> references_{1};

  // Host-thread state: the lifecycle and the setup, changed only while not processing.
  Phase phase_ = Phase::kCreated;
  bool processing_ = false;
  vst3::SpeakerArrangement arrangement_ = vst3::kStereoArrangement;
  vst3::int32 sampleSize_ = vst3::kSample32;
  double sampleRate_ = 44100.0;
  double fadeStep_;

  // The processor's values and switch, and the controller's.
  std::array<std::atomic<float>, kNumParameters> processorValues_;
  std::atomic<bool> processorBypassed_{false};
  std::array<std::atomic<double>, kVst3ParameterCount> controllerValues_;

  // The audio thread's own.
  const VectorPath vectorPath_;
  StereoState initialState_;
  StereoState state_;
  CoefficientCache coefficients_;
  BypassFade fade_;
  bool fadeSettled_ = false;  // false until the first block after activation has read the switch

  static_assert(std::atomic<float>::is_always_lock_free);
  static_assert(std::atomic<double>::is_always_lock_free);
  static_assert(std::atomic<bool>::is_always_lock_free);
};

}  // namespace ostrel
