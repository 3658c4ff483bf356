#include "clap/plugin_instance.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "clap/state_stream.h"
#include "common/parameter_text.h"
#include "common/plugin_state.h"
#include "core/sse_environment.h"
#include "core/tail_length.h"

namespace ostrel::clap {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
// The core counts frames in 32-bit signed integers; CLAP in unsigned ones.
constexpr std::uint32_t kMaxFramesPerCoreCall = 1u << 30;
// Below this a rate is no rate a host can mean; the other formats refuse it too.
constexpr double kLowestSampleRate = 1.0;

bool isParameter(clap_id id) { return id < static_cast<clap_id>(kNumParameters); }

float& valueOf(ParameterValues& values, clap_id id) {
  switch (id) {
    case kParamA:
      return values.downRez;
    case kParamB:
      return values.bright;
    case kParamC:
      return values.bassis;
    default:
      return values.output;
  }
}

bool sameBits(const ParameterValues& a, const ParameterValues& b) {
  return std::bit_cast<std::array<std::uint32_t, 4>>(a) ==
         std::bit_cast<std::array<std::uint32_t, 4>>(b);
}

// The buffers of a call, when they are ones the plug-in can serve: one stereo port each way
// with both channels there, of one sample size (64-bit where the host gives it both ways).
enum class SampleSize { kNone, kSingle, kDouble };

SampleSize sampleSizeOf(const clap_process& p) {
  if (p.audio_inputs_count < 1 || p.audio_outputs_count < 1 || p.audio_inputs == nullptr ||
      p.audio_outputs == nullptr)
    return SampleSize::kNone;
  const clap_audio_buffer& in = p.audio_inputs[0];
  const clap_audio_buffer& out = p.audio_outputs[0];
  if (in.channel_count < 2 || out.channel_count < 2) return SampleSize::kNone;
  const auto both = [](auto* const* channels) {
    return channels != nullptr && channels[0] != nullptr && channels[1] != nullptr;
  };
  if (both(in.data64) && both(out.data64)) return SampleSize::kDouble;
  if (both(in.data32) && both(out.data32)) return SampleSize::kSingle;
  return SampleSize::kNone;
}

template <class Sample>
Sample* const* channelsOf(const clap_audio_buffer& buffer) {
  if constexpr (sizeof(Sample) == 8)
    return buffer.data64;
  else
    return buffer.data32;
}

}  // namespace

PluginInstance::PluginInstance(const clap_host* host, VectorPath vectorPath)
    : host_(host),
      parameters_{kParameters[kParamA].defaultValue(), kParameters[kParamB].defaultValue(),
                  kParameters[kParamC].defaultValue(), kParameters[kParamD].defaultValue()},
      vectorPath_(vectorPath),
      initialState_(makeStereoState()),  // zeroed, noise words drawn from rand: left, then right
      state_(initialState_) {
  reportedTail_ = tailFrames();
}

// A host's extensions may be asked for from init on, not before.
void PluginInstance::init() {
  threads_.attach(host_);
  threads_.expectMain("Ostrel: clap_plugin.init called off the main thread");
  hostParams_ = static_cast<const clap_host_params*>(host_->get_extension(host_, CLAP_EXT_PARAMS));
  if (hostParams_ != nullptr && hostParams_->rescan == nullptr) hostParams_ = nullptr;
  hostTail_ = static_cast<const clap_host_tail*>(host_->get_extension(host_, CLAP_EXT_TAIL));
  if (hostTail_ != nullptr && hostTail_->changed == nullptr) hostTail_ = nullptr;
}

// Every activation starts from the state the instance was created with, noise words included:
// a host activates anew for a new rate, and histories from another rate mean nothing at this
// one. The block sizes need nothing: the processing holds no buffers.
bool PluginInstance::activate(double sampleRate, std::uint32_t /*minFrames*/,
                              std::uint32_t /*maxFrames*/) {
  threads_.expectMain("Ostrel: clap_plugin.activate called off the main thread");
  if (!(sampleRate >= kLowestSampleRate && sampleRate <= std::numeric_limits<double>::max()))
    return false;
  sampleRate_.store(sampleRate, kRelaxed);
  state_ = initialState_;
  tailValues_ = readParameters();
  reportedTail_ = tailFrames();
  active_.store(true, kRelaxed);
  return true;
}

