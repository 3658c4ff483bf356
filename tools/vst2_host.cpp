/*
 * Drives a VST 2 plug-in from its entry point to its close, in two layers. The inner class owns
 * the effect record and pairs effOpen with effClose; the outer one adds the checks, the setup and
 * the start and stop calls that processing needs. The plug-in's questions come back through a
 * static callback, which finds the settings through the record's `user` pointer, so those settings
 * must outlive the record. Describing a plug-in uses the inner layer alone and never starts
 * processing.
 */
#include "tools/vst2_host.h"

#include <array>
#include <cstdio>
#include <string>

#include "platform/vst2/aeffect.h"
#include "platform/vst2/opcodes.h"
#include "platform/vst2/plug_category.h"
#include "platform/vst2/text_limits.h"
#include "tools/tool_error.h"

namespace ostrel::tool {

namespace {

using vst2::AEffect;

constexpr std::int32_t kProcessLevelOffline = 4;  // audioMasterGetCurrentProcessLevel's answer
constexpr std::int32_t kPrecisionSingle = 0;      // effSetProcessPrecision's values
constexpr std::int32_t kPrecisionDouble = 1;
// Host text buffers are given well beyond every limit: a plug-in must write at most limit + 1.
constexpr std::size_t kTextBufferSize = 256;

// What the plug-in may ask of its host while it lives. During the entry call the record does
// not exist yet; afterwards `user` points at the settings of the instance.
std::intptr_t hostCallback(AEffect* effect, std::int32_t opcode, std::int32_t, std::intptr_t,
                           void*, float) {
  // Null settings are a normal case: until the constructor has filled in `user`, the rate and
  // block size are answered with 0, meaning not known yet.
  const auto* settings = effect != nullptr ? static_cast<const HostSettings*>(effect->user) : nullptr;
  switch (opcode) {
    case vst2::audioMasterVersion: return vst2::kVstVersion;
    case vst2::audioMasterGetSampleRate:
      // The answer is an integer, so a fractional sample rate loses its fraction here;
      // effSetSampleRate later carries it as a float.
      return settings != nullptr ? static_cast<std::intptr_t>(settings->sampleRate) : 0;
    case vst2::audioMasterGetBlockSize: return settings != nullptr ? settings->maxBlockFrames : 0;
    case vst2::audioMasterGetCurrentProcessLevel: return kProcessLevelOffline;
    default: return 0;  // automation notices, idle, time info: nothing a file render needs
  }
}

// One instance from the entry point to effClose. Opening it is the entry call and effOpen.
class Vst2Plugin {
 public:
  // Keeps the settings pointer without copying what it points to. If either check throws, the
  // destructor does not run, so effClose is sent only to a record that passed both.
  explicit Vst2Plugin(const PluginLibrary& library, const HostSettings* settings) {
    using Entry = AEffect* (*)(vst2::audioMasterCallback);
    const auto entry = reinterpret_cast<Entry>(library.symbol("VSTPluginMain"));
    effect_ = entry(hostCallback);
    const std::string name = "the VST 2 plug-in '" + library.path().string() + "'";
    if (effect_ == nullptr) throw ToolError("cannot load " + name + ": VSTPluginMain gave no instance");
    // The magic number is tested before anything is written to the record or called through it,
    // since other memory would hold no valid dispatcher.
    if (effect_->magic != vst2::kEffectMagic)
      throw ToolError("cannot load " + name + ": VSTPluginMain gave no VST 2 effect record");
    // Must come before effOpen, during which the plug-in may already ask for the sample rate or
    // block size. The cast only fits the field's type; the callback reads the settings as const.
    effect_->user = const_cast<HostSettings*>(settings);
    dispatch(vst2::effOpen);
  }
  ~Vst2Plugin() { dispatch(vst2::effClose); }

  // A copy would share the record, and effClose would then be sent twice.
  Vst2Plugin(const Vst2Plugin&) = delete;
  Vst2Plugin& operator=(const Vst2Plugin&) = delete;

  std::intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                         void* ptr = nullptr, float opt = 0.0f) const {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
  }

