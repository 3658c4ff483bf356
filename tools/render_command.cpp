/*
 * Renders a file or the demo signal through one plug-in instance and returns a report of what was
 * read and written. render opens the source early because its channel count and sample rate settle
 * the plug-in format, the output format and the automation schedule. runFrames then moves blocks
 * from source through host to writer, feeding the meter and the progress bar on the way. The
 * target is committed after the source check and the writer's close, so a ToolError from any
 * earlier step leaves it uncommitted.
 */
#include "tools/render_command.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/audio_file_reader.h"
#include "tools/audio_file_writer.h"
#include "tools/au_host.h"
#include "tools/automation.h"
#include "tools/demo_signal.h"
#include "tools/output_format.h"
#include "tools/plugin_library.h"
#include "tools/progress_bar.h"
#include "tools/output_target.h"
#include "tools/parameter_names.h"
#include "tools/signal_meter.h"
#include "tools/tool_error.h"
#include "tools/vst2_host.h"
#include "tools/vst3_host.h"

namespace ostrel::tool {

namespace {

std::unique_ptr<AudioSource> openSource(const RenderOptions& options) {
  if (options.input) return std::make_unique<AudioFileReader>(*options.input, options.rawInput);
  return std::make_unique<DemoSource>();
}

// More than a mono or stereo file says without one: the WAV header must then carry a mask.
bool needsChannelMask(const SoundMetadata& metadata, int channels) {
  // An empty map asks for no mask. A stereo map must be exactly left, right to do without one: the
  // same two channels in the other order need it, and so does a map for three or more channels.
  if (metadata.ambisonic) return true;
  const std::vector<int>& map = metadata.channelMap;
  if (map.empty()) return false;
  if (channels == 1) return map[0] != SF_CHANNEL_MAP_MONO && map[0] != SF_CHANNEL_MAP_CENTER;
  if (channels == 2) return map != std::vector<int>{SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT};
  return true;
}

// Whether the plug-in of this format can be found where the renderer looks unasked.
bool pluginFound(PluginFormat format) {
  // locatePlugin reports a missing library by throwing, so the ToolError is the answer here. An
  // environment variable that names a missing file also gives false, since locatePlugin then looks
  // no further.
  try {
    locatePlugin(format, std::nullopt);
    return true;
  } catch (const ToolError&) {
    return false;
  }
}

// Other channel counts than two go through the Audio Unit module, or, where it is not built or
// installed (and no --plugin names it), through the VST 3 plug-in's mono bus.
PluginFormat choosePluginFormat(const RenderOptions& options, int channels) {
  // An explicit --via wins. Without it, stereo takes VST 2; for another channel count a --plugin
  // path is taken to be an Audio Unit, as nothing here inspects the file.
  const PluginFormat via = options.via.value_or(
      channels == 2                                             ? PluginFormat::kVst2
      : options.plugin || pluginFound(PluginFormat::kAudioUnit) ? PluginFormat::kAudioUnit
                                                                : PluginFormat::kVst3);
  // Reached only through --via vst2, since the default picks VST 2 for stereo alone. With the two
  // checks below, double precision is left to stereo through VST 2 or VST 3: a mono input with
  // --precision double ends in an error whichever format is picked.
  if (via == PluginFormat::kVst2 && channels != 2)
    throw ToolError("the VST 2 plug-in is stereo only, and the input has " +
                    std::to_string(channels) + (channels == 1 ? " channel" : " channels") +
                    " (leave out --via vst2, or use --via au or --via vst3)");
  if (via == PluginFormat::kVst3 && channels != 2 && options.precision == Precision::kDouble)
    throw ToolError("--precision double: the VST 3 plug-in's mono bus, which serves " +
                    std::to_string(channels) + (channels == 1 ? " channel" : " channels") +
                    ", has only a single-precision path");
  if (via == PluginFormat::kAudioUnit && options.precision == Precision::kDouble)
    throw ToolError("--precision double: the Audio Unit has only a single-precision path");
  return via;
}

std::unique_ptr<EffectHost> openInstance(PluginFormat via, const PluginLibrary& library,
                                         const HostSettings& settings) {
  switch (via) {
    case PluginFormat::kVst2: return openVst2Instance(library, settings);
    // Opened from the bundle's path, where the other two formats take the loaded library.
    case PluginFormat::kVst3: return openVst3Instance(vst3BundleOf(library.path()), settings);
    case PluginFormat::kAudioUnit: break;
  }
  return openAudioUnitInstance(library, settings);
}

// Planar buffers for the plug-in and the pointer arrays that a processing call takes.
template <class Sample>
struct ChannelBuffers {
  ChannelBuffers(int channels, std::int32_t frames)
      : samples(static_cast<std::size_t>(channels), std::vector<Sample>(static_cast<std::size_t>(frames))) {
    // These point into the vectors in samples, so those must not be resized afterwards, and a copy
    // of this struct would still point at the original's buffers.
    for (std::vector<Sample>& channel : samples) pointers.push_back(channel.data());
  }
  std::vector<std::vector<Sample>> samples;
  std::vector<Sample*> pointers;
};

// The processing loop. A parameter change takes effect at the next processing call, so a call
// ends wherever a change is due: the change then lands on exactly its frame.
template <class Sample>
std::int64_t runFrames(AudioSource& source, EffectHost& host, AudioFileWriter& writer,
                       const std::vector<ParameterChange>& changes, std::int32_t blockFrames,
                       ProgressBar& progress, SignalMeter& inputMeter) {
  const int channels = source.channels();
  const std::size_t width = static_cast<std::size_t>(channels);
  // Allocated once at the largest block and reused by each pass, so no pass may ask for more than
  // blockFrames.
  std::vector<Sample> interleaved(static_cast<std::size_t>(blockFrames) * width);
  ChannelBuffers<Sample> input(channels, blockFrames);
  ChannelBuffers<Sample> output(channels, blockFrames);

  std::int64_t position = 0;
  std::size_t nextChange = 0;
  for (;;) {
    // Needs changes ordered by frame. Changes on the same frame are applied together, in list
    // order. Afterwards the next change lies beyond position, so wanted below is at least 1 and a
    // read of 0 frames can only mean that the input has ended.
    for (; nextChange < changes.size() && changes[nextChange].frame <= position; ++nextChange)
      host.setParameter(changes[nextChange].parameter, changes[nextChange].value);
    std::int64_t wanted = blockFrames;
    // With blocks of 512 and a change at frame 700, the calls take 512 and then 188 frames; the
    // change is set at position 700 and the next call starts with it.
    if (nextChange < changes.size()) wanted = std::min(wanted, changes[nextChange].frame - position);

    // A short read is fine: position advances by what came, and the next pass works out the
    // distance to the change afresh.
    const std::int64_t got = source.read(interleaved.data(), wanted);
    if (got <= 0) break;
    const std::size_t frames = static_cast<std::size_t>(got);
    // Measured before processing, because the output is put back into this same buffer further
    // down.
    inputMeter.add(interleaved.data(), frames * width);
    for (std::size_t i = 0; i < frames; ++i)
      for (std::size_t c = 0; c < width; ++c) input.samples[c][i] = interleaved[i * width + c];

    // Passes got, not blockFrames: beyond it the planar buffers still hold samples of an earlier
    // block.
    host.process(input.pointers.data(), output.pointers.data(), static_cast<std::int32_t>(got));

    for (std::size_t i = 0; i < frames; ++i)
      for (std::size_t c = 0; c < width; ++c) interleaved[i * width + c] = output.samples[c][i];
    writer.write(interleaved.data(), got);
    position += got;
    progress.update(position);
  }
  return position;
}

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", value);
  return text;
}

// A change at frame 0 takes the place of the option's value before the first sample.
void warnAboutOverrides(const RenderOptions& options, const std::vector<ParameterChange>& changes,
                        std::ostream& warnings) {
  for (const ParameterChange& change : changes) {
    // Warns only where the option was given too; a change at frame 0 without one overrides nothing
    // that was asked for.
    if (change.frame != 0 || !options.parameters[change.parameter]) continue;
    const ParameterSpec& parameter = kParameters[change.parameter];
    warnings << "ostrel: warning: " << change.point->where << ": " << parameter.name << " "
             << change.value << " at the start replaces --" << optionName(parameter) << " "
             << *options.parameters[change.parameter] << "\n";
  }
}

std::string decibelsText(double level) {
  char text[32];
  // Relative to a full scale of 1.0: a level of 2.0 gives +6.0 dBFS.
  std::snprintf(text, sizeof text, "%+.1f dBFS", 20.0 * std::log10(level));
  return text;
}

void warnAboutClipping(const AudioFileWriter& writer, const std::string& output, std::ostream& warnings) {
  // The writer counts these in both cases; the wording tells whether the output format cut them
  // off or kept them for a player to clip.
  const std::int64_t clipped = writer.clippedSamples();
  if (clipped == 0) return;
  warnings << "ostrel: warning: " << output << ": " << clipped << (clipped == 1 ? " sample" : " samples")
           << (writer.clipsAtFullScale() ? " clipped at full scale" : " beyond full scale, which players clip")
           << " (the loudest " << decibelsText(writer.peakGiven()) << "; lower --output, or write float samples)\n";
}

// The file, for --verbosity 3: "WAV (Microsoft), pcm16, 2 ch at 44100 Hz".
std::string describeFormat(int format, int channels, int sampleRate) {
  return fileTypeDescription(format) + ", " + std::string(sampleFormatName(format)) + ", " +
         std::to_string(channels) + " ch at " + std::to_string(sampleRate) + " Hz";
}

// One line however many there are: the first, and how many more.
void warnAboutChangesPastTheEnd(const std::vector<ParameterChange>& changes, std::int64_t frames,
                                int sampleRate, std::ostream& warnings) {
  // With no audio at all, each change would count as past the end, so nothing is said.
  if (frames == 0) return;
  const auto first = std::find_if(changes.begin(), changes.end(),
                                  [&](const ParameterChange& change) { return change.frame >= frames; });
  // The search uses >= because frames are counted from 0: in an input of 44100 frames the last is
  // 44099, and a change at 44100 meets no sample.
  if (first == changes.end()) return;
  warnings << "ostrel: warning: " << first->point->where << ": the change of " << kParameters[first->parameter].name
           << " at " << seconds(first->point->seconds) << " comes after the end of the input ("
           << seconds(static_cast<double>(frames) / sampleRate) << ") and has no effect";
  // Ordered by frame: every change after the first one past the end is past it too.
  if (const auto more = changes.end() - first - 1; more > 0)
    warnings << ", nor " << (more == 1 ? "has 1 more change" : "have " + std::to_string(more) + " more changes")
             << " after it";
  warnings << "\n";
}

}  // namespace

