/*
 * Drives the VST 3 plug-in behind the renderer's EffectHost interface and prints its description.
 * Opening loads the module, then creates and starts the instances; after that, parameter values
 * queue up until the next block carries them along. Setup refusals and failed processing calls
 * become ToolErrors.
 */
#include "tools/vst3_host.h"

#include <string>
#include <vector>

#include "platform/vst3/host/vst3_instance.h"
#include "platform/vst3/host/vst3_module.h"
#include "platform/vst3/utf16_text.h"
#include "tools/tool_error.h"

namespace ostrel::tool {

namespace {

using vst3host::ParameterPoint;

// A module without a factory can create nothing, so it is turned away here and callers may use the
// factory unchecked, as describeVst3Plugin does.
std::unique_ptr<vst3host::Vst3Module> openModule(const std::filesystem::path& bundle) {
  auto module = std::make_unique<vst3host::Vst3Module>(bundle.string());
  if (module->factory() == nullptr)
    throw ToolError("cannot load the VST 3 plug-in '" + bundle.string() + "': " + module->error());
  return module;
}

class Vst3Host final : public EffectHost {
 public:
  // Leaves the host fully started or throws; a throw part-way destroys the instances made so far
  // and then the module, since those members are already built.
  Vst3Host(const std::filesystem::path& bundle, const HostSettings& settings)
      : module_(openModule(bundle)) {
    const bool stereo = settings.channels == 2;
    if (!stereo && settings.precision == Precision::kDouble)
      throw ToolError("--precision double: the VST 3 plug-in's mono bus, which serves " +
                      std::to_string(settings.channels) +
                      (settings.channels == 1 ? " channel" : " channels") +
                      ", has only a single-precision path");
    const vst3::int32 size =
        settings.precision == Precision::kDouble ? vst3::kSample64 : vst3::kSample32;
    const int instances = stereo ? 1 : settings.channels;
    for (int i = 0; i < instances; ++i) {
      auto& instance = instances_.emplace_back(std::make_unique<vst3host::Vst3Instance>(*module_));
      const std::string name = "the VST 3 plug-in '" + bundle.string() + "'";
      if (!instance->ok()) throw ToolError("cannot load " + name + ": " + instance->error());
      // The bus arrangement has to be settled before start() activates the instance. A stereo
      // instance skips this and keeps the arrangement it was created with.
      if (!stereo && !instance->setArrangement(vst3::kMonoArrangement))
        throw ToolError(name + " refused a mono bus");
      if (!instance->start(settings.sampleRate, settings.maxBlockFrames, size))
        throw ToolError(name + " refused to start at " + std::to_string(settings.sampleRate) +
                        " Hz in " + (size == vst3::kSample64 ? "double" : "single") + " precision");
    }
    channelsPerInstance_ = stereo ? 2 : 1;
  }

  // Nothing reaches the plug-in until the next processing call. Two values set for one parameter
  // are both kept, in call order, and the index serves directly as the VST 3 parameter id.
  void setParameter(ParameterIndex index, float value) override {
    pending_.push_back({static_cast<vst3::ParamID>(index), 0, value});
  }

  void process(const float* const* input, float* const* output, std::int32_t frames) override {
    run(input, output, frames);
  }
  void process(const double* const* input, double* const* output, std::int32_t frames) override {
    run(input, output, frames);
  }

 private:
  template <class Sample>
  void run(const Sample* const* input, Sample* const* output, std::int32_t frames) {
    for (std::size_t i = 0; i < instances_.size(); ++i) {
      // With five channels the instance at i = 3 gets channel 3 alone; with two, the single
      // instance starts at channel 0 and takes both.
      const std::size_t first = i * static_cast<std::size_t>(channelsPerInstance_);
      if (instances_[i]->process(input + first, output + first, channelsPerInstance_, frames,
                                 pending_) != vst3::kResultOk)
        throw ToolError("the VST 3 plug-in failed a processing call");
    }
    // Cleared only after the loop, as each instance must receive the same changes; clearing
    // earlier would leave the later channels on old values.
    pending_.clear();
  }

  // Declared before the instances, which are built from it, so that it is destroyed after them.
  std::unique_ptr<vst3host::Vst3Module> module_;
  std::vector<std::unique_ptr<vst3host::Vst3Instance>> instances_;
  int channelsPerInstance_ = 2;
  std::vector<ParameterPoint> pending_;
};

}  // namespace

// Works on the path's text alone: X.vst3/Contents/x86_64-linux/X.so gives X.vst3.
std::filesystem::path vst3BundleOf(const std::filesystem::path& module) {
  return module.parent_path().parent_path().parent_path();
}

std::unique_ptr<EffectHost> openVst3Instance(const std::filesystem::path& bundle,
                                             const HostSettings& settings) {
  return std::make_unique<Vst3Host>(bundle, settings);
}

void describeVst3Plugin(const std::filesystem::path& bundle, std::ostream& out) {
  const auto module = openModule(bundle);
  vst3::PClassInfo info{};
  module->factory()->getClassInfo(0, &info);
  vst3host::Vst3Instance instance(*module);
  if (!instance.ok()) throw ToolError("cannot load the VST 3 plug-in: " + instance.error());
  // The name and category are fixed-size arrays, so strnlen stops at their end even where no zero
  // closes the text.
  out << "bundle: " << bundle.string() << "\n"
      << "class: " << std::string(info.name, strnlen(info.name, sizeof(info.name))) << " ("
      << std::string(info.category, strnlen(info.category, sizeof(info.category))) << ")\n"
      << "buses: stereo in and out, or mono in and out (single precision)\n"
      << "latency: " << instance.processor()->getLatencySamples() << " frames\n";
  vst3::IEditController* controller = instance.controller();
  const vst3::int32 count = controller != nullptr ? controller->getParameterCount() : 0;
  out << "parameters: " << count << "\n";
  for (vst3::int32 i = 0; i < count; ++i) {
    vst3::ParameterInfo parameter{};
    // A parameter that yields no information is skipped, though the count printed above still
    // includes it.
    if (controller->getParameterInfo(i, parameter) != vst3::kResultOk) continue;
    vst3::String128 shown{};
    controller->getParamStringByValue(parameter.id, parameter.defaultNormalizedValue, shown);
    out << "  " << parameter.id << " " << vst3::asciiFromUtf16(parameter.title, 128).value_or("?")
        << ": default " << vst3::asciiFromUtf16(shown, 128).value_or("?")
        << ((parameter.flags & vst3::ParameterInfo::kIsBypass) != 0 ? " (bypass)" : "") << "\n";
  }
}

}  // namespace ostrel::tool