  // A text answer, through a buffer larger than any the plug-in may fill.
  std::string text(std::int32_t opcode, std::int32_t index = 0) const {
    // Zero-filled, so a plug-in that ignores the opcode and writes nothing yields an empty string.
    std::array<char, kTextBufferSize> buffer{};
    dispatch(opcode, index, 0, buffer.data());
    // Ends the text inside the buffer even if the plug-in filled it without a terminator.
    buffer.back() = '\0';
    return buffer.data();
  }

  AEffect& effect() const { return *effect_; }

 private:
  AEffect* effect_ = nullptr;
};

// Adapts an opened plug-in to the EffectHost interface: construction leaves it running and
// destruction stops it, so processing calls need no further setup.
class Vst2Instance final : public EffectHost {
 public:
  // Every check comes before the first setup call. A throw from one still destroys `plugin_`,
  // which sends effClose, but skips this class's destructor, so a plug-in that was never started
  // gets no stop calls.
  Vst2Instance(const PluginLibrary& library, const HostSettings& settings)
      : settings_(settings), plugin_(library, &settings_) {
    const AEffect& effect = plugin_.effect();
    // Both sides must match exactly: with 2 channels asked for, a plug-in with 1 input and 2
    // outputs is refused.
    if (effect.numInputs != settings_.channels || effect.numOutputs != settings_.channels)
      throw ToolError("the VST 2 plug-in has " + std::to_string(effect.numInputs) + " inputs and " +
                      std::to_string(effect.numOutputs) + " outputs, not " +
                      std::to_string(settings_.channels));
    const bool isDouble = settings_.precision == Precision::kDouble;
    // Only the precision asked for is checked, so callers must use the process overload that
    // matches the settings; the other entry may not be there.
    const std::int32_t needed = isDouble ? vst2::effFlagsCanDoubleReplacing : vst2::effFlagsCanReplacing;
    if ((effect.flags & needed) == 0)
      throw ToolError(std::string("the VST 2 plug-in has no ") +
                      (isDouble ? "double" : "single") + "-precision processing");
    // The calls a DAW makes before playback, in the usual order.
    plugin_.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(settings_.sampleRate));
    plugin_.dispatch(vst2::effSetBlockSize, 0, settings_.maxBlockFrames);
    plugin_.dispatch(vst2::effSetProcessPrecision, 0, isDouble ? kPrecisionDouble : kPrecisionSingle);
    // Value 1 resumes the plug-in and 0 suspends it. Rate, block size and precision are set first,
    // while it is still suspended.
    plugin_.dispatch(vst2::effMainsChanged, 0, 1);
    plugin_.dispatch(vst2::effStartProcess);
  }

  // Undoes the start in reverse order. The members go after this body, so effClose follows the
  // suspend.
  ~Vst2Instance() override {
    plugin_.dispatch(vst2::effStopProcess);
    plugin_.dispatch(vst2::effMainsChanged, 0, 0);
  }

  // The index is passed on without a range check.
  void setParameter(ParameterIndex index, float value) override {
    plugin_.effect().setParameter(&plugin_.effect(), index, value);
  }

  // The interface's arrays are not const, but a plug-in only reads its inputs.
  void process(const float* const* input, float* const* output, std::int32_t frames) override {
    AEffect& effect = plugin_.effect();
    effect.processReplacing(&effect, const_cast<float**>(input), const_cast<float**>(output), frames);
  }
  void process(const double* const* input, double* const* output, std::int32_t frames) override {
    AEffect& effect = plugin_.effect();
    effect.processDoubleReplacing(&effect, const_cast<double**>(input), const_cast<double**>(output), frames);
  }

 private:
  // This is the instance's own copy, so the caller's settings may go away. Being declared first,
  // it is also destroyed last and is still there during effClose.
  HostSettings settings_;  // before plugin_: the plug-in may ask for it while it opens
  Vst2Plugin plugin_;
};

// Reads the code from its highest byte down: 0x41626331 becomes "Abc1". Bytes outside printable
// ASCII turn into '?', so the result has four characters whatever the code.
std::string fourCharacters(std::int32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((static_cast<std::uint32_t>(code) >> shift) & 0xFFu);
    text += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return text;
}