void PluginInstance::deactivate() {
  threads_.expectMain("Ostrel: clap_plugin.deactivate called off the main thread");
  active_.store(false, kRelaxed);
}

bool PluginInstance::startProcessing() {
  threads_.expectAudio("Ostrel: clap_plugin.start_processing called off the audio thread");
  return true;
}

void PluginInstance::stopProcessing() {
  threads_.expectAudio("Ostrel: clap_plugin.stop_processing called off the audio thread");
}

// Histories, phases and noise words back to where a fresh instance starts.
void PluginInstance::reset() {
  threads_.expectAudio("Ostrel: clap_plugin.reset called off the audio thread");
  state_ = initialState_;
}

ParameterValues PluginInstance::readParameters() const {
  return {parameters_[kParamA].load(kRelaxed), parameters_[kParamB].load(kRelaxed),
          parameters_[kParamC].load(kRelaxed), parameters_[kParamD].load(kRelaxed)};
}

// A value is stored as the single-precision number nearest the host's double, unclamped, as
// the VST 2 plug-in stores what its host sets.
bool PluginInstance::applyEvent(const clap_event_header* event, ParameterValues& values) {
  if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID ||
      event->type != CLAP_EVENT_PARAM_VALUE || event->size < sizeof(clap_event_param_value))
    return false;
  const auto* change = reinterpret_cast<const clap_event_param_value*>(event);
  if (!isParameter(change->param_id)) return false;
  const auto value = static_cast<float>(change->value);
  parameters_[change->param_id].store(value, kRelaxed);
  valueOf(values, change->param_id) = value;
  return true;
}

template <class Sample>
void PluginInstance::render(const clap_audio_buffer& in, const clap_audio_buffer& out,
                            std::uint32_t from, std::uint32_t frames,
                            const ParameterValues& values) {
  const BlockCoefficients& c = coefficients_.get(sampleRate_.load(kRelaxed), values);
  Sample* const* input = channelsOf<Sample>(in);
  Sample* const* output = channelsOf<Sample>(out);
  for (std::uint32_t done = 0; done < frames;) {
    const std::uint32_t n = std::min(frames - done, kMaxFramesPerCoreCall);
    const Sample* inputs[] = {input[0] + from + done, input[1] + from + done};
    Sample* outputs[] = {output[0] + from + done, output[1] + from + done};
    processStereo(state_, c, inputs, outputs, static_cast<std::int32_t>(n), vectorPath_);
    done += n;
  }
}

// Each parameter event takes effect at its own frame: the block is rendered in pieces between
// the events' times. Events come sorted by time; one that is not, or that lies past the block,
// takes effect where the rendering stands (past the block: from the next call on). Buffers the
// plug-in cannot serve still have their events applied, and the call reports an error.
clap_process_status PluginInstance::process(const clap_process* p) noexcept {
  const bool onAudioThread =
      threads_.expectAudio("Ostrel: clap_plugin.process called off the audio thread");
  if (p == nullptr) return CLAP_PROCESS_ERROR;
  const DefaultSseEnvironment environment;
  const SampleSize size = sampleSizeOf(*p);
  const std::uint32_t frames = size == SampleSize::kNone ? 0 : p->frames_count;
  ParameterValues values = readParameters();
  std::uint32_t at = 0;
  const auto renderUpTo = [&](std::uint32_t until) {
    if (until <= at) return;
    if (size == SampleSize::kDouble)
      render<double>(p->audio_inputs[0], p->audio_outputs[0], at, until - at, values);
    else
      render<float>(p->audio_inputs[0], p->audio_outputs[0], at, until - at, values);
    at = until;
  };
  const clap_input_events* events = p->in_events;
  const std::uint32_t count =
      events != nullptr && events->size != nullptr && events->get != nullptr ? events->size(events)
                                                                             : 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const clap_event_header* event = events->get(events, i);
    if (event == nullptr) continue;
    renderUpTo(std::min(event->time, frames));
    applyEvent(event, values);
  }
  renderUpTo(frames);
  if (size == SampleSize::kNone) return CLAP_PROCESS_ERROR;
  p->audio_outputs[0].constant_mask = 0;
  if (onAudioThread) noteTail(values);
  return CLAP_PROCESS_CONTINUE;
}

