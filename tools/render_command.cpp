#include "tools/render_command.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tools/audio_file_reader.h"
#include "tools/audio_file_writer.h"
#include "tools/au_host.h"
#include "tools/automation.h"
#include "tools/demo_signal.h"
#include "tools/interrupt_guard.h"
#include "tools/output_format.h"
#include "tools/plugin_library.h"
#include "tools/progress_bar.h"
#include "tools/replacement_file.h"
#include "tools/signal_meter.h"
#include "tools/tool_error.h"
#include "tools/vst2_host.h"

namespace ostrel::tool {

namespace {

std::unique_ptr<AudioSource> openSource(const RenderOptions& options) {
  if (options.input) return std::make_unique<AudioFileReader>(*options.input);
  return std::make_unique<DemoSource>();
}

PluginFormat choosePluginFormat(const RenderOptions& options, int channels) {
  const PluginFormat via =
      options.via.value_or(channels == 2 ? PluginFormat::kVst2 : PluginFormat::kAudioUnit);
  if (via == PluginFormat::kVst2 && channels != 2)
    throw ToolError("the VST 2 plug-in is stereo only, and the input has " +
                    std::to_string(channels) + (channels == 1 ? " channel" : " channels") +
                    " (leave out --via vst2, or use --via au)");
  if (via == PluginFormat::kAudioUnit && options.precision == Precision::kDouble)
    throw ToolError("--precision double: the Audio Unit has only a single-precision path");
  return via;
}

std::unique_ptr<EffectHost> openInstance(PluginFormat via, const PluginLibrary& library,
                                         const HostSettings& settings) {
  return via == PluginFormat::kVst2 ? openVst2Instance(library, settings)
                                    : openAudioUnitInstance(library, settings);
}

// Planar buffers for the plug-in and the pointer arrays that a processing call takes.
template <class Sample>
struct ChannelBuffers {
  ChannelBuffers(int channels, std::int32_t frames)
      : samples(static_cast<std::size_t>(channels), std::vector<Sample>(static_cast<std::size_t>(frames))) {
    for (std::vector<Sample>& channel : samples) pointers.push_back(channel.data());
  }
  std::vector<std::vector<Sample>> samples;
  std::vector<Sample*> pointers;
};

struct Meters {
  SignalMeter in;
  SignalMeter out;
};

// The processing loop. A parameter change takes effect at the next processing call, so a call
// ends wherever a change is due: the change then lands on exactly its frame.
template <class Sample>
std::int64_t runFrames(AudioSource& source, EffectHost& host, AudioFileWriter& writer,
                       const std::vector<ParameterChange>& changes, std::int32_t blockFrames,
                       ProgressBar& progress, Meters& meters, const InterruptGuard& interrupt) {
  const int channels = source.channels();
  const std::size_t width = static_cast<std::size_t>(channels);
  std::vector<Sample> interleaved(static_cast<std::size_t>(blockFrames) * width);
  ChannelBuffers<Sample> input(channels, blockFrames);
  ChannelBuffers<Sample> output(channels, blockFrames);

  std::int64_t position = 0;
  std::size_t nextChange = 0;
  for (;;) {
    for (; nextChange < changes.size() && changes[nextChange].frame <= position; ++nextChange)
      host.setParameter(changes[nextChange].parameter, changes[nextChange].value);
    std::int64_t wanted = blockFrames;
    if (nextChange < changes.size()) wanted = std::min(wanted, changes[nextChange].frame - position);

    const std::int64_t got = source.read(interleaved.data(), wanted);
    if (got <= 0) break;
    const std::size_t frames = static_cast<std::size_t>(got);
    meters.in.add(interleaved.data(), frames * width);
    for (std::size_t i = 0; i < frames; ++i)
      for (std::size_t c = 0; c < width; ++c) input.samples[c][i] = interleaved[i * width + c];

    host.process(input.pointers.data(), output.pointers.data(), static_cast<std::int32_t>(got));

    for (std::size_t i = 0; i < frames; ++i)
      for (std::size_t c = 0; c < width; ++c) interleaved[i * width + c] = output.samples[c][i];
    meters.out.add(interleaved.data(), frames * width);
    writer.write(interleaved.data(), got);
    position += got;
    progress.update(position);
    interrupt.check();
  }
  return position;
}

}  // namespace

RenderReport render(const RenderOptions& options) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  // First, so that it goes last: a held Ctrl-C ends the process only after the cleanup.
  const InterruptGuard interrupt;

  const std::vector<AutomationPoint> automation =
      options.automation ? readAutomationFile(*options.automation) : std::vector<AutomationPoint>{};
  const std::unique_ptr<AudioSource> source = openSource(options);
  const int channels = source->channels();
  const int sampleRate = source->sampleRate();
  const PluginFormat via = choosePluginFormat(options, channels);
  const int format = chooseOutputFormat(
      {options.output, options.sampleFormat, source->fileFormat(), channels, sampleRate});
  const std::vector<ParameterChange> changes = scheduleChanges(automation, sampleRate);

  ReplacementFile replacement(options.output);
  AudioFileWriter writer(replacement.temporaryPath(), options.output.string(), format, channels,
                         sampleRate);

  const PluginLibrary library(locatePlugin(via, options.plugin), pluginKind(via).label);
  std::unique_ptr<EffectHost> host = openInstance(
      via, library, {channels, static_cast<double>(sampleRate), options.blockFrames, options.precision});
  for (const ParameterSpec& parameter : kParameters)
    if (const std::optional<float> value = options.parameters[parameter.index])
      host->setParameter(parameter.index, *value);
  ProgressBar progress(source->frames().value_or(0), !options.quiet);
  Meters meters;
  const std::int64_t frames =
      options.precision == Precision::kSingle
          ? runFrames<float>(*source, *host, writer, changes, options.blockFrames, progress, meters, interrupt)
          : runFrames<double>(*source, *host, writer, changes, options.blockFrames, progress, meters, interrupt);
  host.reset();  // suspend and close, as a DAW does once playback has ended
  writer.close();
  replacement.commit();

  return {options.output,
          std::string(sampleFormatName(format)),
          via,
          options.precision,
          frames,
          channels,
          sampleRate,
          meters.in.peak(),
          meters.in.rms(),
          meters.out.peak(),
          meters.out.rms(),
          writer.clippedSamples(),
          std::chrono::duration<double>(Clock::now() - start).count()};
}

}  // namespace ostrel::tool
