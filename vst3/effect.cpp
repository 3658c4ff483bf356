#include "vst3/effect.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string_view>

#include "common/parameter_text.h"
#include "core/channel_processor.h"
#include "core/sse_environment.h"
#include "core/tail_length.h"
#include "platform/vst3/utf16_text.h"
#include "vst3/parameter_timeline.h"

namespace ostrel {
namespace {

using namespace vst3;

constexpr auto kRelaxed = std::memory_order_relaxed;

// Frames of the effect's signal kept aside while the bypass ramp runs: 4 KiB on the stack in
// double precision.
constexpr std::int32_t kFadeChunkFrames = 256;

constexpr char kOn[] = "On";
constexpr char kOff[] = "Off";

bool isOurs(ParamID id) { return id < static_cast<ParamID>(kVst3ParameterCount); }

// A host's normalised value as the core's parameter: within 0..1, as VST 3 defines it. NaN has
// no place there and is no value at all.
std::optional<float> parameterFrom(ParamValue value) {
  if (std::isnan(value)) return std::nullopt;
  return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

bool bypassFrom(ParamValue value) { return value >= 0.5; }

// Reads the whole stream, or up to `capacity` bytes; how many came.
std::size_t readStream(IBStream* stream, std::span<std::byte> to) {
  std::size_t done = 0;
  while (done < to.size()) {
    int32 got = 0;
    const auto want = static_cast<int32>(to.size() - done);
    if (stream->read(to.data() + done, want, &got) != kResultOk || got <= 0 || got > want) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// A saved state read from a host's stream: one byte more than the largest state we write is
// asked for, so a longer, foreign stream shows as such and is refused.
std::optional<PluginSettings> readSettings(IBStream* stream) {
  if (stream == nullptr) return std::nullopt;
  std::array<std::byte, kPluginStateWithBypassSize + 1> bytes{};
  const std::size_t size = readStream(stream, bytes);
  return decodePluginSettings(std::span<const std::byte>(bytes.data(), size));
}

}  // namespace

Vst3Effect::Vst3Effect(VectorPath vectorPath)
    : fadeStep_(BypassFade::stepFor(sampleRate_)),
      vectorPath_(vectorPath),
      initialState_(makeStereoState()),  // zeroed, noise words drawn from rand: left, then right
      state_(initialState_) {
  for (std::size_t i = 0; i < kParameters.size(); ++i) {
    processorValues_[i].store(kParameters[i].defaultValue(), kRelaxed);
    controllerValues_[i].store(kParameters[i].defaultValue(), kRelaxed);
  }
  controllerValues_[kBypassId].store(0.0, kRelaxed);
}

// --- FUnknown -------------------------------------------------------------------------------

tresult Vst3Effect::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  void* found = nullptr;
  if (sameUid(iid, FUnknown::iid) || sameUid(iid, IPluginBase::iid) ||
      sameUid(iid, IComponent::iid))
    found = static_cast<IComponent*>(this);
  else if (sameUid(iid, IAudioProcessor::iid))
    found = static_cast<IAudioProcessor*>(this);
  else if (sameUid(iid, IEditController::iid))
    found = static_cast<IEditController*>(this);
  else if (sameUid(iid, IProcessContextRequirements::iid))
    found = static_cast<IProcessContextRequirements*>(this);
  *obj = found;
  if (found == nullptr) return kNoInterface;
  addRef();
  return kResultOk;
}

uint32 Vst3Effect::addRef() { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 Vst3Effect::release() {
  const uint32 left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

// --- Lifecycle ------------------------------------------------------------------------------

tresult Vst3Effect::initialize(FUnknown* /*context*/) {
  if (phase_ != Phase::kCreated) return kResultFalse;
  phase_ = Phase::kInitialized;
  return kResultOk;
}

// Terminating or deactivating twice is harmless and answered yes: hosts and Steinberg's
// validator both do it.
tresult Vst3Effect::terminate() {
  phase_ = Phase::kCreated;
  processing_ = false;
  return kResultOk;
}

// Activation starts the signal over from the state the instance was made with, noise words
// included, so that a host that resets an instance hears what a fresh one with those words
// gives. An instance must be initialised to be activated.
tresult Vst3Effect::setActive(TBool state) {
  if (state == 0) {
    if (phase_ == Phase::kActive) phase_ = Phase::kInitialized;
    processing_ = false;
    return kResultOk;
  }
  if (phase_ == Phase::kCreated) return kResultFalse;
  if (phase_ == Phase::kInitialized) {
    state_ = initialState_;
    fadeSettled_ = false;
    phase_ = Phase::kActive;
  }
  return kResultOk;
}

tresult Vst3Effect::setProcessing(TBool state) {
  if (phase_ != Phase::kActive) return kResultFalse;
  processing_ = state != 0;
  return kResultOk;
}

// --- Buses ----------------------------------------------------------------------------------

tresult Vst3Effect::getControllerClassId(TUID /*classId*/) {
  return kNotImplemented;  // the component is its own controller
}

tresult Vst3Effect::setIoMode(IoMode /*mode*/) { return kNotImplemented; }

int32 Vst3Effect::getBusCount(MediaType type, BusDirection dir) {
  return type == kAudio && (dir == kInput || dir == kOutput) ? 1 : 0;
}

tresult Vst3Effect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
  if (type != kAudio || (dir != kInput && dir != kOutput) || index != 0) return kInvalidArgument;
  bus.mediaType = kAudio;
  bus.direction = dir;
  bus.channelCount = channelCount(arrangement_);
  copyToUtf16(dir == kInput ? "Input" : "Output", bus.name, std::size(bus.name));
  bus.busType = kMain;
  bus.flags = BusInfo::kDefaultActive;
  return kResultOk;
}

tresult Vst3Effect::getRoutingInfo(RoutingInfo& /*inInfo*/, RoutingInfo& /*outInfo*/) {
  return kNotImplemented;
}

tresult Vst3Effect::activateBus(MediaType type, BusDirection dir, int32 index, TBool /*state*/) {
  if (type != kAudio || (dir != kInput && dir != kOutput) || index != 0) return kInvalidArgument;
  return kResultOk;
}

// Stereo in and stereo out, or mono in and mono out; the arrangement holds while inactive
// only. A mono bus runs single precision only.
tresult Vst3Effect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                       SpeakerArrangement* outputs, int32 numOuts) {
  if (phase_ == Phase::kActive || inputs == nullptr || outputs == nullptr || numIns != 1 ||
      numOuts != 1 || inputs[0] != outputs[0] ||
      (inputs[0] != kStereoArrangement && inputs[0] != kMonoArrangement))
    return kResultFalse;
  arrangement_ = inputs[0];
  return kResultTrue;
}

tresult Vst3Effect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
  if ((dir != kInput && dir != kOutput) || index != 0) return kInvalidArgument;
  arr = arrangement_;
  return kResultOk;
}

bool Vst3Effect::arrangementTakes(int32 symbolicSampleSize) const {
  return symbolicSampleSize == kSample32 ||
         (symbolicSampleSize == kSample64 && arrangement_ == kStereoArrangement);
}

tresult Vst3Effect::canProcessSampleSize(int32 symbolicSampleSize) {
  return arrangementTakes(symbolicSampleSize) ? kResultTrue : kResultFalse;
}

uint32 Vst3Effect::getLatencySamples() { return 0; }

uint32 Vst3Effect::getProcessContextRequirements() { return 0; }

// A rate that is NaN, infinite, zero or negative reaches the core as it is; the core reads it
// as 44100 Hz.
tresult Vst3Effect::setupProcessing(ProcessSetup& setup) {
  if (phase_ == Phase::kActive || !arrangementTakes(setup.symbolicSampleSize)) return kResultFalse;
  sampleSize_ = setup.symbolicSampleSize;
  sampleRate_ = setup.sampleRate;
  fadeStep_ = BypassFade::stepFor(sampleRate_);
  return kResultOk;
}

uint32 Vst3Effect::getTailSamples() {
  const PluginSettings settings = processorSettings();
  const ParameterValues values{settings.values[kParamA], settings.values[kParamB],
                               settings.values[kParamC], settings.values[kParamD]};
  const bool usableRate = sampleRate_ > 0.0 && std::isfinite(sampleRate_);
  const double frames = std::ceil(tailSeconds(values, sampleRate_) * (usableRate ? sampleRate_ : 44100.0));
  if (!(frames > 0.0)) return kNoTail;
  return frames < static_cast<double>(kInfiniteTail) ? static_cast<uint32>(frames)
                                                     : kInfiniteTail - 1;
}

// --- Processing -----------------------------------------------------------------------------

PluginSettings Vst3Effect::processorSettings() const {
  PluginSettings settings;
  for (std::size_t i = 0; i < settings.values.size(); ++i)
    settings.values[i] = processorValues_[i].load(kRelaxed);
  settings.bypassed = processorBypassed_.load(kRelaxed);
  return settings;
}

void Vst3Effect::storeProcessorSettings(const PluginSettings& settings) {
  for (std::size_t i = 0; i < settings.values.size(); ++i)
    processorValues_[i].store(settings.values[i], kRelaxed);
  processorBypassed_.store(settings.bypassed, kRelaxed);
}

// Each change is stored as it is applied, so a save made at any time holds what plays.
void Vst3Effect::applyChange(ParamID id, ParamValue value, PluginSettings& settings) {
  if (id == kBypassId) {
    if (std::isnan(value)) return;
    settings.bypassed = bypassFrom(value);
    processorBypassed_.store(settings.bypassed, kRelaxed);
    return;
  }
  const auto parameter = parameterFrom(value);
  if (!parameter || !isOurs(id)) return;
  settings.values[id] = *parameter;
  processorValues_[id].store(*parameter, kRelaxed);
}

// The host's channel arrays for this block, inputs first, or nothing when they do not match
// the arrangement and the sample size or any of them is missing.
template <class Sample>
std::optional<std::array<Sample*, 4>> Vst3Effect::hostChannels(const ProcessData& data) const {
  if (data.numInputs < 1 || data.numOutputs < 1 || data.inputs == nullptr ||
      data.outputs == nullptr)
    return std::nullopt;
  const int32 count = channelCount(arrangement_);
  std::array<Sample*, 4> channels{};
  const AudioBusBuffers* buses[] = {&data.inputs[0], &data.outputs[0]};
  for (std::size_t bus = 0; bus < 2; ++bus) {
    if (buses[bus]->numChannels != count) return std::nullopt;
    Sample* const* arrays = nullptr;
    if constexpr (sizeof(Sample) == sizeof(double))
      arrays = buses[bus]->channelBuffers64;
    else
      arrays = buses[bus]->channelBuffers32;
    if (arrays == nullptr) return std::nullopt;
    for (std::size_t ch = 0; ch < static_cast<std::size_t>(count); ++ch) {
      if (arrays[ch] == nullptr) return std::nullopt;
      channels[bus * 2 + ch] = arrays[ch];
    }
  }
  return channels;
}

// The block in parts split at the frames where parameters change.
template <class Sample>
void Vst3Effect::renderBlock(const std::array<Sample*, 4>& channels, std::int32_t frames,
                             ParameterTimeline& timeline, PluginSettings& settings) {
  const auto apply = [&](ParamID id, ParamValue value) { applyChange(id, value, settings); };
  if (!fadeSettled_) {
    fade_.settle(!settings.bypassed);
    fadeSettled_ = true;
  }
  for (std::int32_t done = 0; done < frames;) {
    timeline.applyUpTo(done, apply);
    const std::int32_t n = std::min(timeline.nextFrame(), frames) - done;
    const BlockCoefficients& c = coefficients_.get(
        sampleRate_, ParameterValues{settings.values[kParamA], settings.values[kParamB],
                                     settings.values[kParamC], settings.values[kParamD]});
    Sample* in[] = {channels[0] + done, channels[1] != nullptr ? channels[1] + done : nullptr};
    Sample* out[] = {channels[2] + done, channels[3] != nullptr ? channels[3] + done : nullptr};
    if constexpr (sizeof(Sample) == sizeof(float)) {
      if (arrangement_ == kMonoArrangement) {
        renderMono(in[0], out[0], n, c, settings.bypassed);
        done += n;
        continue;
      }
    }
    renderStereo<Sample>(in, out, n, c, settings.bypassed);
    done += n;
  }
}

// A host may send a block without buffers, or with none for a bus, only to hand over
// parameter changes: they are applied and nothing else happens. The same holds for buffers
// that do not match the arrangement and the sample size, and for an inactive instance: the
// signal state is untouched by such a block.
tresult Vst3Effect::process(ProcessData& data) {
  PluginSettings settings = processorSettings();
  ParameterTimeline timeline(data.inputParameterChanges, isOurs);
  if (data.numSamples > 0 && phase_ == Phase::kActive &&
      arrangementTakes(data.symbolicSampleSize)) {
    const DefaultSseEnvironment environment;
    if (data.symbolicSampleSize == kSample64) {
      if (const auto channels = hostChannels<double>(data)) {
        renderBlock(*channels, data.numSamples, timeline, settings);
        data.outputs[0].silenceFlags = 0;
      }
    } else if (const auto channels = hostChannels<float>(data)) {
      renderBlock(*channels, data.numSamples, timeline, settings);
      data.outputs[0].silenceFlags = 0;
    }
  }
  timeline.applyAll([&](ParamID id, ParamValue value) { applyChange(id, value, settings); });
  return kResultOk;
}

// The effect keeps running while bypassed, so its histories follow the input and the ramp back
// finds them current rather than holding what played before the bypass.
template <class Sample>
void Vst3Effect::renderStereo(Sample* const* in, Sample* const* out, std::int32_t frames,
                              const BlockCoefficients& c, bool bypassed) {
  const bool enabled = !bypassed;
  if (enabled && fade_.settledAt(true)) {
    processStereo(state_, c, in, out, frames, vectorPath_);
    return;
  }
  Sample effectLeft[kFadeChunkFrames];
  Sample effectRight[kFadeChunkFrames];
  for (std::int32_t done = 0; done < frames;) {
    const std::int32_t n = std::min(frames - done, kFadeChunkFrames);
    const Sample* chunkIn[] = {in[0] + done, in[1] + done};
    Sample* effect[] = {effectLeft, effectRight};
    processStereo(state_, c, chunkIn, effect, n, vectorPath_);
    for (std::int32_t i = 0; i < n; ++i) {
      const Sample dryLeft = BypassFade::usableInput(chunkIn[0][i]);
      const Sample dryRight = BypassFade::usableInput(chunkIn[1][i]);
      const double mix = fade_.advance(enabled, fadeStep_);
      out[0][done + i] = BypassFade::blend(effectLeft[i], dryLeft, mix);
      out[1][done + i] = BypassFade::blend(effectRight[i], dryRight, mix);
    }
    done += n;
  }
}

void Vst3Effect::renderMono(const float* in, float* out, std::int32_t frames,
                            const BlockCoefficients& c, bool bypassed) {
  const bool enabled = !bypassed;
  const auto count = static_cast<std::uint32_t>(frames);
  if (enabled && fade_.settledAt(true)) {
    processChannel(state_.left, state_.phases, c, in, out, count, 1, vectorPath_);
    return;
  }
  float effect[kFadeChunkFrames];
  for (std::int32_t done = 0; done < frames;) {
    const std::int32_t n = std::min(frames - done, kFadeChunkFrames);
    processChannel(state_.left, state_.phases, c, in + done, effect, static_cast<std::uint32_t>(n),
                   1, vectorPath_);
    for (std::int32_t i = 0; i < n; ++i) {
      const float dry = BypassFade::usableInput(in[done + i]);
      out[done + i] = BypassFade::blend(effect[i], dry, fade_.advance(enabled, fadeStep_));
    }
    done += n;
  }
}

// --- State ----------------------------------------------------------------------------------

// The processor's values and switch, as they play.
tresult Vst3Effect::getState(IBStream* state) {
  if (state == nullptr) return kInvalidArgument;
  PluginStateWithBypass bytes = encodePluginSettings(processorSettings());
  int32 written = 0;
  const auto size = static_cast<int32>(bytes.size());
  if (state->write(bytes.data(), size, &written) != kResultOk || written != size)
    return kResultFalse;
  return kResultOk;
}

// One object holds both sides, so a restored state sets what the controller shows too. A
// state that is not ours changes nothing.
tresult Vst3Effect::setState(IBStream* state) {
  const auto settings = readSettings(state);
  if (!settings) return kResultFalse;
  storeProcessorSettings(*settings);
  for (std::size_t i = 0; i < settings->values.size(); ++i)
    controllerValues_[i].store(settings->values[i], kRelaxed);
  controllerValues_[kBypassId].store(settings->bypassed ? 1.0 : 0.0, kRelaxed);
  return kResultOk;
}

tresult Vst3Effect::setComponentState(IBStream* state) {
  const auto settings = readSettings(state);
  if (!settings) return kResultFalse;
  for (std::size_t i = 0; i < settings->values.size(); ++i)
    controllerValues_[i].store(settings->values[i], kRelaxed);
  controllerValues_[kBypassId].store(settings->bypassed ? 1.0 : 0.0, kRelaxed);
  return kResultOk;
}

// --- Parameters -----------------------------------------------------------------------------

int32 Vst3Effect::getParameterCount() { return kVst3ParameterCount; }

tresult Vst3Effect::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
  if (paramIndex < 0 || paramIndex >= kVst3ParameterCount) return kInvalidArgument;
  const auto id = static_cast<ParamID>(paramIndex);
  const bool bypass = id == kBypassId;
  const std::string_view name = bypass ? std::string_view(kBypassName) : kParameters[id].name;
  info.id = id;
  copyToUtf16(name, info.title, std::size(info.title));
  copyToUtf16(name, info.shortTitle, std::size(info.shortTitle));
  copyToUtf16("", info.units, std::size(info.units));
  info.stepCount = bypass ? 1 : 0;
  info.defaultNormalizedValue = bypass ? 0.0 : static_cast<double>(kParameters[id].defaultValue());
  info.unitId = kRootUnitId;
  info.flags = ParameterInfo::kCanAutomate | (bypass ? ParameterInfo::kIsBypass : 0);
  return kResultOk;
}

tresult Vst3Effect::getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                          String128 string) {
  if (!isOurs(id) || string == nullptr || std::isnan(valueNormalized)) return kInvalidArgument;
  if (id == kBypassId) {
    copyToUtf16(bypassFrom(valueNormalized) ? kOn : kOff, string, 128);
    return kResultOk;
  }
  copyToUtf16(parameterDisplayText(*parameterFrom(valueNormalized)).view(), string, 128);
  return kResultOk;
}

