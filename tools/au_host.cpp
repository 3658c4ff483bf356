/*
 * Runs an Audio Unit as one of the tool's effect hosts and prints a description of it. Both paths
 * first open an instance from the plug-in library; for processing, the stream format and the
 * maximum slice are set before the unit is initialised, and each process call then points two
 * reusable buffer lists at the caller's channels and renders. A status other than noErr becomes a
 * ToolError in nearly all calls, while the description prints a missing latency or tail time as
 * text and goes on.
 */
#include "tools/au_host.h"

#include <cstdio>
#include <string>
#include <vector>

#include "au/OstrelRegistration.h"
#include "audio_unit_host.h"
#include "tools/tool_error.h"

namespace ostrel::tool {

namespace {

// What the bundle's Info.plist announces: the component a host registers and opens.
constexpr AudioComponentDescription kDescription{kOstrelComponentType, kOstrelComponentSubType,
                                                 kOstrelComponentManufacturer, 0, 0};
constexpr au_host::ComponentEntry kEntry{kDescription, kOstrelComponentName, kOstrelVersion,
                                         kOstrelEntryName};

// `what` completes the sentence "the Audio Unit refused ...", so callers pass a noun phrase or an
// infinitive such as "to render".
void check(OSStatus status, const std::string& what) {
  if (status != noErr)
    throw ToolError("the Audio Unit refused " + what + " (status " + std::to_string(status) + ")");
}

// An open instance: the factory registered as the framework registers a bundle's, and an
// instance made by it; closed when this goes away.
class OpenUnit {
 public:
  explicit OpenUnit(const PluginLibrary& library) {
    library.symbol(std::string(kOstrelEntryName).c_str());  // says which export is missing
    std::string error;
    component_ = au_host::loadComponent(library.path().string(), kEntry, error);
    // A null component is the failure signal here, and `error` then holds the reason. Opening the
    // instance fails separately, with a status instead of a text.
    if (component_ == nullptr)
      throw ToolError("cannot load the Audio Unit '" + library.path().string() + "': " + error);
    const OSStatus status = unit_.open(component_);
    if (status != noErr)
      throw ToolError("cannot load the Audio Unit '" + library.path().string() +
                      "': opening an instance failed (status " + std::to_string(status) + ")");
  }
  AudioComponent component() const { return component_; }
  au_host::HostedUnit& operator*() { return unit_; }
  au_host::HostedUnit* operator->() { return &unit_; }

 private:
  // Filled in by the constructor body and kept because the registered version is asked of the
  // component, not of the instance.
  AudioComponent component_ = nullptr;
  au_host::HostedUnit unit_;  // closes itself
};

class AudioUnitInstance final : public EffectHost {
 public:
  // The order matters: a unit takes its stream format and slice limit while it is uninitialised,
  // and initialising allocates for them. If a step throws, this destructor does not run, but the
  // already built unit_ member is still destroyed and closes the instance.
  AudioUnitInstance(const PluginLibrary& library, const HostSettings& settings)
      : unit_(library), channels_(static_cast<UInt32>(settings.channels)) {
    // Refused before any format is set, so the double overload of process can only be reached by a
    // caller that ignores the precision it asked for.
    if (settings.precision != Precision::kSingle)
      throw ToolError("the Audio Unit has only a single-precision path");
    // One buffer per channel, the format's default layout; then the initialisation makes and
    // resets one kernel per channel, in channel order.
    check(unit_->setFormat(settings.sampleRate, channels_),
          "a stream format of " + std::to_string(settings.channels) + " channels at " +
              std::to_string(static_cast<long>(settings.sampleRate)) + " Hz");
    check(unit_->setMaximumFramesPerSlice(static_cast<UInt32>(settings.maxBlockFrames)),
          "a maximum of " + std::to_string(settings.maxBlockFrames) + " frames per call");
    check(unit_->initialize(), "to initialise");
  }

  // The body runs before the members are destroyed, so the unit is uninitialised first and closed
  // by unit_ afterwards.
  ~AudioUnitInstance() override { unit_->uninitialize(); }

  // The parameter index is used unchanged as the unit's parameter ID, so the two numberings have
  // to stay the same.
  void setParameter(ParameterIndex index, float value) override {
    check(unit_->setParameter(static_cast<AudioUnitParameterID>(index), value), "a parameter value");
  }

  // `frames` must not exceed the maxBlockFrames given at construction, because that is the slice
  // limit the unit was initialised with. `input` and `output` need one pointer for each of the
  // channels.
  void process(const float* const* input, float* const* output, std::int32_t frames) override {
    const auto count = static_cast<UInt32>(frames);
    // A render of no frames would still take this sample time, and the next call would be
    // skipped as its repeat.
    if (count == 0) return;
    // The buffer list's pointers are not const, but the unit only reads its input.
    in_.point(const_cast<Float32* const*>(input), count);
    out_.point(output, count);
    check(unit_->render(in_.list(), out_.list(), count), "to render");
  }