// Names the known bits in table order, separated by commas. Unknown bits are passed over, and no
// known bit gives an empty string; the caller prints the raw value beside it.
std::string flagNames(std::int32_t flags) {
  constexpr std::array<std::pair<std::int32_t, const char*>, 6> kNames{{
      {vst2::effFlagsHasEditor, "editor"},
      {vst2::effFlagsCanReplacing, "single-precision replacing"},
      {vst2::effFlagsCanDoubleReplacing, "double-precision replacing"},
      {vst2::effFlagsProgramChunks, "state as chunks"},
      {vst2::effFlagsIsSynth, "instrument"},
      {vst2::effFlagsNoSoundInStop, "silent in stop"},
  }};
  std::string names;
  for (const auto& [bit, name] : kNames)
    if ((flags & bit) != 0) names += (names.empty() ? "" : ", ") + std::string(name);
  return names;
}

}  // namespace

std::unique_ptr<EffectHost> openVst2Instance(const PluginLibrary& library, const HostSettings& settings) {
  return std::make_unique<Vst2Instance>(library, settings);
}

// Opens the plug-in without the channel and precision checks, so one that could not be rendered
// through can still be described.
void describeVst2Plugin(const PluginLibrary& library, std::ostream& out) {
  // These values only answer the callback's questions. Declared before the plug-in, they outlive
  // its effClose.
  const HostSettings settings{2, 44100.0, 512, Precision::kSingle};
  const Vst2Plugin plugin(library, &settings);
  const AEffect& effect = plugin.effect();
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(effect.uniqueID));
  char flags[16];
  std::snprintf(flags, sizeof flags, "0x%04X", static_cast<unsigned>(effect.flags));
  const std::intptr_t category = plugin.dispatch(vst2::effGetPlugCategory);

  out << "format: VST 2, interface version " << plugin.dispatch(vst2::effGetVstVersion) << "\n"
      << "effect: " << plugin.text(vst2::effGetEffectName) << "\n"
      << "vendor: " << plugin.text(vst2::effGetVendorString) << "\n"
      << "product: " << plugin.text(vst2::effGetProductString) << "\n"
      << "vendor version: " << plugin.dispatch(vst2::effGetVendorVersion) << "\n"
      << "unique id: '" << fourCharacters(effect.uniqueID) << "' (" << code << ")\n"
      << "category: " << category << (category == vst2::kPlugCategEffect ? " (effect)" : "") << "\n"
      << "channels: " << effect.numInputs << " in, " << effect.numOutputs << " out\n"
      << "flags: " << flags << " (" << flagNames(effect.flags) << ")\n"
      << "programs: " << effect.numPrograms << ", current name '" << plugin.text(vst2::effGetProgramName) << "'\n"
      << "latency: " << effect.initialDelay << " frames\n"
      << "can do:";
  const char* separator = " ";
  for (const char* capability : {"plugAsChannelInsert", "plugAsSend", "x2in2out", "x1in1out", "receiveVstMidiEvent"}) {
    // The answer has three states: positive is yes, negative is no, and zero means the plug-in
    // does not say. The cast is needed because the dispatcher takes a plain void pointer.
    const std::intptr_t answer = plugin.dispatch(vst2::effCanDo, 0, 0, const_cast<char*>(capability));
    out << separator << capability << (answer > 0 ? " yes" : answer < 0 ? " no" : " unknown");
    separator = ", ";
  }
  out << "\nparameters: " << effect.numParams << "\n";
  out << "  index  name      default     display   label\n";
  // Nothing has set a parameter on this fresh instance, so its current values are the defaults the
  // heading promises.
  for (std::int32_t i = 0; i < effect.numParams; ++i) {
    char line[160];
    // The widths pad short texts but do not cut long ones; the buffer size is what bounds the row.
    std::snprintf(line, sizeof line, "  %-5d  %-8s  %-10.7g  %-8s  %s\n", i,
                  plugin.text(vst2::effGetParamName, i).c_str(),
                  static_cast<double>(effect.getParameter(const_cast<AEffect*>(&effect), i)),
                  plugin.text(vst2::effGetParamDisplay, i).c_str(),
                  plugin.text(vst2::effGetParamLabel, i).c_str());
    out << line;
  }
}

}  // namespace ostrel::tool