// The host hears of a new tail on the audio thread, where CLAP wants it; it is computed anew
// only when a value changed.
void PluginInstance::noteTail(const ParameterValues& values) {
  if (sameBits(values, tailValues_)) return;
  tailValues_ = values;
  // From the cache: the values' coefficients, which the next call needs anyway.
  const std::uint32_t tail = ostrel::tailFrames(coefficients_.get(sampleRate_.load(kRelaxed), values));
  if (tail == reportedTail_) return;
  reportedTail_ = tail;
  if (hostTail_ != nullptr) hostTail_->changed(host_);
}

bool PluginInstance::parameterInfo(std::uint32_t index, clap_param_info* info) const {
  threads_.expectMain("Ostrel: clap_plugin_params.get_info called off the main thread");
  if (info == nullptr || index >= static_cast<std::uint32_t>(kNumParameters)) return false;
  const ParameterSpec& spec = kParameters[index];
  *info = clap_param_info{};
  info->id = static_cast<clap_id>(spec.index);
  info->flags = CLAP_PARAM_IS_AUTOMATABLE;
  info->cookie = nullptr;
  spec.name.copy(info->name, sizeof info->name - 1);
  info->min_value = 0.0;
  info->max_value = 1.0;
  info->default_value = spec.defaultValue();
  return true;
}

bool PluginInstance::parameterValue(clap_id id, double* value) const {
  threads_.expectMain("Ostrel: clap_plugin_params.get_value called off the main thread");
  if (value == nullptr || !isParameter(id)) return false;
  *value = parameters_[id].load(kRelaxed);
  return true;
}

// The VST 2 display of the value as the plug-in would store it; cut to the host's buffer.
bool PluginInstance::valueToText(clap_id id, double value, char* text,
                                 std::uint32_t capacity) const {
  threads_.expectMain("Ostrel: clap_plugin_params.value_to_text called off the main thread");
  if (text == nullptr || capacity == 0 || !isParameter(id)) return false;
  const ParameterText shown = parameterDisplayText(static_cast<float>(value));
  const std::string_view view = shown.view();
  const std::size_t n = std::min<std::size_t>(view.size(), capacity - 1);
  std::memcpy(text, view.data(), n);
  text[n] = '\0';
  return true;
}

bool PluginInstance::textToValue(clap_id id, const char* text, double* value) const {
  threads_.expectMain("Ostrel: clap_plugin_params.text_to_value called off the main thread");
  if (text == nullptr || value == nullptr || !isParameter(id)) return false;
  const std::optional<float> parsed = parseParameterText(text);
  if (!parsed) return false;
  *value = *parsed;
  return true;
}

// Outside processing the host hands its parameter events here; there is no audio to split.
void PluginInstance::flush(const clap_input_events* in) {
  if (active_.load(kRelaxed))
    threads_.expectAudio("Ostrel: clap_plugin_params.flush called off the audio thread while active");
  else
    threads_.expectMain("Ostrel: clap_plugin_params.flush called off the main thread while inactive");
  if (in == nullptr || in->size == nullptr || in->get == nullptr) return;
  ParameterValues values = readParameters();
  const std::uint32_t count = in->size(in);
  for (std::uint32_t i = 0; i < count; ++i) applyEvent(in->get(in, i), values);
}

bool PluginInstance::saveState(const clap_ostream* stream) const {
  threads_.expectMain("Ostrel: clap_plugin_state.save called off the main thread");
  const ParameterValues v = readParameters();
  const PluginState state = encodePluginState({v.downRez, v.bright, v.bassis, v.output});
  return writeStream(stream, state);
}

// All or nothing: a stream that fails, or holds anything but one whole state of ours, changes
// no value.
bool PluginInstance::loadState(const clap_istream* stream) {
  const bool onMainThread =
      threads_.expectMain("Ostrel: clap_plugin_state.load called off the main thread");
  const std::optional<StreamBytes> read = readStream(stream);
  if (!read) return false;
  const auto values = decodePluginState(read->view());
  if (!values) return false;
  for (std::size_t i = 0; i < parameters_.size(); ++i) parameters_[i].store((*values)[i], kRelaxed);
  if (hostParams_ != nullptr && onMainThread) hostParams_->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
  return true;
}

// At the rate of the last activation (44100 before the first). One power function: the host
// asks now and then, and the audio thread asks only when a value changed (noteTail).
std::uint32_t PluginInstance::tailFrames() const {
  return ostrel::tailFrames(readParameters(), sampleRate_.load(kRelaxed));
}

}  // namespace ostrel::clap