  void process(const double* const*, double* const*, std::int32_t) override {
    throw ToolError("the Audio Unit has only a single-precision path");
  }

 private:
  // Members are initialised in this order. channels_ has to stay above the two buffer lists, whose
  // initialisers read it to size themselves.
  OpenUnit unit_;
  UInt32 channels_;
  // Made once, pointed at each call's buffers.
  au_host::BufferList in_{nullptr, channels_, 0};
  au_host::BufferList out_{nullptr, channels_, 0};
};

// Takes the code's bytes from the highest down, so 0x61756678 gives "aufx". Bytes outside
// printable ASCII become '?', which keeps control characters out of the printed description
// whether char is signed or not.
std::string fourCharacters(UInt32 code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((code >> shift) & 0xFFu);
    text += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return text;
}

// `value` is only looked at when the query succeeded: 0.5 with unit "s" gives "0.5 s", while a
// failed query shows its status instead of a misleading 0.
std::string statusOrValue(OSStatus status, double value, const char* unit) {
  if (status != noErr) return "not given (status " + std::to_string(status) + ")";
  char text[48];
  std::snprintf(text, sizeof text, "%g %s", value, unit);
  return text;
}

}  // namespace

std::unique_ptr<EffectHost> openAudioUnitInstance(const PluginLibrary& library, const HostSettings& settings) {
  return std::make_unique<AudioUnitInstance>(library, settings);
}

void describeAudioUnit(const PluginLibrary& library, std::ostream& out) {
  OpenUnit unit(library);
  // A component's version is its registration's, as the bundle's Info.plist gives it.
  UInt32 registeredVersion = 0;
  // The version is shown as eight hexadecimal digits, so a value of 0x00010203 keeps its leading
  // zeros.
  AudioComponentGetVersion(unit.component(), &registeredVersion);
  char version[16];
  std::snprintf(version, sizeof version, "0x%08X", static_cast<unsigned>(registeredVersion));
  Float64 latency = 0.0;
  const OSStatus latencyStatus = unit->getProperty(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, latency);
  Float64 tail = 0.0;
  const OSStatus tailStatus = unit->getProperty(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, tail);
  UInt32 channelTableSize = 0;
  // Only the property's existence matters here, so its size is asked for and the table itself is
  // not read. An error is taken to mean that the unit publishes no table.
  const OSStatus channelTable = AudioUnitGetPropertyInfo(unit->unit(), kAudioUnitProperty_SupportedNumChannels,
                                                         kAudioUnitScope_Global, 0, &channelTableSize, nullptr);

  out << "format: Audio Unit, entry " << kOstrelEntryName << "\n"
      << "component: '" << fourCharacters(kDescription.componentType) << "' '"
      << fourCharacters(kDescription.componentSubType) << "' '"
      << fourCharacters(kDescription.componentManufacturer) << "', " << kOstrelComponentName << "\n"
      << "version: " << version << "\n"
      << "latency: " << statusOrValue(latencyStatus, latency, "s") << "\n"
      << "tail time: " << statusOrValue(tailStatus, tail, "s") << "\n"
      << "channels: "
      << (channelTable == noErr ? "as listed by the unit"
                                : "any count, the same on input and output (one kernel per channel)")
      << "\n";

  // The list is fetched in two steps, since its length is not known beforehand: first the size in
  // bytes, then the IDs. With 4-byte IDs, a size of 16 gives a vector of four.
  UInt32 listSize = 0;
  check(AudioUnitGetPropertyInfo(unit->unit(), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0,
                                 &listSize, nullptr),
        "the parameter list");
  std::vector<AudioUnitParameterID> ids(listSize / sizeof(AudioUnitParameterID));
  // The size argument works both ways: it goes in as the room available and comes back as the
  // bytes written, hence a copy of its own.
  UInt32 size = listSize;
  check(AudioUnitGetProperty(unit->unit(), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0,
                             ids.data(), &size),
        "the parameter list");
  out << "parameters: " << ids.size() << "\n"
      << "  id  name      min  max  default     value       unit  flags\n";
  for (const AudioUnitParameterID id : ids) {
    AudioUnitParameterInfo info{};
    check(unit->getProperty(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, info),
          "the information of parameter " + std::to_string(id));
    AudioUnitParameterValue value = 0.0f;
    check(unit->getParameter(id, value), "parameter " + std::to_string(id));
    // The name is a fixed array that the unit fills, so a terminator is forced into its last byte
    // before it is printed with %s.
    info.name[sizeof info.name - 1] = '\0';
    char line[200];
    std::snprintf(line, sizeof line, "  %-2u  %-8s  %-3g  %-3g  %-10.7g  %-10.7g  %-4u  0x%08X\n",
                  static_cast<unsigned>(id), info.name, static_cast<double>(info.minValue),
                  static_cast<double>(info.maxValue), static_cast<double>(info.defaultValue),
                  static_cast<double>(value), static_cast<unsigned>(info.unit),
                  static_cast<unsigned>(info.flags));
    out << line;
  }
}

}  // namespace ostrel::tool