RenderReport render(const RenderOptions& options, std::ostream& warnings) {
  // Read before the output target is made, so an automation file that fails to read stops the
  // render before the output is touched.
  const std::vector<AutomationPoint> automation =
      options.automation ? readAutomationFile(*options.automation) : std::vector<AutomationPoint>{};
  // Before the input: a folder that cannot be written fails at once, not after a long read.
  const std::unique_ptr<OutputTarget> target =
      options.nullOutput ? nullptr : std::make_unique<OutputTarget>(options.output, options.replaceReadOnly);
  const std::unique_ptr<AudioSource> source = openSource(options);
  const int channels = source->channels();
  const int sampleRate = source->sampleRate();
  // Settled before the writer and the plug-in are opened, so an unsupported mix of channels,
  // precision and format fails early.
  const PluginFormat via = choosePluginFormat(options, channels);
  const SoundMetadata metadata = source->metadata();
  // With no output, a WAV file's format is chosen and measured, as the input would be written.
  const std::optional<std::string> fileType = options.nullOutput && !options.fileType ? "wav" : options.fileType;
  const int format = chooseOutputFormat({options.output, fileType, options.sampleFormat,
                                         source->fileFormat(), channels, sampleRate,
                                         needsChannelMask(metadata, channels), options.compression.has_value()});
  // Automation points are given in seconds; turning them into frames needs the source's sample
  // rate, so this has to follow openSource.
  const std::vector<ParameterChange> changes = scheduleChanges(automation, sampleRate);
  const bool warn = options.verbosity >= Verbosity::kWarnings;
  const bool detail = options.verbosity >= Verbosity::kDetails;
  if (warn) warnAboutOverrides(options, changes, warnings);
  const std::string outputName = options.nullOutput    ? "no output"
                                 : options.output == "-" ? "standard output"
                                                         : options.output.string();
  if (detail) {
    const std::string inputName = !options.input ? "the built-in demo" : *options.input == "-" ? "standard input" : options.input->string();
    warnings << "ostrel: reading " << inputName << ": "
             << (source->fileFormat() ? describeFormat(*source->fileFormat(), channels, sampleRate)
                                      : std::to_string(channels) + " ch at " + std::to_string(sampleRate) + " Hz")
             << "\n";
    warnings << "ostrel: writing " << outputName << ": " << describeFormat(format, channels, sampleRate);
    if (options.compression) warnings << ", compression " << *options.compression;
    warnings << "\n";
  }

  // Without a target the writer still runs, on a sink that keeps nothing, so the peak, RMS and
  // clipping figures are there for the report. It is declared after target and so destroyed before
  // it when an exception unwinds.
  AudioFileWriter writer(target ? target->sink(format) : OutputSink{OutputSink::Kind::kNothing, -1, ""},
                         target ? target->name() : "", format, channels, sampleRate, metadata);
  if (options.compression) writer.setCompression(*options.compression);

  const std::filesystem::path pluginPath = locatePlugin(via, options.plugin);
  if (detail)
    warnings << "ostrel: loading the " << pluginKind(via).label << " " << pluginPath.string() << " ("
             << (options.precision == Precision::kSingle ? "single" : "double") << " precision, "
             << options.blockFrames << " frames a call)\n";
  // Declared before host, so that on an exception the instance is destroyed while its library is
  // still open; code unloaded under a living instance would crash in its destructor.
  const PluginLibrary library(pluginPath, pluginKind(via).label);
  std::unique_ptr<EffectHost> host = openInstance(
      via, library, {channels, static_cast<double>(sampleRate), options.blockFrames, options.precision});
  // Option values go in before runFrames starts, whose first pass applies the changes at frame 0
  // on top of them. Options not given leave the plug-in's own values alone.
  for (const ParameterSpec& parameter : kParameters)
    if (const std::optional<float> value = options.parameters[parameter.index])
      host->setParameter(parameter.index, *value);
  // Verbosity below normal turns the bar off even where progress was asked for.
  ProgressBar progress(source->frames(), sampleRate,
                       options.verbosity < Verbosity::kNormal ? ProgressDisplay::kOff
                       : options.showProgress                 ? ProgressDisplay::kAlways
                                                              : ProgressDisplay::kOnTerminal);
  SignalMeter inputMeter;
  using Clock = std::chrono::steady_clock;
  // Started after the plug-in is open, so the elapsed time covers reading, processing and writing
  // but not loading.
  const Clock::time_point start = Clock::now();
  // Precision picks the sample type for the whole path, from the read through the plug-in to the
  // write.
  const std::int64_t frames =
      options.precision == Precision::kSingle
          ? runFrames<float>(*source, *host, writer, changes, options.blockFrames, progress, inputMeter)
          : runFrames<double>(*source, *host, writer, changes, options.blockFrames, progress, inputMeter);
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  // The bar has to be gone before the warnings below are printed, or they would run into its line.
  progress.finish();
  // Checked ahead of the commit, so an input found incomplete leaves the target uncommitted.
  source->checkComplete(frames);
  host.reset();  // suspend and close, as a DAW does once playback has ended
  // Closed before the commit, so that a failure while finishing the file still comes in time to
  // stop it.
  writer.close();
  if (target) target->commit();
  if (warn) {
    warnAboutChangesPastTheEnd(changes, frames, sampleRate, warnings);
    warnAboutClipping(writer, outputName, warnings);
  }

  // Filled by position: input peak and RMS come before output peak and RMS, and swapping them
  // would still compile.
  return {options.output,
          std::string(sampleFormatName(format)),
          via,
          options.precision,
          frames,
          channels,
          sampleRate,
          inputMeter.peak(),
          inputMeter.rms(),
          writer.written().peak(),
          writer.written().rms(),
          inputMeter.nonFinite(),
          elapsed};
}

}  // namespace ostrel::tool