tresult Vst3Effect::getParamValueByString(ParamID id, TChar* string,
                                          ParamValue& valueNormalized) {
  if (!isOurs(id)) return kInvalidArgument;
  const auto text = asciiFromUtf16(string, 128);
  if (!text) return kResultFalse;
  if (id == kBypassId && (*text == kOn || *text == kOff)) {
    valueNormalized = *text == kOn ? 1.0 : 0.0;
    return kResultOk;
  }
  const auto value = parseParameterText(*text);
  if (!value) return kResultFalse;
  valueNormalized = id == kBypassId ? (bypassFrom(*value) ? 1.0 : 0.0) : *value;
  return kResultOk;
}

// Every parameter's plain value is its normalised value.
ParamValue Vst3Effect::normalizedParamToPlain(ParamID /*id*/, ParamValue valueNormalized) {
  return valueNormalized;
}

ParamValue Vst3Effect::plainParamToNormalized(ParamID /*id*/, ParamValue plainValue) {
  return plainValue;
}

ParamValue Vst3Effect::getParamNormalized(ParamID id) {
  return isOurs(id) ? controllerValues_[id].load(kRelaxed) : 0.0;
}

tresult Vst3Effect::setParamNormalized(ParamID id, ParamValue value) {
  if (!isOurs(id) || std::isnan(value)) return kInvalidArgument;
  controllerValues_[id].store(std::clamp(value, 0.0, 1.0), kRelaxed);
  return kResultOk;
}

tresult Vst3Effect::setComponentHandler(IComponentHandler* /*handler*/) {
  return kResultOk;  // no editor, so no edits of ours to report
}

IPlugView* Vst3Effect::createView(FIDString /*name*/) { return nullptr; }

}  // namespace ostrel
